/*
 * Drives the player windows through the main form as a user would: select a row, double-click it,
 * then wait for the window to open, report and unload. Results are read from what the main form
 * shows, such as the tag of Image1, the progress slider, the status bar and the list row, and from
 * the recorded message boxes. Playback runs on events, so most outcomes are awaited with waitFor,
 * while timer handlers are called by hand to make their effect immediate. Tests that change global
 * state, such as the full screen choice, have to put it back themselves.
 */
#include "tests/playback/playback_test_support.h"

#include "playback/form_dvd.h"
#include "playback/form_qt.h"
#include "playback/form_real.h"
#include "playback/form_wmp.h"
#include "tests/playback/failure_checks.h"

#include "core/module1_globals.h"
#include "platform/controls/status_bar.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/settings/settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>

namespace {

// The play state as the main form holds it: the player windows report into this tag, so it can be
// read after a window is gone.
bool playing(MainForm &f) { return f.Image1->Tag == QLatin1String("Playing"); }

// In time, as a user hears it: played untimed, a short clip can end before the window has
// read its length or its position.
class TimedPlaybackTest : public PlaybackTest {
protected:
    bool untimed() const override { return false; }
};

} // namespace

TEST_F(TimedPlaybackTest, WindowsMediaPlaysReportsAndUnloadsAtTheEnd)
{
    addRow(form->ListView1, clip("clip.wmv")).setSelected(true);
    QStringList tags;
    form->ListView1_DblClick();
    // The window is deleted during the wait below; a QPointer turns null then and does not dangle.
    QPointer<Form_WMP> w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());   // hidden until the media is open
    // Queued, so the tag is read after the signal's direct receivers have run, and the window has
    // had its turn to update it.
    QObject::connect(&w->WindowsMediaPlayer1, &WindowsMediaPlayer::playStateChange, form.get(),
            [&](int) { tags << form->Image1->Tag; }, Qt::QueuedConnection);
    bool sawOpen = false;
    // Connected directly, so visibility is sampled at the moment of opening; by the time waitFor
    // returns the window is already unloaded.
    QObject::connect(&w->WindowsMediaPlayer1, &WindowsMediaPlayer::openStateChange, form.get(), [&](int s) {
        if (s == WindowsMediaPlayer::wmposMediaOpen)
            sawOpen = w->isVisible();
    });
    ASSERT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_WMP")); }));
    EXPECT_TRUE(sawOpen);   // a picture: shown at media open
    EXPECT_TRUE(tags.contains(QStringLiteral("Playing")));
    EXPECT_FALSE(playing(*form));
    // The slider keeps its range after the unload, which shows that the window passed on the
    // clip's length while it played.
    EXPECT_GT(form->ucSliderProgress->Max(), 0);
}

// Relies on the hide menu item that SetUp ticks. The flag gathers visibility over every open state
// change, so a window shown only briefly between two states can still be noticed.
TEST_F(PlaybackTest, AudioOnlyWindowsMediaStaysHiddenWhenSoSet)
{
    addRow(form->ListView1, clip("sine.wma")).setSelected(true);
    form->ListView1_DblClick();
    QPointer<Form_WMP> w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
    ASSERT_TRUE(w);
    bool everShown = false;
    QObject::connect(&w->WindowsMediaPlayer1, &WindowsMediaPlayer::openStateChange, form.get(),
            [&](int) { everShown = everShown || w->isVisible(); });
    ASSERT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_WMP")); }));
    EXPECT_FALSE(everShown);
}

TEST_F(PlaybackTest, BrokenFileUnloadsTheWindowsMediaWindow)
{
    // The copy gets a wmv name because the extension chooses the player window; the content stays
    // the broken mp4.
    const QString broken = dir.filePath(QStringLiteral("broken.wmv"));
    ASSERT_TRUE(QFile::copy(clip("broken.mp4"), broken));
    addRow(form->ListView1, broken).setSelected(true);
    form->ListView1_DblClick();
    ASSERT_TRUE(Forms::IsLoaded(QStringLiteral("Form_WMP")));
    EXPECT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_WMP")); }));
    EXPECT_FALSE(playing(*form));
}

