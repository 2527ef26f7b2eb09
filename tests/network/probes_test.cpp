// Size probes with the real window: the menu commands, the batch timer, the rows in the list
// and the records in the database, against the scripted servers.
#include "network/transfer_state.h"
#include "tests/library/main_form/library_fixture.h"
#include "tests/support/ftp_script_server.h"
#include "tests/support/http_fixture_server.h"

#include <QAction>
#include <QLocale>

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

HttpScript sized(int bytes)
{
    HttpScript sc;
    sc.body = QByteArray(bytes, 'p');
    return sc;
}

class ProbesTest : public LibraryTest {
public:
    void SetUp() override
    {
        LibraryTest::SetUp();
        QLocale::setDefault(QLocale::c());
        WebFileSizeTest::setTimeUnitMs(30);
        form->Timer_Test.setInterval(10);
    }
    void TearDown() override
    {
        WebFileSizeTest::setTimeUnitMs(1000);
        QLocale::setDefault(QLocale::system());
        LibraryTest::TearDown();
    }

    long addRow(const QString &key, const QString &size = QString())
    {
        ListItem item = form->ListView1->ListItems().Add(key, key.section(QLatin1Char('/'), -1));
        if (!size.isEmpty())
            item.setSubItems(1, size);
        return item.Index();
    }
    ListItem row(long i) const { return form->ListView1->ListItems().Item(int(i)); }
    QString sizeText(long i) const { return row(i).SubItems(1); }
    bool idle() { return !form->判断是否有文件在TEST中() && !form->Timer_Test.isActive(); }
    void select(long i) { form->ListView1->setSelectedItem(row(i)); }

    HttpFixtureServer server;
};

} // namespace

TEST_F(ProbesTest, MenuProbeShowsKilobytesAndTheNewAddress)
{
    server.route(s("/half.mp3"), sized(512));
    server.route(s("/big.mp3"), sized(2048 * 1024 + 512));
    server.redirect(s("/old.mp3"), s("/half.mp3"));
    const long half = addRow(server.url(s("/half.mp3")).toString());
    const long big = addRow(server.url(s("/big.mp3")).toString());
    const long moved = addRow(server.url(s("/old.mp3")).toString());
    // The rows' records keep what they had: a probe writes to the list only.
    for (long i : {half, big, moved})
        row(i).setTag(insert(Module1::CurrentAlbum, row(i).Key(), QString()));
    const auto recordsBefore = records(Module1::CurrentAlbum);

    for (long i : {half, big, moved}) {
        select(i);
        form->menu探测当前网络文件大小->trigger();
        EXPECT_EQ(sizeText(i), s("正在探测..."));
        EXPECT_EQ(form->ProbeListIndex[1], i);
        ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 10000));
    }
    EXPECT_EQ(sizeText(half), s("0.500"));
    EXPECT_EQ(row(half).SubItems(3), QString());
    EXPECT_EQ(sizeText(big), s("2,048.500"));
    // The redirect is followed: the size of the file it names, and its address in "采样".
    EXPECT_EQ(sizeText(moved), s("0.500"));
    EXPECT_EQ(row(moved).SubItems(3), s("/half.mp3"));
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(form->ProbeUrl[1], QString());
    const auto recordsAfter = records(Module1::CurrentAlbum);
    ASSERT_EQ(recordsAfter.size(), recordsBefore.size());
    for (size_t i = 0; i < recordsAfter.size(); ++i) {
        EXPECT_EQ(recordsAfter[i].文件大小, recordsBefore[i].文件大小);
        EXPECT_EQ(recordsAfter[i].文件路径网址, recordsBefore[i].文件路径网址);
    }
}

