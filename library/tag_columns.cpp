/*
 * Fills the tag and remarks cells of the play list by reading the files that the row keys name.
 * The two long walks share one pattern: disable the list, handle a row, let events run, then find
 * that row again by its key. Events can delete the list or reorder its rows, so the QPointer
 * guards are tested after DoEvents and before the list or its model is touched again.
 */
#include "library/tag_columns.h"

#include "library/tags/byte_source.h"
#include "library/tags/module_music.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/runtime/do_events.h"

#include <QMenu>
#include <QPointer>

namespace TagColumns {

namespace {

// After events ran, where to go on: the row read, wherever it is now, or (when it is gone)
// the row before the one that took its place.
int resumeAfter(const ListViewModel &model, int row, const QString &key)
{
    // The caller's loop adds 1 to the result. With row 4 of 10 gone, min(4, 9) - 1 gives 3 and the
    // walk goes on at 4, the row that moved up; with the list emptied it gives -1, then 0, and the
    // loop ends.
    const int now = model.rowOfKey(key);
    if (now >= 0)
        return now;
    return std::min(row, model.count()) - 1;
}

} // namespace

bool isNetworkKey(const QString &key)
{
    return key.contains(QLatin1String("://"));
}

void writeCells(ListViewModel &model, int row, const TagRecord &r)
{
    model.setSubItem(row, kSampleRate, r.SampleRate);
    model.setSubItem(row, kBitrate, r.Bitrate);
    model.setSubItem(row, kTitle, r.Title);
    model.setSubItem(row, kArtist, r.Artist);
    model.setSubItem(row, kAlbum, r.Album);
    model.setSubItem(row, kLyricist, r.Lyricist);
    model.setSubItem(row, kComposer, r.Composer);
    model.setSubItem(row, kYear, r.Year);
    model.setSubItem(row, kLyrics, r.Lyrics);
}

bool readRow(ListViewModel &model, int row)
{
    if (!model.validRow(row))
        return false;
    const QString key = model.row(row).key;
    if (isNetworkKey(key))
        return false;
    TagRecord record;
    record.Path = key;
    if (!ModuleMusic::ReadMusicTag(record))
        return false;
    writeCells(model, row, record);
    return true;
}

void readAllRows(ListView *list, const std::function<bool()> &stop)
{
    QPointer<ListView> guard(list);
    // The guard is made before these events run, because they may already delete the list.
    DoEvents();
    if (!guard || guard->listModel()->count() == 0 || (stop && stop()))
        return;
    ListViewModel *model = guard->listModel();
    guard->setEnabled(false);
    for (int i = 0; guard && i < model->count(); ++i) {
        const QString key = model->row(i).key;
        // An empty sample rate cell marks a row as unread, so a file that yields none is tried
        // again on the next walk.
        if (!isNetworkKey(key) && model->subItem(i, kSampleRate).isEmpty())
            readRow(*model, i);
        DoEvents();
        if (!guard)
            return;
        // Leaves by break, not return, so that the list is enabled again below.
        if (stop && stop())
            break;
        // The events may have removed, added or sorted rows under the walk.
        i = resumeAfter(*model, i, key);
    }
    if (guard)
        guard->setEnabled(true);
}

void fillRemarks(ListView *list, QMenu *menu, ProgressBar *progress, const std::function<bool()> &stop)
{
    QPointer<ListView> guard(list);
    QPointer<QMenu> menuGuard(menu);
    QPointer<ProgressBar> bar(progress);
    if (!guard || guard->listModel()->count() == 0)
        return;
    ListViewModel *model = guard->listModel();
    if (menu) {
        menu->setEnabled(false);
        menu->menuAction()->setEnabled(false);
    }
    guard->setEnabled(false);
    if (bar) {
        bar->setValue(0);
        bar->setMax(model->count());
    }
    for (int i = 0; guard && i < model->count(); ++i) {
        if (bar) {
            // Rows added by events can carry i + 1 past the starting count, so the maximum grows
            // first: from 5 to 8 when i is 7.
            bar->setMax(std::max(bar->Max(), i + 1));
            bar->setValue(i + 1);
        }
        const QString key = model->row(i).key;
        const QString type = model->subItem(i, kType).toLower();
        if (!isNetworkKey(key) && type == QLatin1String("mp3")) {
            // An MP3 without remarks gets an empty cell, replacing older text, while an unreadable
            // WMA keeps what its cell held.
            model->setSubItem(i, kRemarks, mp3Remarks(key));
        } else if (!isNetworkKey(key) && type == QLatin1String("wma")) {
            if (const std::optional<QString> text = wmaRemarks(key))
                model->setSubItem(i, kRemarks, *text);
        }
        DoEvents();
        if (!guard || (stop && stop()))
            break;
        i = resumeAfter(*model, i, key);
    }
    if (bar)
        bar->setValue(0);
    // Both ways out of the loop come here; each widget has its own guard because one may be gone
    // while another lives.
    if (menuGuard) {
        menuGuard->setEnabled(true);
        menuGuard->menuAction()->setEnabled(true);
    }
    if (guard)
        guard->setEnabled(true);
}

QString mp3Remarks(const QString &path)
{
    ModuleMusic::FileSource file(path);
    return file.isOpen() ? ModuleMusic::id3v1Remarks(file) : QString();
}

std::optional<QString> wmaRemarks(const QString &path)
{
    ModuleMusic::FileSource file(path);
    QStringList pairs;
    if (!file.isOpen() || !ModuleMusic::asfAttributes(file, pairs))
        return std::nullopt;
    return pairs.join(QLatin1Char(' '));
}

} // namespace TagColumns