TEST_F(PlaybackTest, RefusedSchemeNeverReachesTheEngineAndTheWindowUnloads)
{
    // The address ends in .wmv, so the type list sends it to the Windows Media window although its
    // scheme is refused.
    addRow(form->ListView1, QStringLiteral("lavfi://sine.wmv")).setSelected(true);
    form->ListView1_DblClick();
    auto *w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
    ASSERT_TRUE(w);
    // The spies are attached only after the double-click has returned, so the count of 1 also
    // requires that the refusal comes later, from the event loop. A spy keeps its records when its
    // sender is deleted, so both can be read after the unload.
    QSignalSpy refused(w->WindowsMediaPlayer1.media(), &MediaControl::sourceRefused);
    QSignalSpy opened(w->WindowsMediaPlayer1.media(), &MediaControl::mediaOpened);
    EXPECT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_WMP")); }));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(TimedPlaybackTest, RealPlayerReportsStateAndPositionThenUnloads)
{
    addRow(form->ListView1, clip("clip.rm")).setSelected(true);
    form->ListView1_DblClick();
    auto *w = Forms::Find<Form_Real>(QStringLiteral("Form_Real"));
    ASSERT_TRUE(w && w->RealAudio1);
    QSignalSpy states(w->RealAudio1, &RealPlayerControl::stateChange);
    QSignalSpy positions(w->RealAudio1, &RealPlayerControl::positionChange);
    // Sampled at each state change, because the tag is already back to idle when the wait ends.
    bool wasPlaying = false;
    QObject::connect(w->RealAudio1, &RealPlayerControl::stateChange, form.get(),
            [&](int) { wasPlaying = wasPlaying || playing(*form); });
    ASSERT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_Real")); }));
    EXPECT_GE(states.count(), 2);
    EXPECT_GE(positions.count(), 1);
    EXPECT_TRUE(wasPlaying);
    EXPECT_GT(form->ucSliderProgress->Max(), 1000);   // milliseconds
    EXPECT_FALSE(playing(*form));
}

TEST_F(PlaybackTest, PnmAddressIsReportedAndTheRealWindowUnloads)
{
    const QString key = QStringLiteral("pnm://127.0.0.1/a.ra");
    // The row handle is kept because the failure text is read from its second column after the
    // window has gone.
    ListItem row = addRow(form->ListView1, key);
    row.setSelected(true);
    form->ListView1_DblClick();
    EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_Real")});
    EXPECT_TRUE(TestEnv::waitFor([&] { return loadedPlayers().isEmpty(); }));
    // The list speaks the program's language; the engine's English goes to the log.
    EXPECT_EQ(row.SubItems(1), QStringLiteral("无法播放"));
}

TEST_F(PlaybackTest, RealWindowWithoutControlUnloadsAndAutoAdvanceGoesOn)
{
    // The factory is a static shared by all tests. It is put back right after the double-click,
    // before any check, so that no failing check can leave the null factory behind.
    const auto original = Form_Real::createControl;
    Form_Real::createControl = [](QObject *) -> RealPlayerControl * { return nullptr; };
    addRow(form->ListView1, clip("clip.rm")).setSelected(true);
    addRow(form->ListView1, madeFile(QStringLiteral("next.vob")));
    // With mode 3 the failed first row must not end the run: the timer call at the end moves
    // PlayIndex from 1 to 2.
    setMode(3);
    form->ListView1_DblClick();
    Form_Real::createControl = original;
    EXPECT_TRUE(loadedPlayers().isEmpty());
    // Told as every engine's failure: the row, the file and why, and the box.
    EXPECT_TRUE(TestEnv::waitFor([&] { return !MsgBoxTestHook::Records().isEmpty(); }));
    FailureChecks::expectToldAsFailure(*form, 1, QStringLiteral("clip.rm"), true, QStringLiteral("无法创建RealPlayer播放控件"));
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
}

// Unlike the Windows Media and RealPlayer windows, this one survives the end of its clip and goes
// only when its own menu closes it.
TEST_F(PlaybackTest, QuickTimeStaysLoadedAtTheEnd)
{
    addRow(form->ListView1, clip("clip.mov")).setSelected(true);
    form->ListView1_DblClick();
    auto *w = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(playing(*form));   // reported at load, before any rate event
    EXPECT_TRUE(TestEnv::waitFor([&] { return w->isVisible(); }));   // a picture: shown once open
    // Position and state can settle at different moments, so the wait needs all of it together:
    // movie open, length known, position at the end and the window's own state back to 0.
    ASSERT_TRUE(TestEnv::waitFor([&] {
        QuickTimeMovie *m = w->QTControl1.Movie();
        return m && w->QTControl1.isMovieOpen() && m->Duration() > 0 && m->Time() >= m->Duration() && w->播放状态 == 0;
    }));
    // The window's timer handler copies the length to the slider; the main form's handler after it
    // must leave the finished window loaded.
    w->Timer1_Timer();
    EXPECT_EQ(form->ucSliderProgress->Max(), w->QTControl1.Movie()->Duration());
    form->Timer1_Timer();
    EXPECT_TRUE(Forms::IsLoaded(QStringLiteral("Form_QT")));
    EXPECT_FALSE(playing(*form));
    w->menu关闭窗口->trigger();
    EXPECT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_QT")); }));
}

TEST_F(PlaybackTest, QuickTimeThatCannotOpenUnloadsWithAMessage)
{
    const QString broken = dir.filePath(QStringLiteral("broken.mov"));
    ASSERT_TRUE(QFile::copy(clip("broken.mp4"), broken));
    // Calls the player directly without a list row, so the failure has to be told in a box.
    form->PlayQT(broken);
    EXPECT_TRUE(TestEnv::waitFor(
        [&] { return !Forms::IsLoaded(QStringLiteral("Form_QT")) && !MsgBoxTestHook::Records().isEmpty(); }));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    // The message, then the file and why.
    EXPECT_TRUE(MsgBoxTestHook::Records().first().prompt.startsWith(QStringLiteral("QuickTime无法打开播放该文件！ broken.mov：")))
        << MsgBoxTestHook::Records().first().prompt.toStdString();
    // The buttons value combines several flags, so only the critical bits are compared.
    EXPECT_EQ(MsgBoxTestHook::Records().first().buttons & Vb::vbCritical, Vb::vbCritical);
}

// Two broken files in a row show that a failure during auto-advance neither opens a box nor stops
// the run, while the same failure after a double-click does open one.
TEST_F(PlaybackTest, QuickTimeFailuresDuringAutoAdvanceGoToTheStatusBar)
{
    for (const char *name : {"a.mov", "b.mov"}) {
        const QString broken = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(clip("broken.mp4"), broken));
        addRow(form->ListView1, broken);
    }
    setMode(3);
    form->StopFlag = false;
    // Zero stands before the first row: the first timer call moves PlayIndex to 1 (a.mov), the
    // second to 2 (b.mov).
    form->PlayIndex = 0;
    for (int expected = 1; expected <= 2; ++expected) {
        form->Timer1_Timer();
        EXPECT_EQ(form->PlayIndex, expected);
        EXPECT_TRUE(TestEnv::waitFor([&] { return !Forms::IsLoaded(QStringLiteral("Form_QT")); }));
        EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
        EXPECT_TRUE(form->StatusBar1->Panels().Item(2)->Text().startsWith(QStringLiteral("QuickTime无法打开播放该文件！")))
            << form->StatusBar1->Panels().Item(2)->Text().toStdString();
        // StopFlag has to stay false, or the next round of the loop would start from a stopped
        // list.
        EXPECT_FALSE(form->StopFlag);
    }
    // A play started by hand still gets its box.
    form->ListView1->ListItems().Item(1).setSelected(true);
    form->ListView1_DblClick();
    EXPECT_TRUE(TestEnv::waitFor(
        [&] { return !Forms::IsLoaded(QStringLiteral("Form_QT")) && !MsgBoxTestHook::Records().isEmpty(); }));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_TRUE(MsgBoxTestHook::Records().first().prompt.startsWith(QStringLiteral("QuickTime无法打开播放该文件！ a.mov：")))
        << MsgBoxTestHook::Records().first().prompt.toStdString();
}

