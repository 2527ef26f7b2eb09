// The folder windows with the real main window, its database and event pumping: the menu
// opens the modal window, a timer drives it as a user would, and the rows and records are read
// back from the list and from music.dat.
#include "tests/library/main_form/library_fixture.h"

#include "controls/usr_dir/usr_dir.h"
#include "controls/xp_button/xp_button.h"
#include "library/folder_walk.h"
#include "library/form_sswj.h"
#include "library/form_wjj.h"
#include "platform/runtime/forms.h"
#include "platform/settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Album name under which the tests look up stored records, save where one switches to another
// album first.
const QString kDefault = QStringLiteral("默认专辑");

// Has no trailing separator, so a test can show that the window adds one itself. The expected keys
// show that makeFile's relative names land under this folder.
QString media()
{
    return TestEnv::root() + QStringLiteral("/media");
}

// Runs body on the window once the menu item has shown it modally, then closes it. The
// window's own load lets events through before it is shown: the body waits for the show.
template <class W>
void whileOpen(QAction *item, const std::function<void(W &)> &body)
{
    // Without this flag a body that never ran would pass silently, since its own checks would
    // simply not be made.
    bool ran = false;
    std::function<void()> attempt = [&] {
        // The cast gives null for a modal window of another class, so the attempt is repeated
        // every 5 ms until a visible W is the active one.
        W *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) {
            QTimer::singleShot(5, attempt);
            return;
        }
        // The body may delete the window, as one test below does, so close() is called only if the
        // guarded pointer still holds it.
        QPointer<W> guard = w;
        body(*w);
        ran = true;
        if (guard)
            guard->close();
    };
    // Queued before trigger(), because trigger() does not return until the modal window has
    // closed; the window's own event loop is what runs the attempt.
    QTimer::singleShot(0, attempt);
    item->trigger();
    EXPECT_TRUE(ran);
}

// Drives the search window and the file-adding window through their menu items. The helpers sort
// both the expected and the actual lists, so tests using them do not depend on the order in which
// a disk lists its folders.
class FolderWindowsTest : public LibraryTest {
public:
    // A tree with the cases the search meets on real disks.
    void makeTree()
    {
        // The extension in capitals must count as playable too; the next lines add a name outside
        // ASCII, a hidden folder and a hidden file, which must be found as well.
        makeFile(QStringLiteral("Upper/SONG.MP3"));
        makeFile(QStringLiteral("中文/歌曲.mp3"));
        makeFile(QStringLiteral(".hidden/inner.mp3"));
        makeFile(QStringLiteral("top/.secret.wma"));
        makeFile(QStringLiteral("top/clip.mpegabc")); // listed by *.m*, an extension too long to play
        makeFile(QStringLiteral("top/notes.txt"));
        // The link points from top/loop back to the root of the tree. A walk that followed it
        // would meet the same files again under ever longer paths, and the row checks would fail.
        ASSERT_EQ(::symlink(QFile::encodeName(media()).constData(), QFile::encodeName(media() + QStringLiteral("/top/loop")).constData()), 0);
        // A pipe with a playable name. Opening one for reading blocks until a writer appears, so
        // the search has to leave out whatever is not a regular file, whatever its extension.
        ASSERT_EQ(::mkfifo(QFile::encodeName(media() + QStringLiteral("/top/pipe.mp3")).constData(), 0600), 0);
    }

    // Four of the eight entries made by makeTree(): the clip, the notes, the link and the pipe
    // must not appear.
    QStringList expectedKeys() const
    {
        QStringList keys{media() + QStringLiteral("/Upper/SONG.MP3"), media() + QStringLiteral("/中文/歌曲.mp3"),
                         media() + QStringLiteral("/.hidden/inner.mp3"), media() + QStringLiteral("/top/.secret.wma")};
        keys.sort();
        return keys;
    }

    // Keys of the rows now shown, sorted the same way as expectedKeys() so that the two can be
    // compared directly.
    QStringList sortedRowKeys() const
    {
        QStringList keys = rowKeys();
        keys.sort();
        return keys;
    }

    // Paths in the default album's records. Comparing them beside the row keys catches a file that
    // got a row but no record, or the reverse.
    QStringList storedPaths() const
    {
        QStringList out;
        for (const auto &r : records(kDefault))
            out.append(r.文件路径网址);
        out.sort();
        return out;
    }

