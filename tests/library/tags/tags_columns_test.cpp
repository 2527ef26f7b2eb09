// The tag columns on the real main window: the menu commands walk ListView1 as the program
// does (events let through between rows), and nothing of it reaches the database.
#include "library/tag_columns.h"
#include "tag_builder.h"
#include "tests/library/main_form/library_fixture.h"

#include "platform/runtime/do_events.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace TagBuild;

namespace {

// The album whose list and records the tests work on unless they switch to another one.
const QString kDefault = QStringLiteral("默认专辑");

// name may contain a folder, as in "other/0.mp3", so the parent path is created first. A failed
// open is reported as a test failure, but the path is still returned.
QString writeMedia(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::root() + QStringLiteral("/media/") + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // f is closed as the function returns, so the bytes are written out before the caller uses the
    // path.
    return path;
}

// A v2.3 tag followed by three default MPEG frames. The frames are what the expected 128Kbps and
// 44KHz come from; the tag holds no such values.
QByteArray song(const QString &title, const QString &artist = QStringLiteral("歌手"))
{
    return id3v2({Frame{"TIT2", textFrameContent(1, title)}, Frame{"TPE1", textFrameContent(1, artist)},
                  Frame{"USLT", usltContent(1, "chi", QString(), QStringLiteral("词"))}}) +
           mpegFrames(MpegFrame{}, 3);
}

QByteArray wma(const QString &title)
{
    return asfFile({asfCodecList(2, QStringLiteral("WMA"), QStringLiteral("64 kbps, 44 kHz, stereo")),
                    asfContent(title, QStringLiteral("作者"), QString()),
                    asfExtended({{QStringLiteral("WM/AlbumTitle"), 0, Descriptor::text(QStringLiteral("唱片"))}})});
}

} // namespace

// Looks rows up by key, which is the file path or address, because row numbers shift when rows are
// removed or reloaded.
class TagColumnsTest : public LibraryTest {
public:
    int rowOf(const QString &key) const { return form->ListView1->listModel()->rowOfKey(key); }
    QString cell(const QString &key, int column) const
    {
        const int row = rowOf(key);
        // A missing row gives a text that no test expects, so a vanished row cannot pass as an
        // empty cell.
        return row < 0 ? QStringLiteral("<gone>") : form->ListView1->listModel()->subItem(row, column);
    }
};

TEST_F(TagColumnsTest, MenuCommandFillsTheTagColumnsOfLocalRows)
{
    const QString a = writeMedia(QStringLiteral("a.mp3"), song(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君")));
    const QString w = writeMedia(QStringLiteral("w.wma"), wma(QStringLiteral("甜蜜蜜")));
    // Has a valid title but no audio frames behind the tag. The test expects its columns to stay
    // blank, so a tag alone does not fill a row.
    const QString silent = writeMedia(QStringLiteral("silent.mp3"), id3v2({Frame{"TIT2", textFrameContent(3, QStringLiteral("x"))}}));
    const QString ogg = writeMedia(QStringLiteral("o.ogg"), QByteArray(300, 'o'));
    const QString net = QStringLiteral("http://127.0.0.1:1/n.mp3");
    form->addPathsToPlayList({a, w, silent, ogg, net});
    ASSERT_EQ(form->ListView1->ListItems().Count(), 5);
    // Taken after the rows were added and before the walk, so a later difference could come from
    // the walk alone.
    const auto before = records(kDefault);

    // trigger() returns when the walk is over, so the cells can be checked right away.
    form->menu显示音乐文件信息->trigger();

    EXPECT_EQ(cell(a, TagColumns::kSampleRate), QStringLiteral("44KHz"));
    EXPECT_EQ(cell(a, TagColumns::kBitrate), QStringLiteral("128Kbps"));
    EXPECT_EQ(cell(a, TagColumns::kTitle), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(cell(a, TagColumns::kArtist), QStringLiteral("邓丽君"));
    EXPECT_EQ(cell(a, TagColumns::kLyrics), QStringLiteral("词"));
    EXPECT_EQ(cell(w, TagColumns::kTitle), QStringLiteral("甜蜜蜜"));
    EXPECT_EQ(cell(w, TagColumns::kAlbum), QStringLiteral("唱片"));
    EXPECT_EQ(cell(w, TagColumns::kBitrate), QStringLiteral("64Kbps"));
    // Goes through the columns by number and so relies on the constants from kSampleRate to
    // kLyrics being consecutive.
    for (const QString &unread : {silent, ogg, net})
        for (int c = TagColumns::kSampleRate; c <= TagColumns::kLyrics; ++c)
            EXPECT_EQ(cell(unread, c), QString()) << unread.toStdString() << " column " << c;
    EXPECT_TRUE(form->ListView1->isEnabled());

    // The tags live in the list only: the records are as they were, and a reload forgets them.
    const auto after = records(kDefault);
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].文件名, before[i].文件名);
        EXPECT_EQ(after[i].文件大小, before[i].文件大小);
        EXPECT_EQ(after[i].文件类型, before[i].文件类型);
    }
    // Loads the album again from its records, which brings the rows back with blank tag columns.
    show(kDefault);
    EXPECT_EQ(cell(a, TagColumns::kTitle), QString());

    // A row already read is not read again by the walk; one row can be read on its own.
    form->ListView1->listModel()->setSubItem(rowOf(a), TagColumns::kSampleRate, QStringLiteral("redirect"));
    // A filled sample rate cell marks a row as read, whatever its text: "redirect" makes the walk
    // pass over a, while w is blank after the reload and gets its title.
    form->显示音乐文件信息();
    EXPECT_EQ(cell(a, TagColumns::kTitle), QString());
    EXPECT_EQ(cell(w, TagColumns::kTitle), QStringLiteral("甜蜜蜜"));
    // ShowItemMusicInfo counts rows from one, the list model from zero.
    int index = rowOf(a) + 1;
    form->ShowItemMusicInfo(index);
    EXPECT_EQ(cell(a, TagColumns::kTitle), QStringLiteral("月亮代表我的心"));
    // The single-row call does not heed the mark; it replaces "redirect" with the real rate.
    EXPECT_EQ(cell(a, TagColumns::kSampleRate), QStringLiteral("44KHz"));
}

