#include "tests/playback/playback_test_support.h"

#include "platform/media/flash/flash_module.h"

#include "playback/form_wmp.h"
#include "playback/stream_kind.h"

TEST(StreamKind, SchemeAndKind)
{
    EXPECT_EQ(Module1::GetUrlScheme(QStringLiteral("MMS://h/a")), QStringLiteral("MMS"));
    EXPECT_EQ(Module1::GetUrlScheme(QStringLiteral("a://h/x.wmv")), QString());
    EXPECT_EQ(Module1::GetUrlScheme(QStringLiteral("ab://h")), QStringLiteral("ab"));
    EXPECT_EQ(Module1::GetUrlScheme(QStringLiteral("/no/scheme")), QString());
    EXPECT_EQ(Module1::GetStreamPlayerName(QStringLiteral("MMS")), QStringLiteral("WMA播放器"));
    EXPECT_EQ(Module1::GetStreamPlayerName(QStringLiteral("mmst")), QStringLiteral("WMA播放器"));
    EXPECT_EQ(Module1::GetStreamPlayerName(QStringLiteral("RTSP")), QStringLiteral("Real播放器"));
    EXPECT_EQ(Module1::GetStreamPlayerName(QStringLiteral("pnm")), QStringLiteral("Real播放器"));
    EXPECT_EQ(Module1::GetStreamPlayerName(QStringLiteral("http")), QStringLiteral("未知播放器"));
    EXPECT_EQ(Module1::GetStreamPlayerName(QString()), QStringLiteral("未知播放器"));
}

TEST_F(PlaybackTest, EngineChoiceTable)
{
    struct Case {
        QString key;
        QString window;   // "" = none loaded
        QString status;   // size column afterwards
    };
    // The Flash window opens without its browser engine here (the real one needs a display).
    FlashModule::setEngineFactory([](QWidget *) -> FlashEngine * { return nullptr; });
    struct NoEngine {
        ~NoEngine() { FlashModule::setEngineFactory({}); }
    } noEngine;
    const QString missing = QStringLiteral("该文件不存在");
    const Case cases[] = {
        // The own player: a file it cannot open leaves no window behind.
        {madeFile(QStringLiteral("a.ape")), QString(), QStringLiteral("无法播放")},
        {madeFile(QStringLiteral("b.APE")), QString(), QStringLiteral("无法播放")},
        {madeFile(QStringLiteral("c.ogg")), QString(), QStringLiteral("无法播放")},
        {clip("sine.ape"), QStringLiteral("frmPlayer"), QString()},
        {clip("sine.ogg"), QStringLiteral("frmPlayer"), QString()},
        {QStringLiteral("rtsp://127.0.0.1:9/a.wma"), QStringLiteral("Form_Real"), QString()},
        {QStringLiteral("MMS://127.0.0.1:9/a.rm"), QStringLiteral("Form_WMP"), QString()},
        {QStringLiteral("http://127.0.0.1:9/a.wmv"), QStringLiteral("Form_WMP"), QString()},
        {QStringLiteral("ftp://127.0.0.1:9/a.rm"), QStringLiteral("Form_Real"), QString()},
        {QStringLiteral("file://") + clip("clip.mov"), QStringLiteral("Form_QT"), QString()},
        {QStringLiteral("http://127.0.0.1:9/page"), QStringLiteral("Form_Real"), QString()},
        {QStringLiteral("http://127.0.0.1:9/a.php?id=12345678"), QStringLiteral("Form_Real"), QString()},
        {madeFile(QStringLiteral("noext")), QStringLiteral("Form_Real"), QString()},
        {QStringLiteral("x://127.0.0.1:9/a.wmv"), QStringLiteral("Form_WMP"), QString()},
        {madeFile(QStringLiteral("d.vob")), QString(), QString()},
        {madeFile(QStringLiteral("e.swf")), QStringLiteral("Form_Flash"), QString()},
        {clip("clip.mov"), QStringLiteral("Form_QT"), QString()},
        {dir.filePath(QStringLiteral("gone.rm")), QString(), missing},
        {dir.filePath(QStringLiteral("gone.wma")), QString(), missing},
        {dir.filePath(QStringLiteral("gone.mov")), QString(), missing},
        {dir.filePath(QStringLiteral("gone.swf")), QString(), missing},
    };
    for (const Case &c : cases) {
        form->ListView1->ListItems().Clear();
        ListItem row = addRow(form->ListView1, c.key);
        row.setSelected(true);
        form->ListView1_DblClick();
        EXPECT_EQ(loadedPlayers(), c.window.isEmpty() ? QStringList() : QStringList{c.window}) << c.key.toStdString();
        EXPECT_EQ(row.SubItems(1), c.status) << c.key.toStdString();
        EXPECT_FALSE(form->StopFlag);
        form->卸载所有播放窗口();
        flushDeletes();
    }
}