    // Searches folder from the menu; during runs first (it may set an observer). Gives the
    // progress line at the end ("" when the window is gone).
    QString search(const QString &folder, const std::function<void(Form_SsWJ &)> &during = {})
    {
        QString label;
        whileOpen<Form_SsWJ>(form->menu搜索文件, [&](Form_SsWJ &w) {
            // The click runs the whole search and lets events through meanwhile, and one of those
            // may delete the window. The label is read only if the window is still there.
            QPointer<Form_SsWJ> p = &w;
            w.Combo1->setCurrentText(folder);
            if (during)
                during(w);
            w.XPButton2_Click();
            if (p)
                label = p->Label_JinDu->text();
        });
        return label;
    }
};

} // namespace

// Covers a complete search and then a repeated one, where the second run must find the same four
// files already listed and stored.
TEST_F(FolderWindowsTest, SearchAddsEveryPlayableRegularFileOnceWithItsRecord)
{
    makeTree();
    QString label;
    whileOpen<Form_SsWJ>(form->menu搜索文件, [&](Form_SsWJ &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("搜索指定目录下所有多媒体文件"));
        // Typed without a closing separator.
        w.Combo1->setCurrentText(media());
        w.XPButton2_Click();
        label = w.Label_JinDu->text();
        EXPECT_TRUE(w.XPButton2->Enabled());
        // The flag is also set after a search that ran to its end, so it means that no search is
        // running rather than that the user stopped one.
        EXPECT_TRUE(w.SearchStopped);
    });
    EXPECT_EQ(label, QStringLiteral("搜索完毕！"));
    EXPECT_EQ(sortedRowKeys(), expectedKeys());
    EXPECT_EQ(storedPaths(), expectedKeys());
    // Four, the number of expected keys: the status panel counts the files added, not the entries
    // met.
    EXPECT_EQ(panel(3), QStringLiteral("文件数：4"));
    // The remembered folder can have a name appended to it.
    EXPECT_EQ(Module1::LastFolderPath, media() + QLatin1Char('/'));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("设置"), QStringLiteral("搜索文件路径")), media() + QLatin1Char('/'));

    // The same folder again: nothing new, neither rows nor records.
    search(media() + QLatin1Char('/'));
    // The second search was typed with the closing separator and the first without it; both must
    // give identical keys, or each file would be listed twice.
    EXPECT_EQ(sortedRowKeys(), expectedKeys());
    EXPECT_EQ(storedPaths(), expectedKeys());
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(FolderWindowsTest, ARelativeOrEmptyFolderStartsNoSearch)
{
    makeTree();
    // The hook answers with an empty path, so no real folder dialog can open and none can supply a
    // folder in place of the typed text.
    Module1::setBrowseForFolderHook([](QWidget *, const QString &, const QString &) { return QString(); });
    // None of these starts with a slash: a relative name, a drive letter, which is only a relative
    // name here, and an empty text.
    for (const QString &text : {QStringLiteral("media"), QStringLiteral("D:"), QString()})
        search(text);
    Module1::setBrowseForFolderHook({});
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(prompts().isEmpty());
}

// The search first walks the tree and then loads the files folder by folder. A stop during the
// walk must therefore leave neither rows nor records, although files may already have been met.
TEST_F(FolderWindowsTest, StopDuringTheWalkAddsNothingAndSaysSo)
{
    makeTree();
    int entries = 0;
    const QString label = search(media(), [&](Form_SsWJ &w) {
        // Called with each progress text. A text that announces the loading of a folder fails the
        // test, since the stop comes before that stage.
        w.progressObserver = [&w, &entries](const QString &text) {
            EXPECT_FALSE(text.startsWith(QStringLiteral("正在载入目录下文件"))) << "a folder was loaded after the stop";
            // The click is queued rather than made inside the observer, so it arrives as a user's
            // would, when the search next lets events through.
            if (++entries == 3)
                QTimer::singleShot(0, &w, [&w] { emit w.XPButton3->click(); });
        };
    });
    EXPECT_EQ(label, QStringLiteral("搜索已停止，加入了 0 个文件。"));
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(records(kDefault).empty());
}

TEST_F(FolderWindowsTest, ClosingTheWindowDuringASearchStopsItAndKeepsWhatWasFound)
{
    // Thirty folders with one file each, f0/a0.mp3 to f29/a29.mp3, so that much is left to load
    // when the close arrives.
    for (int i = 0; i < 30; ++i)
        makeFile(QStringLiteral("f%1/a%1.mp3").arg(i));
    int loaded = 0;
    const QString label = search(media(), [&](Form_SsWJ &w) {
        w.progressObserver = [&w, &loaded](const QString &text) {
            // The root (no files), then two folders of one file each: the close is handled
            // at the yield after the second folder's file.
            if (text.startsWith(QStringLiteral("正在载入目录下文件")) && ++loaded == 3)
                QTimer::singleShot(0, &w, [&w] { w.close(); });
        };
    });
    // The count follows from the observer: load 1 is the root with no files, loads 2 and 3 bring
    // one file each, and the other 28 folders are never loaded. The label can still be read, so
    // closing does not destroy the window before the click returns.
    EXPECT_EQ(label, QStringLiteral("搜索已停止，加入了 2 个文件。"));
    EXPECT_EQ(records(kDefault).size(), 2u);
    EXPECT_EQ(form->ListView1->ListItems().Count(), 2);
}

