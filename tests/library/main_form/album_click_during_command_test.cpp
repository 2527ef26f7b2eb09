// A click on another album that is waiting when a play-list command lets events through: the
// command acts on the album it started on, all of it, and the clicked album is shown after,
// whole, with every row and record it had.
#include "library_fixture.h"

#include "library/main_form_library_state.h"
#include "library/play_list_loader.h"

#include <QAction>
#include <QTest>

#include <functional>

namespace {

const QString kFirst = QStringLiteral("甲专辑");
const QString kOther = QStringLiteral("乙专辑");
// Twice what an album click loads at once: the rest comes while the window answers.
constexpr int kRecords = 2 * PlayListLoader::kAtOnceRecords + 400;

// Lists and names as text a failure can show.
std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

class AlbumClickDuringCommandTest : public LibraryTest {
public:
    void SetUp() override
    {
        LibraryTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    PlayListLoader &loader() { return playListLoader(*form); }

    void waitForLoad()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !loader().isLoading(); }, 30000));
        QCoreApplication::processEvents();
    }

    // Every second entry an address; the files of the others are there (empty files).
    static void fillAlbum(const QString &album, const QString &folder)
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        const QString dir = TestEnv::root() + QStringLiteral("/media/") + folder + QLatin1Char('/');
        QDir().mkpath(dir);
        for (int i = 0; i < kRecords; ++i) {
            const QString name = QStringLiteral("%1 %2.mp3").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
            ModuleDataBase::MediaRecord r;
            r.专辑名 = album;
            if (i % 2 == 0) {
                r.文件路径网址 = QStringLiteral("http://h/") + folder + QLatin1Char('/') + name;
            } else {
                r.文件路径网址 = dir + name;
                QFile f(r.文件路径网址);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
            r.文件名 = name;
            r.文件大小 = QStringLiteral("2.000");
            r.文件类型 = QStringLiteral("mp3");
            ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
        }
        cursor.close();
    }

    static QStringList recordFacts(const QString &album)
    {
        QStringList out;
        for (const auto &r : records(album))
            out.append(QString::number(r.id) + QLatin1Char('#') + r.文件路径网址);
        return out;
    }

    static int addressRecords(const QString &album)
    {
        int n = 0;
        for (const auto &r : records(album))
            n += r.文件路径网址.startsWith(QLatin1String("http")) ? 1 : 0;
        return n;
    }

    // Both albums stored, the first one clicked and still loading.
    void twoAlbumsFirstShown()
    {
        addAlbum(kFirst);
        addAlbum(kOther);
        fillAlbum(kFirst, QStringLiteral("first"));
        fillAlbum(kOther, QStringLiteral("other"));
        show(kFirst);
        ASSERT_TRUE(loader().isLoading());
    }

    // The clicked album comes after the command, whole.
    void expectOtherShownWhole(const QStringList &otherRecords)
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return Module1::CurrentAlbum == kOther; }, 30000));
        waitForLoad();
        EXPECT_EQ(lines(recordFacts(kOther)), lines(otherRecords));
        EXPECT_EQ(form->ListView1->ListItems().Count(), kRecords);
        EXPECT_EQ(panel(3).toStdString(), (QStringLiteral("文件数：") + QString::number(kRecords)).toStdString());
        EXPECT_EQ(form->TreeView1->SelectedItem().Text().toStdString(), kOther.toStdString());
    }
};

} // namespace

TEST_F(AlbumClickDuringCommandTest, RemovalCommandsActOnTheirOwnAlbumWhole)
{
    twoAlbumsFirstShown();
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char *name;
        QAction *MainForm::*menu;
        // Files of the first album gone while it is shown (for the clearing of missing ones).
        bool removeFiles;
    } cases[] = {
        {"清除所有网络文件", &MainForm::menu清除所有网络文件, false},
        {"清除不存在的磁盘文件项", &MainForm::menu清除不存在的磁盘文件项, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        show(kFirst);
        waitForLoad();
        const QStringList otherBefore = recordFacts(kOther);
        QStringList expected;
        for (const auto &r : records(kFirst)) {
            const bool address = r.文件路径网址.startsWith(QLatin1String("http"));
            if (c.removeFiles && !address && r.id % 3 == 0)
                ASSERT_TRUE(QFile::remove(r.文件路径网址));
            else if (c.removeFiles || !address)
                expected.append(r.文件路径网址);
        }
        ASSERT_LT(expected.size(), int(records(kFirst).size()));
        // The first album again, its load in flight when the command is chosen.
        show(kFirst);
        ASSERT_TRUE(loader().isLoading());
        postClickOn(kOther);
        (form.get()->*c.menu)->trigger();

        // Right after the command: its own album treated whole, the other one untouched.
        EXPECT_EQ(Module1::CurrentAlbum.toStdString(), kFirst.toStdString());
        EXPECT_EQ(lines(recordFacts(kOther)), lines(otherBefore));
        QStringList stored;
        for (const auto &r : records(kFirst))
            stored.append(r.文件路径网址);
        EXPECT_EQ(lines(stored), lines(expected));
        EXPECT_EQ(lines(rowKeys()), lines(expected));
        expectOtherShownWhole(otherBefore);
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST_F(AlbumClickDuringCommandTest, MarkingCountsTheWholeOwnAlbum)
{
    twoAlbumsFirstShown();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList otherBefore = recordFacts(kOther);
    MsgBoxTestHook::Clear();
    postClickOn(kOther);
    form->menu标明疑似相同文件->trigger();
    // Every row has the same size and type: all but the first equal the one before.
    EXPECT_EQ(lines(prompts()), QStringLiteral("有疑似相同文件：%1个。").arg(kRecords - 1).toStdString());
    EXPECT_EQ(Module1::CurrentAlbum.toStdString(), kFirst.toStdString());
    EXPECT_EQ(form->ListView1->ListItems().Count(), kRecords);
    expectOtherShownWhole(otherBefore);
}

TEST_F(AlbumClickDuringCommandTest, AHandedOverFileIsAddedSelectedAndPlayedInTheShownAlbum)
{
    twoAlbumsFirstShown();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList otherBefore = recordFacts(kOther);
    const QString file = makeFile(QStringLiteral("handed/new.mp3"));
    postClickOn(kOther);
    form->命令行播放(file);
    // Closing the player windows let the click through; it waited for the play.
    EXPECT_EQ(Module1::CurrentAlbum.toStdString(), kFirst.toStdString());
    ASSERT_GE(form->PlayIndex, 1);
    EXPECT_EQ(form->ListView1->ListItems().Item(int(form->PlayIndex)).Key().toStdString(), file.toStdString());
    EXPECT_EQ(form->ListView1->SelectedItem().Key().toStdString(), file.toStdString());
    EXPECT_EQ(form->PlayingKey.toStdString(), file.toStdString());
    EXPECT_EQ(form->ListView1->ListItems().Count(), kRecords + 1);
    QStringList stored;
    for (const auto &r : records(kFirst))
        stored.append(r.文件路径网址);
    EXPECT_EQ(stored.count(file), 1);
    expectOtherShownWhole(otherBefore);
}