TEST_F(PlaybackTest, DoubleClickOnEitherListClearsTheStopFlagEvenWithoutASelection)
{
    for (auto dblClick : {&MainForm::ListView1_DblClick, &MainForm::ListView2_DblClick}) {
        form->StopFlag = true;
        (form.get()->*dblClick)();
        EXPECT_FALSE(form->StopFlag);
        EXPECT_TRUE(loadedPlayers().isEmpty());
    }
}

TEST_F(PlaybackTest, MissingFileFromListView2MarksItsOwnRowAndUnloadsNothing)
{
    ListItem played = addRow(form->ListView1, clip("clip.wmv"));
    form->PlayIndex = 1;
    ListItem other = addRow(form->ListView2, dir.filePath(QStringLiteral("gone.wmv")));
    other.setSelected(true);
    played.setSelected(true);
    form->ListView1_DblClick();
    ASSERT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
    form->ListView2_DblClick();
    EXPECT_EQ(other.SubItems(1), QStringLiteral("该文件不存在"));
    EXPECT_EQ(played.SubItems(1), QString());
    EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
    EXPECT_EQ(form->PlayIndex, 1);
}

TEST_F(PlaybackTest, ForcedEnginesTestExistenceTheirOwnWay)
{
    // A host and path without a scheme: Windows Media plays it, RealPlayer calls it missing.
    ListItem row = addRow(form->ListView1, QStringLiteral("127.0.0.1/a.wmv"));
    row.setSelected(true);
    form->PlayItemWithReal(form->ListView1);
    EXPECT_EQ(row.SubItems(1), QStringLiteral("该文件不存在"));
    EXPECT_TRUE(loadedPlayers().isEmpty());
    row.setSubItems(1, QString());
    form->StopFlag = true;
    form->PlayItemWithWindowsMedia(form->ListView1);
    EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
    EXPECT_EQ(row.SubItems(1), QString());
    EXPECT_EQ(form->PlayIndex, 1);
    EXPECT_EQ(form->PlayingKey, QStringLiteral("127.0.0.1/a.wmv"));
    EXPECT_TRUE(form->StopFlag);   // forced engines leave it alone
}

TEST_F(PlaybackTest, DoubleClickWithoutSelectionOnlyClearsStopFlag)
{
    addRow(form->ListView1, clip("clip.wmv"));
    form->StopFlag = true;
    form->ListView1_DblClick();
    EXPECT_FALSE(form->StopFlag);
    EXPECT_TRUE(loadedPlayers().isEmpty());
    EXPECT_EQ(form->PlayIndex, 0);
}

TEST_F(PlaybackTest, KeyReachesTheEngineExactlyAsStored)
{
    const QString key = dir.filePath(QStringLiteral("MiXeD Case.WMV"));
    QFile::copy(clip("clip.wmv"), key);
    addRow(form->ListView1, key).setSelected(true);
    form->ListView1_DblClick();
    ASSERT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
    auto *wmp = qobject_cast<Form_WMP *>(PlayerWindows::first());
    ASSERT_TRUE(wmp);
    EXPECT_EQ(wmp->WindowsMediaPlayer1.URL(), key);
    EXPECT_EQ(wmp->windowTitle(), key);
}
