#pragma once

// What the records of an album become in the play list when the album is loaded, worked out
// without the window, so that a worker thread can do it (reading the disk is the slow part):
//
//   AlbumRows rows;                          // one per load, used by one thread at a time
//   for (const MediaRecord &r : records)     // in id order
//       rows.take(r);
//   AlbumRowBatch batch = rows.takeBatch();  // the rows so far, handed to the window
//   rows.gone()                              // records whose file is surely gone
//
// The window only finds each local file's icon (AlbumRow::fileIcon) and appends the rows.
#include "library/main_form_library_state.h"
#include "platform/controls/list_view_model.h"

#include <QRegularExpression>
#include <QString>

#include <vector>

struct AlbumRow {
    NewListItem item;
    // A local file that is there: its icon comes from the window by the file's extension.
    bool fileIcon = false;
    QString extension;
};

struct AlbumRowBatch {
    std::vector<AlbumRow> rows;
    // Records read so far in the whole load, those that gave no row included.
    int counted = 0;
};

class AlbumRows {
public:
    AlbumRows();

    void take(const ModuleDataBase::MediaRecord &record);
    int pending() const { return int(m_batch.rows.size()); }
    int counted() const { return m_counted; }
    AlbumRowBatch takeBatch();
    GoneRecords &gone() { return m_gone; }

private:
    bool readsAsNumber(const QString &text) const;

    // Each load has its own, so no two threads match with one expression.
    QRegularExpression m_number;
    GoneRecords m_gone;
    AlbumRowBatch m_batch;
    int m_counted = 0;
};

// The rows appended to ListView1, each local file with its icon (found on the window's thread).
void appendAlbumRows(MainForm &form, AlbumRowBatch &batch);