// Removes rows from both ends during the walk. A walk that kept a plain row number would skip rows
// or write a title into a neighbour's cells.
TEST_F(TagColumnsTest, WalkFollowsItsRowWhileEventsRemoveRows)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths << writeMedia(QStringLiteral("s%1.mp3").arg(i, 2, 10, QLatin1Char('0')), song(QStringLiteral("歌%1").arg(i)));
    form->addPathsToPlayList(paths);
    ASSERT_EQ(form->ListView1->ListItems().Count(), 30);

    // While the walk lets events run, rows before and after its position disappear.
    int removals = 0;
    bool listDisabledMeanwhile = false;
    // With an interval of 0 the timer is due whenever events are processed. Between start() and
    // stop() that happens only inside the triggered command.
    QTimer chaos;
    chaos.setInterval(0);
    QObject::connect(&chaos, &QTimer::timeout, [&] {
        ListViewModel *model = form->ListView1->listModel();
        // Remembers a single sighting, since the list is enabled again by the time the command
        // returns.
        listDisabledMeanwhile = listDisabledMeanwhile || !form->ListView1->isEnabled();
        // Twelve removals are the limit, which leaves 18 of the 30 rows to check.
        if (removals >= 12 || model->count() < 3)
            return;
        // Even turns remove the first row, which moves all later rows up by one; odd turns remove
        // the last row, which shortens what is still ahead.
        model->removeAt(removals % 2 == 0 ? 0 : model->count() - 1);
        ++removals;
    });
    chaos.start();
    form->menu显示音乐文件信息->trigger();
    chaos.stop();

    // Also shows that the walk really let events through; without that the timer would not have
    // fired and the rest would prove little.
    EXPECT_EQ(removals, 12);
    EXPECT_TRUE(listDisabledMeanwhile);
    ListViewModel *model = form->ListView1->listModel();
    ASSERT_EQ(model->count(), 18);
    for (int r = 0; r < model->count(); ++r) {
        const QString key = model->row(r).key;
        // Recovers the song number from the file name: "s07" without its first letter is 7, which
        // belongs to the title ending in 7.
        const int n = QFileInfo(key).completeBaseName().mid(1).toInt();
        // Every row left was read, and read into its own cells.
        EXPECT_EQ(model->subItem(r, TagColumns::kTitle), QStringLiteral("歌%1").arg(n)) << key.toStdString();
    }
    EXPECT_TRUE(form->ListView1->isEnabled());
}

TEST_F(TagColumnsTest, WalkEndsWhenEventsEmptyTheList)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << writeMedia(QStringLiteral("e%1.mp3").arg(i), song(QStringLiteral("x")));
    form->addPathsToPlayList(paths);
    // Waits in the event queue until the walk first lets events run, so the list is emptied while
    // the walk holds a position in it. With the form as context, the call is dropped if the form
    // is gone.
    QTimer::singleShot(0, form.get(), [this] { form->ListView1->ListItems().Clear(); });
    form->显示音乐文件信息();
    EXPECT_EQ(form->ListView1->ListItems().Count(), 0);
    // The list must be enabled again on the early way out too, not just after a complete walk.
    EXPECT_TRUE(form->ListView1->isEnabled());
}

