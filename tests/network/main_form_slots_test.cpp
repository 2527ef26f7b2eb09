// The main window's slot pools with the real window, list and guard.
#include "network/transfer_state.h"
#include "tests/library/main_form/library_fixture.h"
#include "tests/support/http_fixture_server.h"

#include <QFile>

namespace {

const QString kBusy = QStringLiteral("请在下载或探测停止以后重试该操作！");

class SlotsTest : public LibraryTest {
public:
    // A network row at the end of the list; gives its index.
    long addRow(const QString &url)
    {
        ListItem item = form->ListView1->ListItems().Add(url, url.section(QLatin1Char('/'), -1));
        return item.Index();
    }

    // Puts a download of row into slot as a running transfer would.
    void occupyDownload(int slot, long row, const QString &savePath)
    {
        ASSERT_TRUE(form->transfers().Downloader_song.Load(slot));
        form->DownloadUrl[size_t(slot)] = form->ListView1->ListItems().Item(int(row)).Key();
        form->DownloadListIndex[size_t(slot)] = row;
        form->DownloadSavePath[size_t(slot)] = savePath;
    }

    void occupyProbe(int slot, long row)
    {
        ASSERT_TRUE(form->transfers().WebFileSizeTest1.Load(slot));
        form->ProbeUrl[size_t(slot)] = form->ListView1->ListItems().Item(int(row)).Key();
        form->ProbeListIndex[size_t(slot)] = row;
    }

    QString status(long row) const { return form->ListView1->ListItems().Item(int(row)).SubItems(1); }
};

} // namespace

TEST_F(SlotsTest, PoolsStartWithSixIdleSlotsAndTheGuardFollowsEitherPool)
{
    EXPECT_EQ(form->DownloadSlotCount, 6);
    EXPECT_EQ(form->ProbeSlotCount, 6);
    EXPECT_EQ(form->找出闲置下载Dl(), 1);
    EXPECT_EQ(form->找出闲置TEST(), 1);
    EXPECT_FALSE(form->TransferBusyGuard());

    const long row = addRow(QStringLiteral("http://h/a.mp3"));
    occupyProbe(3, row);
    EXPECT_TRUE(form->判断是否有文件在TEST中());
    EXPECT_FALSE(form->判断是否有文件在下载中());
    EXPECT_TRUE(form->TransferBusyGuard());
    EXPECT_TRUE(form->找出是否在TEST中(QStringLiteral("HTTP://h/A.mp3")));
    EXPECT_EQ(form->从TEST网址找TEST编号(QStringLiteral("http://h/a.mp3")), 3);

    // A list command that would move rows refuses while the probe runs...
    addAlbum(QStringLiteral("B"));
    show(QStringLiteral("B"));
    EXPECT_EQ(prompts().last(), kBusy);
    EXPECT_EQ(Module1::CurrentAlbum, QStringLiteral("默认专辑"));

    // ...and runs again as soon as the last busy slot of both pools has ended.
    form->停止TEST(row);
    EXPECT_EQ(status(row), QStringLiteral("中断探测！"));
    EXPECT_FALSE(form->TransferBusyGuard());
    EXPECT_EQ(form->ProbeUrl[3], QString());
    show(QStringLiteral("B"));
    EXPECT_EQ(Module1::CurrentAlbum, QStringLiteral("B"));
}

TEST_F(SlotsTest, StoppingARowNoSlotServesOnlySaysSo)
{
    const long row = addRow(QStringLiteral("http://h/a.mp3"));
    form->ListView1->ListItems().Item(int(row)).setSubItems(1, QStringLiteral("12.000"));
    form->停止下载(row);
    form->停止TEST(row);
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("下载中不存在该文件！"), QStringLiteral("探测中不存在该文件！")}));
    EXPECT_EQ(MsgBoxTestHook::Records().first().buttons & 0x70, Vb::vbCritical);
    EXPECT_EQ(status(row), QStringLiteral("12.000"));
    form->停止下载(99); // no such row
    EXPECT_EQ(prompts().size(), 3);
}

TEST_F(SlotsTest, StoppingOneDownloadLeavesTheOtherSlotsAlone)
{
    // A server that takes the requests and never answers: the transfers stay running.
    HttpFixtureServer server;
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(QStringLiteral("/a.mp3"), silent);
    server.route(QStringLiteral("/b.mp3"), silent);
    const QString dir = TestEnv::root() + QStringLiteral("/down/");
    QDir().mkpath(dir);
    const long a = addRow(server.url(QStringLiteral("/a.mp3")).toString());
    const long b = addRow(server.url(QStringLiteral("/b.mp3")).toString());
    const long c = addRow(QStringLiteral("http://h/c.mp3"));
    occupyDownload(1, a, dir + QStringLiteral("a.mp3"));
    occupyDownload(2, b, dir + QStringLiteral("b.mp3"));
    ASSERT_TRUE(form->transfers().Downloader_song[1]->BeginDownload(form->DownloadUrl[1], form->DownloadSavePath[1]));
    ASSERT_TRUE(form->transfers().Downloader_song[2]->BeginDownload(form->DownloadUrl[2], form->DownloadSavePath[2]));
    // Slot 4 never started: a file that already stood at its path is not the stop's to delete.
    QFile(dir + QStringLiteral("c.mp3")).open(QIODevice::WriteOnly);
    occupyDownload(4, c, dir + QStringLiteral("c.mp3"));
    const QStringList running = {QStringLiteral("a.mp3"), QStringLiteral("a.mp3.part"), QStringLiteral("b.mp3"),
                                 QStringLiteral("b.mp3.part"), QStringLiteral("c.mp3")};
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), running);

    form->停止下载(b);
    EXPECT_EQ(status(b), QStringLiteral("中断下载！"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.mp3"), QStringLiteral("a.mp3.part"), QStringLiteral("c.mp3")}));
    EXPECT_EQ(form->DownloadUrl[2], QString());
    EXPECT_EQ(form->DownloadSavePath[2], QString());
    EXPECT_EQ(form->DownloadUrl[1], server.url(QStringLiteral("/a.mp3")).toString());
    EXPECT_EQ(form->找出闲置下载Dl(), 2);

    form->停止下载(c);
    EXPECT_EQ(status(c), QStringLiteral("中断下载！"));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("c.mp3")));
    EXPECT_TRUE(form->判断是否有文件在下载中());

    form->menu停止下载所有文件_Click();
    EXPECT_EQ(status(a), QStringLiteral("中断下载！"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("c.mp3")});
    EXPECT_FALSE(form->判断是否有文件在下载中());
    EXPECT_TRUE(prompts().isEmpty());
}