TEST_F(PlaybackTest, WindowsMediaPictureGoesFullScreenByDoubleClickOrMenu)
{
    Form_WMP *w = Form_WMP::load();
    w->show();
    auto *video = w->findChild<MpvVideoWidget *>();
    ASSERT_TRUE(video);
    // The events go straight to the video widget through sendEvent, which returns only after they
    // are handled, so the checks can follow without a wait.
    auto mouse = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(5, 5), video->mapToGlobal(QPointF(5, 5)), button, button, Qt::NoModifier);
        QApplication::sendEvent(video, &e);
    };
    auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(video, &e);
    };
    // The choice is a global that outlives the test, so it is saved here and restored at the end.
    // The double-click and Escape must leave it as it was; the two menu items must change it.
    const bool wanted = Module1::FullScreenWanted;
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_TRUE(w->WindowsMediaPlayer1.fullScreen());
    EXPECT_TRUE(video->isFullScreen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(w->WindowsMediaPlayer1.fullScreen());
    EXPECT_FALSE(video->isFullScreen());
    EXPECT_EQ(Module1::FullScreenWanted, wanted);  // the control's own switch leaves the choice alone

    // The right button opens the window's menu; its items switch and remember the choice.
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(w->menuWMP菜单->isVisible());
    w->menuWMP菜单->hide();
    w->wmp全屏窗口播放->trigger();
    EXPECT_TRUE(w->WindowsMediaPlayer1.fullScreen());
    EXPECT_TRUE(Module1::FullScreenWanted);
    w->wmp正常窗口播放->trigger();
    EXPECT_FALSE(w->WindowsMediaPlayer1.fullScreen());
    EXPECT_FALSE(Module1::FullScreenWanted);
    Module1::FullScreenWanted = wanted;
}