// Three interruptions in turn, each queued from the first progress text: the window deleted, the
// album switched with the list emptied, and the program's exit. Only the second still adds files.
TEST_F(FolderWindowsTest, TheWindowDestroyedOrTheProgramExitingDuringASearchAddsNothing)
{
    makeTree();
    // The window deleted from an event the search lets through.
    search(media(), [](Form_SsWJ &w) {
        // The flag lives in the lambda, and exchange returns its old value: false on the first
        // text, true afterwards, so the deletion is queued once.
        w.progressObserver = [&w, fired = false](const QString &) mutable {
            if (std::exchange(fired, true))
                return;
            // The guarded pointer is null if the window has gone by then, and deleting null does
            // nothing.
            QTimer::singleShot(0, [p = QPointer<Form_SsWJ>(&w)] { delete p.data(); });
        };
    });
    EXPECT_TRUE(rowKeys().isEmpty());

    // The list emptied and the album switched while the search runs.
    addAlbum(QStringLiteral("其他"));
    search(media(), [this](Form_SsWJ &w) {
        w.progressObserver = [this, fired = false](const QString &) mutable {
            if (std::exchange(fired, true))
                return;
            QTimer::singleShot(0, [this] {
                // Runs before any file is loaded, so the files must go to the album current at
                // loading time, not to the one current when the search began.
                show(QStringLiteral("其他"));
                form->ListView1->ListItems().Clear();
            });
        };
    });
    EXPECT_EQ(Module1::CurrentAlbum, QStringLiteral("其他"));
    QStringList stored;
    for (const auto &r : records(QStringLiteral("其他")))
        stored.append(r.文件路径网址);
    stored.sort();
    EXPECT_EQ(stored, expectedKeys());
    EXPECT_EQ(sortedRowKeys(), expectedKeys());

    // The program's exit while the search runs: the exit completes, the search adds nothing.
    form->ListView1->ListItems().Clear();
    search(media(), [this](Form_SsWJ &w) {
        w.progressObserver = [this, fired = false](const QString &) mutable {
            if (std::exchange(fired, true))
                return;
            QTimer::singleShot(0, [this] { form->shutdown(false); });
        };
    });
    EXPECT_TRUE(form->shutdownDone());
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(form->exitSteps.contains(QStringLiteral("windows")));
}