TEST_F(ProbesTest, RefusalsOfTheSingleProbeCommand)
{
    const long local = addRow(LibraryTest::makeFile(s("a.mp3")));
    const long other = addRow(s("rtsp://h/live"));
    const long running = addRow(server.url(s("/silent")).toString());
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(s("/silent"), silent);

    select(local);
    form->menu探测当前网络文件大小->trigger();
    EXPECT_EQ(prompts().value(0), s("不是网络文件！"));
    EXPECT_FALSE(form->探测单个网络文件大小(local, true));
    EXPECT_EQ(prompts().value(1), s("是本地文件,不用探测!"));
    select(other);
    form->menu探测当前网络文件大小->trigger();
    EXPECT_EQ(prompts().value(2), s("目前软件不支持探测这种协议的文件!"));
    EXPECT_EQ(sizeText(other), QString());

    // A second request for a row being probed offers to stop it: No changes nothing.
    select(running);
    form->menu探测当前网络文件大小->trigger();
    ASSERT_TRUE(form->判断是否有文件在TEST中());
    MsgBoxTestHook::QueueAnswer(Vb::vbNo);
    form->menu探测当前网络文件大小->trigger();
    EXPECT_EQ(prompts().value(3), s("正在探测中！要停止它吗？"));
    EXPECT_TRUE(form->判断是否有文件在TEST中());
    EXPECT_EQ(sizeText(running), s("正在探测..."));
    MsgBoxTestHook::QueueAnswer(Vb::vbYes);
    form->menu探测当前网络文件大小->trigger();
    EXPECT_FALSE(form->判断是否有文件在TEST中());
    EXPECT_EQ(sizeText(running), s("中断探测！"));

    // Six probes busy: the seventh waits.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(form->探测单个网络文件大小(addRow(server.url(s("/silent?n=%1").arg(i)).toString()), false));
    const long seventh = addRow(server.url(s("/silent?n=7")).toString());
    MsgBoxTestHook::Clear();
    EXPECT_FALSE(form->探测单个网络文件大小(seventh, true));
    EXPECT_EQ(prompts(), QStringList{s("最多探测线程数为6个，等其他探测完毕再试！")});
    form->menu停止探测所有文件->trigger();
    EXPECT_FALSE(form->判断是否有文件在TEST中());
}

TEST_F(ProbesTest, BatchProbesEachRowOnceAndEndsWithoutBoxes)
{
    server.route(s("/a.mp3"), sized(1024));
    HttpScript noLength = sized(10);
    noLength.noLength = true;
    server.route(s("/nolength.mp3"), noLength);
    HttpScript hangUp;
    hangUp.closeUnanswered = true;
    server.route(s("/hangup.mp3"), hangUp);
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(s("/silent.mp3"), silent);
    FtpScriptServer ftp;
    ftp.greeting = {"220-multi\r\n", "220 line\r\n"};
    ftp.replies["USER"] = "331 password please\r\n";
    ftp.replies["PASS"] = "230 in\r\n";
    ftp.replies["TYPE"] = "200 binary\r\n";
    ftp.replies["SIZE"] = "550 no such file\r\n";

    const long a = addRow(server.url(s("/a.mp3")).toString());
    const long local = addRow(LibraryTest::makeFile(s("b.mp3")), s("2.000"));
    const long missing = addRow(server.url(s("/gone.mp3")).toString());
    const long noLen = addRow(server.url(s("/nolength.mp3")).toString());
    const long hung = addRow(server.url(s("/hangup.mp3")).toString());
    const long quiet = addRow(server.url(s("/silent.mp3")).toString());
    const long ftpRow = addRow(ftp.url(s("/x.mp3")));
    const long refused = addRow(server.url(s("/a.mp3")).toString() + s("%20x y"));

    form->menu探测所有网络文件大小->trigger();
    ASSERT_TRUE(form->Timer_Test.isActive());
    // Every probe ends, the silent one by its time-out, and the walk then ends the batch.
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 20000));
    EXPECT_EQ(sizeText(a), s("1.000"));
    EXPECT_EQ(sizeText(local), s("2.000"));
    EXPECT_EQ(sizeText(missing), s("文件不存在"));
    EXPECT_EQ(sizeText(noLen), s("未知"));
    EXPECT_EQ(sizeText(hung), s("未知"));
    EXPECT_EQ(sizeText(quiet), s("未知"));
    EXPECT_EQ(sizeText(ftpRow), s("不存在"));
    EXPECT_EQ(sizeText(refused), s("未知"));
    for (const char *path : {"/a.mp3", "/gone.mp3", "/nolength.mp3", "/hangup.mp3", "/silent.mp3"})
        EXPECT_EQ(server.requestCount(s(path)), 1) << path;
    EXPECT_EQ(ftp.acceptedConnections(), 1);
    // Background probes tell their end in the row only.
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(ProbesTest, StopFindsTheSlotOfARowWhoseKeyChanged)
{
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(s("/silent.mp3"), silent);
    const long r = addRow(server.url(s("/silent.mp3")).toString());
    select(r);
    form->menu探测当前网络文件大小->trigger();
    ASSERT_TRUE(form->判断是否有文件在TEST中());
    // A download of the same row finished meanwhile and made it a local entry.
    ASSERT_TRUE(row(r).setKey(LibraryTest::makeFile(s("done.mp3"))));
    form->menu停止探测->trigger();
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_FALSE(form->判断是否有文件在TEST中());
    EXPECT_EQ(sizeText(r), s("中断探测！"));
    EXPECT_EQ(form->ProbeUrl[1], QString());

    // A row no probe serves only gets the message.
    form->menu停止探测->trigger();
    EXPECT_EQ(prompts(), QStringList{s("探测中不存在该文件！")});
}