TEST_F(PlaybackTest, DvdFolderPlaysAndStepsChapters)
{
    const QString folder = TestEnv::fixturesDir() + QStringLiteral("/dvd/VIDEO_TS/");
    if (!QFileInfo::exists(folder + QStringLiteral("VIDEO_TS.IFO")))
        GTEST_SKIP() << "no dvd fixture";
    Form_DVD *w = Form_DVD::播放DVD(folder);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->MSWebDVD1.PlayState() == DvdControl::dvdState_Running; }));
    // Run by hand, since this handler carries the disc's play state to the main form. The same
    // call after the pause must clear the tag.
    w->Timer1_Timer();
    EXPECT_TRUE(playing(*form));
    QSignalSpy chapters(w->MSWebDVD1.media(), &MediaControl::chapterChanged);
    w->DVD下一段->trigger();
    EXPECT_TRUE(TestEnv::waitFor([&] { return w->MSWebDVD1.media()->chapter() >= 1; }));
    w->dvd暂停->trigger();
    EXPECT_TRUE(TestEnv::waitFor([&] { return w->MSWebDVD1.PlayState() == DvdControl::dvdState_Paused; }));
    w->Timer1_Timer();
    EXPECT_FALSE(playing(*form));
    // Stopping everything unloads the window within the call, so the check needs no wait.
    form->menu停止播放所有文件_Click();
    EXPECT_TRUE(loadedPlayers().isEmpty());
}

TEST_F(PlaybackTest, DvdPathThatCannotPlayShowsTheDiscMessageAndLeavesNoWindow)
{
    // The folder does not exist. The null result comes back at once, while the message box may
    // follow later and is therefore awaited.
    Form_DVD *w = Form_DVD::播放DVD(dir.filePath(QStringLiteral("nodisc/")));
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(TestEnv::waitFor([&] { return !MsgBoxTestHook::Records().isEmpty(); }));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_TRUE(MsgBoxTestHook::Records().first().prompt.endsWith(QStringLiteral("请确认DVD光盘有没有放入光驱！")));
    EXPECT_TRUE(loadedPlayers().isEmpty());
}

TEST_F(PlaybackTest, RightClickOnThePictureOpensTheWindowMenuLeftPressPassesOn)
{
    Form_Real *w = Form_Real::load();
    ASSERT_TRUE(w);
    w->resize(320, 240);
    w->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    long result = 0;
    // The hook's signal is emitted by hand, so no real mouse input is needed. Message 516 must
    // open the menu before emit returns; message 515 must leave it closed.
    emit w->Msghook1.message(516, 2, 0, &result);
    EXPECT_TRUE(w->menuReal菜单->isVisible());
    w->menuReal菜单->hide();
    emit w->Msghook1.message(515, 1, 0, &result);
    EXPECT_FALSE(w->menuReal菜单->isVisible());
}