TEST_F(FolderWindowsTest, BrowsingAndClearingKeepTheFolderHistory)
{
    makeFile(QStringLiteral("a/x.mp3"));
    QFile history(Module1::folderListPath());
    ASSERT_TRUE(history.open(QIODevice::WriteOnly));
    // Four lines with CRLF ends. "/Old/" differs from the first only in case and the last repeats
    // it, so two entries remain, in the order of their first appearance.
    history.write(("/old/\r\n/Old/\r\n" + media().toUtf8() + "/a/\r\n/old/\r\n"));
    history.close();
    // The picked folder comes back without a closing separator, and the combo box must show it
    // with one.
    Module1::setBrowseForFolderHook([](QWidget *, const QString &, const QString &) { return media() + QStringLiteral("/a"); });
    QStringList items;
    whileOpen<Form_SsWJ>(form->menu搜索文件, [&](Form_SsWJ &w) {
        // Read before browsing, so the items are what the history file alone supplied.
        for (int i = 0; i < w.Combo1->count(); ++i)
            items.append(w.Combo1->itemText(i));
        w.XPButton5_Click();
        EXPECT_EQ(w.Combo1->currentText(), media() + QStringLiteral("/a/"));
    });
    Module1::setBrowseForFolderHook({});
    EXPECT_EQ(items, (QStringList{QStringLiteral("/old/"), media() + QStringLiteral("/a/")}));
    EXPECT_EQ(Module1::LastFolderPath, media() + QStringLiteral("/a/"));
    whileOpen<Form_SsWJ>(form->menu搜索文件, [&](Form_SsWJ &w) {
        EXPECT_EQ(w.Combo1->currentText(), media() + QStringLiteral("/a/"));
        // Still two: browsing to a folder that the history already holds adds no second entry.
        EXPECT_EQ(w.Combo1->count(), 2);
        w.XPButton4_Click();
    });
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // Clearing keeps just the folder in use. Empty parts are skipped because the line end after an
    // entry would otherwise give an empty last part.
    EXPECT_EQ(QString::fromUtf8(history.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              QStringList{media() + QStringLiteral("/a/")});
}

TEST_F(FolderWindowsTest, AddFromTheFolderTreeCountsEverySelectedFile)
{
    makeFile(QStringLiteral("wjj/a.mp3"));
    makeFile(QStringLiteral("wjj/B.MP3"));
    makeFile(QStringLiteral("wjj/.c.mp3"));
    makeFile(QStringLiteral("wjj/movie.vob"));
    makeFile(QStringLiteral("wjj/MENU.VOB"));
    makeFile(QStringLiteral("wjj/notes.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(media() + QStringLiteral("/wjj/pipe.mp3")).constData(), 0600), 0);
    const QString folder = media() + QStringLiteral("/wjj/");
    // Puts a.mp3 in the list beforehand, so that the later add meets one known file and two new
    // ones.
    form->addPathsToPlayList({folder + QStringLiteral("a.mp3")});
    ASSERT_EQ(rowKeys(), QStringList{folder + QStringLiteral("a.mp3")});
    // The window opens at the folder saved under this setting.
    Settings::SaveSetting(QStringLiteral("文件浏览"), QStringLiteral("路径"), folder);
    // Forgets boxes from the setup, so that prompts() holds only what the window itself reports.
    MsgBoxTestHook::Clear();

    QStringList shown, vobs;
    QString caption;
    whileOpen<Form_WJJ>(form->menu加入文件, [&](Form_WJJ &w) {
        EXPECT_EQ(w.File1Path(), folder);
        shown = w.File1Names();
        w.Command1_Click(); // nothing selected
        for (int i = 0; i < w.File1->count(); ++i)
            w.File1->item(i)->setSelected(true);
        // All three shown files are selected and the box says 3, though a.mp3 was listed already;
        // rows and records end at three as well, so it is counted but not stored twice.
        w.Command1_Click();
        w.Combo1->setCurrentIndex(4);
        w.Combo1_Click();
        vobs = w.File1Names();
        // This name is no folder path: the caption follows it, while the file list stays at the
        // folder it had.
        w.usrDir1->setDirName(QStringLiteral("我的电脑"));
        caption = w.windowTitle();
        EXPECT_EQ(w.File1Path(), folder);
    });
    // The list ignores case, with a before B; sortedRowKeys() below puts B first because it
    // compares character codes. The pipe and the .vob files are not shown under the first filter.
    EXPECT_EQ(shown, (QStringList{QStringLiteral(".c.mp3"), QStringLiteral("a.mp3"), QStringLiteral("B.MP3")}));
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("0个加入完成!"), QStringLiteral("3个加入完成!")}));
    EXPECT_EQ(sortedRowKeys(), (QStringList{folder + QStringLiteral(".c.mp3"), folder + QStringLiteral("B.MP3"),
                                            folder + QStringLiteral("a.mp3")}));
    EXPECT_EQ(records(kDefault).size(), 3u);
    EXPECT_EQ(vobs, (QStringList{QStringLiteral("MENU.VOB"), QStringLiteral("movie.vob")}));
    EXPECT_EQ(caption, QStringLiteral("Orvenda-我的电脑"));
    EXPECT_EQ(panel(3), QStringLiteral("文件数：3"));
}

TEST_F(FolderWindowsTest, AGoneRememberedFolderLeavesTheListAtTheWorkingFolder)
{
    makeFile(QStringLiteral("gone/a.mp3"));
    Settings::SaveSetting(QStringLiteral("文件浏览"), QStringLiteral("路径"), media() + QStringLiteral("/gone/"));
    // Removed after its path was saved, so the window opens with a remembered folder that no
    // longer exists.
    QDir(media() + QStringLiteral("/gone")).removeRecursively();
    QString path, saved;
    whileOpen<Form_WJJ>(form->menu加入文件, [&](Form_WJJ &w) {
        path = w.File1Path();
        // A folder picked in the tree is the new remembered one.
        makeFile(QStringLiteral("picked/b.mp3"));
        w.usrDir1->setDirName(media() + QStringLiteral("/picked/"));
        EXPECT_EQ(w.File1Names(), QStringList{QStringLiteral("b.mp3")});
        // Read while the window is still open, so the pick itself must save the folder, not the
        // closing.
        saved = Settings::GetSetting(QStringLiteral("文件浏览"), QStringLiteral("路径"));
    });
    EXPECT_EQ(path, FolderWalk::withSeparator(QDir::currentPath()));
    EXPECT_EQ(saved, media() + QStringLiteral("/picked/"));
}
