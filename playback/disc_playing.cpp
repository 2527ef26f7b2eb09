/*
 * Lists the optical drives, then takes one of two routes: CD tracks and media files go through a
 * hidden search window, while VCD and DVD folders are looked up directly by name. The adding
 * routines pump events between drives, so the main form can vanish or be told to exit halfway;
 * they and the menu handlers check for that before going on. The drive lister and DVD opener can
 * be replaced, and an unset one means the built-in default.
 */
#include "playback/disc_playing.h"

#include "core/module1.h"
#include "library/form_sswj.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/text.h"
#include "playback/form_dvd.h"
#include "shell/main_form.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

namespace DiscPlaying {

namespace {

// A static inside the function exists from the first call on, so the setter works however early it
// runs.
std::function<void()> &driveLister()
{
    static std::function<void()> lister;
    return lister;
}

std::function<void(const QString &)> &dvdOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

// Returns a copy, so a caller's loop is not disturbed if the shared list is refilled while events
// are pumped.
QStringList listDrives()
{
    if (driveLister())
        driveLister()();
    else
        Module1::ListCdRomDrives();
    return Module1::CdRomDrives;
}

// The folder search over every disc root, the window loaded but never shown.
void searchDiscs(MainForm &form, const QString &pattern, const QString &busyText, const QString &doneText)
{
    // DoEvents may destroy the form; after it, only this pointer may be used to reach it, not the
    // reference.
    QPointer<MainForm> self = &form;
    const QStringList drives = listDrives();
    form.LabelFileName->setText(busyText);
    QPointer<Form_SsWJ> search;
    for (const QString &root : drives) {
        if (holdsDisc(root)) {
            // Loaded at the first disc and shared by the later ones; with no disc at all, no
            // window is loaded.
            if (!search)
                search = Form_SsWJ::load();
            search->File2Pattern = pattern;
            search->Combo1->setCurrentText(root);
            search->XPButton2_Click();
        }
        DoEvents();
        // The window may have been closed or the program told to exit meanwhile.
        if (!self || self->ExitFlag)
            break;
    }
    // Also reached after an early break, so the hidden window does not stay behind.
    if (search)
        Forms::Unload(search);
    if (self)
        self->LabelFileName->setText(doneText);
}

} // namespace

void setDriveLister(std::function<void()> lister)
{
    driveLister() = std::move(lister);
}

void setDvdOpener(std::function<void(const QString &)> opener)
{
    dvdOpener() = std::move(opener);
}

bool holdsDisc(const QString &root)
{
    // A mount point without a disc is an empty folder; a bare device node lists nothing.
    if (Text::Trim(root).isEmpty() || !root.endsWith(QLatin1Char('/')) || !QFileInfo(root).isDir())
        return false;
    // Hidden and system entries count, so a disc holding nothing but dot files is not taken for
    // empty.
    return !QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// For "/media/u/DISC/" and "Mpegav", a folder MPEGAV gives "/media/u/DISC/MPEGAV/", in the disc's
// own spelling, which a case-sensitive file system needs.
QString discFolder(const QString &root, const QString &name)
{
    const QDir dir(root);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry) + QLatin1Char('/');
    return QString();
}

void AddDiscCDTracks(MainForm &form)
{
    searchDiscs(form, QStringLiteral("*.cda"), QStringLiteral("正在读光驱CD文件..."), QStringLiteral("搜索光驱CD文件完毕。"));
}

void AddDiscMediaFiles(MainForm &form)
{
    searchDiscs(form, QStringLiteral("*.mp3;*.rm;*.ram;*.mpg;*.avi"), QStringLiteral("正在读光驱MP3文件..."),
                QStringLiteral("搜索光驱MP3文件完毕。"));
}

void AddDiscVCDFiles(MainForm &form)
{
    QPointer<MainForm> self = &form;
    const QStringList drives = listDrives();
    form.LabelFileName->setText(QStringLiteral("正在读光驱VCD影像文件..."));
    for (const QString &root : drives) {
        // The list's closing "" must be skipped: QDir takes an empty path as the current
        // directory, and discFolder would search there.
        if (!Text::Trim(root).isEmpty() && root.endsWith(QLatin1Char('/'))) {
            const QString folder = discFolder(root, QStringLiteral("Mpegav"));
            if (!folder.isEmpty()) {
                form.File1Pattern = QStringLiteral("*.dat");
                form.File1Path = folder;
                form.AddFileListBoxToPlayList();
            }
        }
        DoEvents();
        // Leaves at once, without the closing message, because the form may be gone.
        if (!self || self->ExitFlag)
            return;
    }
    form.LabelFileName->setText(QStringLiteral("搜索光驱VCD影像文件完毕。"));
}

void menu播放DVD光盘_Click(MainForm &form)
{
    form.StopFlag = true;
    for (const QString &root : listDrives()) {
        if (!holdsDisc(root))
            continue;
        const QString videoTs = discFolder(root, QStringLiteral("VIDEO_TS"));
        // The first disc is the one opened, even without a matching folder: "/media/u/DISC/" then
        // gives "/media/u/DISC/VIDEO_TS/".
        const QString target = videoTs.isEmpty() ? root + QStringLiteral("VIDEO_TS/") : videoTs;
        if (dvdOpener())
            dvdOpener()(target);
        else
            Form_DVD::播放DVD(target);
        return;
    }
}

void connectHandlers(MainForm &form)
{
    MainForm *f = &form;
    // Builds a menu handler around one of the adding routines. Playing starts from the list's
    // selected row, whether or not files were added.
    const auto addThenPlay = [f](void (*add)(MainForm &)) {
        return [f, add] {
            QPointer<MainForm> self = f;
            // 开始播放 clears this flag again; it stays set if the form is exiting.
            f->StopFlag = true;
            add(*f);
            if (self && !self->ExitFlag)
                self->开始播放();
        };
    };
    QObject::connect(form.menu播放所有光盘的VCD, &QAction::triggered, f, addThenPlay(&AddDiscVCDFiles));
    QObject::connect(form.menu播放所有光盘的MP3, &QAction::triggered, f, addThenPlay(&AddDiscMediaFiles));
    QObject::connect(form.menu播放所有光盘的CD, &QAction::triggered, f, addThenPlay(&AddDiscCDTracks));
    QObject::connect(form.menu播放DVD光盘, &QAction::triggered, f, [f] { menu播放DVD光盘_Click(*f); });
}

} // namespace DiscPlaying