TEST_F(PlaybackTest, HideSettingHidesAndShowsTheFirstPlayerWindow)
{
    Form_WMP *w = Form_WMP::load();
    w->show();
    // Undoes the tick from SetUp. setChecked does not emit triggered, whereas trigger() flips the
    // tick and emits it, so the first trigger ticks the item and the second clears it. Each time
    // the window and the saved text, True or False, must follow.
    form->menu隐藏不含图像的播放窗口->setChecked(false);
    form->menu隐藏不含图像的播放窗口->trigger();   // ticks it
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("menu隐藏不含图像的播放窗口")),
              QStringLiteral("True"));
    form->menu隐藏不含图像的播放窗口->trigger();   // clears it
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("menu隐藏不含图像的播放窗口")),
              QStringLiteral("False"));
}

TEST_F(PlaybackTest, UnloadedWindowReportsIdleAndStopsTalking)
{
    Form_WMP *w = Form_WMP::load();
    PlayerWindows::reportPlaying();
    ASSERT_TRUE(playing(*form));
    // Reporting idle and leaving the registry happen at once, but the object is deleted later.
    // With no event loop run in between, w is still valid for the late signal emitted below.
    PlayerWindows::unload(w);   // the window itself goes later
    EXPECT_FALSE(playing(*form));
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("Form_WMP")));
    // A late event of the control changes nothing in the main window.
    emit w->WindowsMediaPlayer1.playStateChange(WindowsMediaPlayer::wmppsPlaying);
    EXPECT_FALSE(playing(*form));
}

TEST_F(PlaybackTest, FullScreenChoiceCarriesOverToTheNextVideo)
{
    // Set before the play starts, because the window must already be in full screen when the media
    // reports open. Reset at the end, as later tests share this global.
    Module1::FullScreenWanted = true;
    addRow(form->ListView1, clip("clip.wmv")).setSelected(true);
    form->ListView1_DblClick();
    auto *w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
    ASSERT_TRUE(w);
    bool fullAtOpen = false;
    QObject::connect(&w->WindowsMediaPlayer1, &WindowsMediaPlayer::openStateChange, form.get(), [&](int s) {
        if (s == WindowsMediaPlayer::wmposMediaOpen)
            fullAtOpen = w->WindowsMediaPlayer1.fullScreen();
    });
    EXPECT_TRUE(TestEnv::waitFor([&] { return fullAtOpen; }));
    Module1::FullScreenWanted = false;
}

TEST_F(PlaybackTest, DvdMenuCommandsNeedTheirState)
{
    Form_DVD *w = Form_DVD::播放DVD(QStringLiteral("nopath"));   // no separator: nothing plays, no message
    ASSERT_TRUE(w);
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
    EXPECT_TRUE(w->isVisible());
    QSignalSpy errors(&w->MSWebDVD1, &DvdControl::errorOccurred);
    // With nothing playing, these commands must be ignored: none may start the disc or raise an
    // error from the control.
    for (QAction *a : {w->dvd暂停, w->dvd继续播放, w->DVD停止, w->DVD快进, w->DVD下一段})
        a->trigger();
    EXPECT_NE(w->MSWebDVD1.PlayState(), DvdControl::dvdState_Running);
    EXPECT_EQ(errors.count(), 0);
    w->menu全屏播放->trigger();
    EXPECT_TRUE(Module1::FullScreenWanted);
    w->menu正常窗口播放->trigger();
    EXPECT_FALSE(Module1::FullScreenWanted);
}

TEST_F(PlaybackTest, QuickTimeWindowWithSizingZeroSnapsToTheMovie)
{
    form->PlayQT(clip("clip.mov"));
    auto *w = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
    ASSERT_TRUE(w);
    // The picture size is known only once the movie has been opened, and the last check compares
    // the window with it.
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->QTControl1.media()->pictureSize().width() > 0; }));
    w->resize(400, 300);
    EXPECT_EQ(w->size(), QSize(400, 300));   // Sizing 2: the picture follows the window
    w->QTControl1.setSizing(0);
    // Qt sends no resize event when the size stays the same. Going to 400 by 300 and then to 401
    // by 300 ensures a real change, so the window's resize handling runs with sizing 0 and snaps
    // to the picture.
    w->resize(400, 300);
    w->resize(401, 300);
    EXPECT_EQ(w->size(), w->QTControl1.media()->pictureSize());
}
