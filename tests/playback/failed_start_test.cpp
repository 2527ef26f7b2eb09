// Entries that cannot start are told where the user looks (the row, the status bar, a box for
// a play started by hand) and auto-advance moves on; engine commands on files that have
// nothing to show in that engine leave no window behind.
#include "tests/playback/playback_test_support.h"

#include "platform/controls/status_bar.h"
#include "playback/form_dvd.h"
#include "playback/form_qt.h"
#include "tests/platform/sound/sound_test_util.h"
#include "tests/playback/no_sound_device.h"
#include "tests/support/http_fixture_server.h"

#include <QApplication>
#include <QPointer>

using SoundTest::ScopedEnv;

namespace {

QString statusText(MainForm &form)
{
    return form.StatusBar1->Panels().Item(2)->Text();
}

// The visible top-level windows other than the main window.
QStringList visibleWindows(QWidget *main)
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !w->inherits("QMenu"))
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names;
}

} // namespace

TEST_F(PlaybackTest, AnAddressThatAnswers404EndsItsEntryAndSaysWhy)
{
    HttpFixtureServer server;
    HttpScript gone;
    gone.status = 404;
    gone.reason = "Not Found";
    gone.body = "no such file";
    server.route(QStringLiteral("/gone.wma"), gone);
    server.route(QStringLiteral("/lost.wma"), gone);
    const QString keys[] = {server.url(QStringLiteral("/gone.wma")).toString(),
                            server.url(QStringLiteral("/lost.wma")).toString()};
    for (const QString &key : keys)
        addRow(form->ListView1, key);
    setMode(3);

    // Started by hand: the row, the status bar and a box.
    form->ListView1->ListItems().Item(1).setSelected(true);
    form->ListView1_DblClick();
    ASSERT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
    EXPECT_TRUE(TestEnv::waitFor([&] { return loadedPlayers().isEmpty() && !MsgBoxTestHook::Records().isEmpty(); }, 30000));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
    EXPECT_TRUE(statusText(*form).contains(QStringLiteral("gone.wma"))) << statusText(*form).toStdString();
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_TRUE(MsgBoxTestHook::Records().first().prompt.contains(QStringLiteral("gone.wma")));
    EXPECT_GE(server.requestCount(QStringLiteral("/gone.wma")), 1) << "the address was never asked for";

    // Started by auto-advance: the row and the status bar, no box; the list moves on.
    MsgBoxTestHook::Clear();
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
    EXPECT_TRUE(TestEnv::waitFor([&] { return loadedPlayers().isEmpty(); }, 30000));
    EXPECT_TRUE(TestEnv::waitFor([&] { return statusText(*form).contains(QStringLiteral("lost.wma")); }, 10000))
        << statusText(*form).toStdString();
    EXPECT_EQ(form->ListView1->ListItems().Item(2).SubItems(1), QStringLiteral("无法播放"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 1);
}

TEST_F(PlaybackTest, WithoutASoundDeviceASoundFileFailsAloudAndAVideoPlaysSilently)
{
    const NoSoundDevice noSound(dir);

    const QString soundAsMovie = dir.filePath(QStringLiteral("sound.mov"));
    ASSERT_TRUE(QFile::copy(clip("sine.mp3"), soundAsMovie));
    const struct {
        QString file;
        const char *window;
        bool fails;
    } rows[] = {
        {clip("sine.wma"), "Form_WMP", true},
        {soundAsMovie, "Form_QT", true},
        {clip("clip.wmv"), "Form_WMP", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file.toStdString());
        MsgBoxTestHook::Clear();
        form->ListView1->ListItems().Clear();
        form->StatusBar1->Panels().Item(2)->setText(QString());
        addRow(form->ListView1, r.file).setSelected(true);
        form->ListView1_DblClick();
        ASSERT_EQ(loadedPlayers(), QStringList{QString::fromLatin1(r.window)});
        if (!r.fails) {
            // A video plays on without its sound; the entry ends as any other.
            EXPECT_TRUE(TestEnv::waitFor([&] { return loadedPlayers().isEmpty(); }, 30000)) << "the entry never ended";
            EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QString());
            EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
            flushDeletes();
            continue;
        }
        EXPECT_TRUE(TestEnv::waitFor([&] { return loadedPlayers().isEmpty() && !MsgBoxTestHook::Records().isEmpty(); }, 30000))
            << "the entry stood without a word";
        EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
        const QString name = QFileInfo(r.file).fileName();
        EXPECT_TRUE(statusText(*form).contains(name)) << statusText(*form).toStdString();
        EXPECT_EQ(MsgBoxTestHook::Records().size(), 1);
        flushDeletes();
    }
}

TEST_F(PlaybackTest, AnApeEntryWithoutASoundOutputIsMarkedAndAutoAdvanceMovesOn)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    addRow(form->ListView1, clip("sine.ape"));
    addRow(form->ListView1, clip("sine.ogg"));
    setMode(3);
    // By hand: the box; by auto-advance: the status bar. Both rows say they did not play.
    form->ListView1->ListItems().Item(1).setSelected(true);
    form->ListView1_DblClick();
    EXPECT_TRUE(loadedPlayers().isEmpty());
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
    EXPECT_TRUE(TestEnv::waitFor([&] { return !MsgBoxTestHook::Records().isEmpty(); }));
    EXPECT_EQ(MsgBoxTestHook::Records().size(), 1);
    MsgBoxTestHook::Clear();
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
    EXPECT_TRUE(loadedPlayers().isEmpty());
    EXPECT_EQ(form->ListView1->ListItems().Item(2).SubItems(1), QStringLiteral("无法播放"));
    EXPECT_FALSE(statusText(*form).isEmpty());
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
}

TEST_F(PlaybackTest, EngineCommandsOnFilesWithNothingToShowLeaveNoWindowBehind)
{
    const QString sound = clip("sine.mp3");
    addRow(form->ListView1, sound).setSelected(true);

    // DVD on a sound file: the message, and no empty DVD window.
    form->PlayItemWithDvd();
    EXPECT_TRUE(TestEnv::waitFor([&] { return !MsgBoxTestHook::Records().isEmpty(); }));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_TRUE(MsgBoxTestHook::Records().first().prompt.endsWith(QStringLiteral("请确认DVD光盘有没有放入光驱！")));
    EXPECT_TRUE(loadedPlayers().isEmpty());
    flushDeletes();
    EXPECT_EQ(visibleWindows(form.get()), QStringList());

    // QuickTime on a sound file: it plays, hidden as a window without a picture, and goes at
    // the end of the sound so that auto-advance is not held up.
    MsgBoxTestHook::Clear();
    form->PlayItemWithQuickTime(form->ListView1);
    auto *qt = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
    ASSERT_TRUE(qt);
    QPointer<Form_QT> alive(qt);
    bool everShown = false;
    const bool opened = TestEnv::waitFor(
        [&] {
            everShown = everShown || (alive && alive->isVisible());
            return !alive || alive->QTControl1.isMovieOpen();
        },
        30000);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(TestEnv::waitFor(
        [&] {
            everShown = everShown || (alive && alive->isVisible());
            return loadedPlayers().isEmpty();
        },
        30000))
        << "the hidden window stayed after its sound ended";
    EXPECT_FALSE(everShown) << "a black window without a title bar was shown";
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
    flushDeletes();
    EXPECT_EQ(visibleWindows(form.get()), QStringList());
}
