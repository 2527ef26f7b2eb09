// The main window's tag commands: they hand the play list to TagColumns.
#include "library/main_form_library_state.h"

#include "library/album_hold.h"
#include "library/tag_columns.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/do_events.h"

#include <QAction>
#include <QPointer>

void MainForm::ShowItemMusicInfo(int &index)
{
    ListViewModel *model = ListView1->listModel();
    const QString key = model->validRow(index - 1) ? model->row(index - 1).key : QString();
    QPointer<MainForm> self(this);
    // The row read is one of the album clicked on, not of one clicked meanwhile.
    AlbumHold hold(*this);
    DoEvents();
    if (!self || key.isEmpty())
        return;
    // The events may have removed or moved the row: it is found again by its key.
    const int row = model->rowOfKey(key);
    if (row < 0)
        return;
    index = row + 1;
    TagColumns::readRow(*model, row);
}

void MainForm::显示音乐文件信息()
{
    // The tags only show: an album clicked meanwhile ends the walk and is shown.
    AlbumHold hold(*this);
    TagColumns::readAllRows(ListView1, [this] { return albumClickWaiting(*this); });
}

void MainForm::menu显示MP3和WMA文件信息_Click()
{
    AlbumHold hold(*this);
    TagColumns::fillRemarks(ListView1, menu文件列表, ProgressBar1, [this] { return albumClickWaiting(*this); });
}

QString MainForm::读取MP3的TAG信息(const QString &文件名)
{
    return TagColumns::mp3Remarks(文件名);
}

QString MainForm::读取WMA文件的TAG信息(const QString &文件名, bool *ok)
{
    const std::optional<QString> text = TagColumns::wmaRemarks(文件名);
    if (ok)
        *ok = text.has_value();
    return text.value_or(QString());
}

void connectTagHandlers(MainForm &f)
{
    // The tags of every row are read: the album load in flight ends first.
    QObject::connect(f.menu显示音乐文件信息, &QAction::triggered, &f, [&f] {
        finishAlbumLoad(f);
        f.显示音乐文件信息();
    });
    QObject::connect(f.menu显示MP3和WMA文件信息, &QAction::triggered, &f, [&f] {
        finishAlbumLoad(f);
        f.menu显示MP3和WMA文件信息_Click();
    });
}