// Covers a switch of album in the middle of a walk: the walk has to stop, and it must not carry on
// into the rows of the new album.
TEST_F(TagColumnsTest, AnAlbumClickedDuringAWalkEndsItAndIsShownUnread)
{
    const QString other = QStringLiteral("另一个专辑");
    addAlbum(other);
    form->show();
    // The click goes to a real widget, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QString mine = writeMedia(QStringLiteral("mine.mp3"), song(QStringLiteral("我的歌")));
    form->addPathsToPlayList({mine});
    // Paths are added to the album being shown, so the test switches to the other album, fills it
    // and switches back.
    show(other);
    QStringList theirs;
    for (int i = 0; i < 5; ++i)
        theirs << writeMedia(QStringLiteral("other/%1.mp3").arg(i), song(QStringLiteral("别人的歌")));
    form->addPathsToPlayList(theirs);
    show(kDefault);

    // The click waits in the queue for the walk's first pass of events.
    postClickOn(other);
    form->menu显示音乐文件信息->trigger();
    // Right after the command the old album is still current. The click has ended the walk, but
    // the switch itself comes later, hence the wait below.
    EXPECT_EQ(Module1::CurrentAlbum.toStdString(), kDefault.toStdString());
    EXPECT_TRUE(form->ListView1->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module1::CurrentAlbum == other; }, 30000));
    // The album clicked is shown as a load gives it: no tag of it read by a walk it never had.
    ASSERT_EQ(form->ListView1->ListItems().Count(), 5);
    // These files do have readable titles, so an empty cell means that no walk touched the row.
    for (const QString &key : theirs)
        EXPECT_EQ(cell(key, TagColumns::kTitle).toStdString(), std::string()) << key.toStdString();
}

TEST_F(TagColumnsTest, RemarksOfMp3AndWmaRows)
{
    const QByteArray audio = mpegFrames(MpegFrame{}, 2);
    // Padded with spaces instead of NULs. The spaces are trimmed, and the empty album and comment
    // leave no gap in "Song Singer 1999 17".
    const QString v1 = writeMedia(QStringLiteral("v1.mp3"), audio + id3v1("Song", "Singer", "", "1999", "", 17, ' '));
    const QString nulPadded = writeMedia(QStringLiteral("Caps.MP3"), audio + id3v1("Song", "", "Album", "", "", ' '));
    const QString noTag = writeMedia(QStringLiteral("none.mp3"), audio);
    const QString w = writeMedia(QStringLiteral("w.wma"), wma(QStringLiteral("甜蜜蜜")));
    const QString brokenWma = writeMedia(QStringLiteral("broken.wma"), QByteArray(100, 'x'));
    // Holds the same valid content as the .wma file, so its cell can stay unchanged only because
    // of its type.
    const QString wmv = writeMedia(QStringLiteral("v.wmv"), wma(QStringLiteral("video")));
    form->addPathsToPlayList({v1, nulPadded, noTag, w, brokenWma, wmv});
    ASSERT_EQ(form->ListView1->ListItems().Count(), 6);
    ListViewModel *model = form->ListView1->listModel();
    // The old text tells two outcomes apart: an MP3 without a tag has its remark cleared, while a
    // broken WMA and a WMV keep theirs.
    for (const QString &k : {noTag, brokenWma, wmv})
        model->setSubItem(rowOf(k), TagColumns::kRemarks, QStringLiteral("old"));

    bool disabledMeanwhile = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Both the menu and the list must be found disabled in the same pass, not one after the
        // other.
        disabledMeanwhile = disabledMeanwhile ||
                            (!form->menu文件列表->menuAction()->isEnabled() && !form->ListView1->isEnabled());
    });
    probe.start();
    form->menu显示MP3和WMA文件信息->trigger();
    probe.stop();

    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(form->menu文件列表->menuAction()->isEnabled());
    EXPECT_TRUE(form->ListView1->isEnabled());
    // The progress bar is back at zero once the command has finished.
    EXPECT_EQ(form->ProgressBar1->Value(), 0);
    EXPECT_EQ(cell(v1, TagColumns::kRemarks), QStringLiteral("Song Singer 1999 17"));
    // NUL padding ends a field; a blank genre byte adds no number; type MP3 counts as mp3.
    EXPECT_EQ(cell(nulPadded, TagColumns::kRemarks), QStringLiteral("Song Album "));
    EXPECT_EQ(cell(noTag, TagColumns::kRemarks), QString());
    EXPECT_EQ(cell(w, TagColumns::kRemarks),
              QStringLiteral("Title=甜蜜蜜 Author=作者 WM/AlbumTitle=唱片"));
    EXPECT_EQ(cell(brokenWma, TagColumns::kRemarks), QStringLiteral("old"));
    EXPECT_EQ(cell(wmv, TagColumns::kRemarks), QStringLiteral("old"));
    // A file that does not exist gives an empty text.
    EXPECT_EQ(form->读取MP3的TAG信息(TestEnv::root() + QStringLiteral("/missing.mp3")), QString());
    // Starts as true, so the false checked below must have been set by the call.
    bool ok = true;
    form->读取WMA文件的TAG信息(brokenWma, &ok);
    EXPECT_FALSE(ok);
}
