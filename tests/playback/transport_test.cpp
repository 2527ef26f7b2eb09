/*
 * Drives the main form's transport handlers directly and checks the pictures, tags, flags and
 * player positions they leave behind. The picture tests compare a button with a numbered entry of
 * an image list, so they rest on the key order that the first test pins down. Image1's Tag carries
 * the playing state between the handlers: it picks the picture set and decides what a click does.
 * The last test loads two real players and follows one slider drag from press to release, with
 * progress reports held off in between.
 */
#include "tests/playback/playback_test_support.h"

#include "platform/controls/image_list.h"
#include "playback/form_real.h"
#include "playback/form_wmp.h"

#include <QAction>

namespace {

QImage image(ImageList *list, int index) { return list->ListImages().Item(index).toImage(); }

} // namespace

TEST_F(PlaybackTest, ImageListsHoldEveryButtonState)
{
    const struct {
        ImageList *list;
        QStringList keys;
    } lists[] = {
        {form->ImageListPlay, {"Button_Play_Normal", "Button_Play_Over", "Button_Play_Press", "Button_Pause_Normal",
                               "Button_Pause_Over", "Button_Pause_Press"}},
        {form->ImageListStop, {"Button_Stop_Normal", "Button_Stop_Over", "Button_Stop_Press"}},
        {form->ImageListNext, {"Button_Next_Normal", "Button_Next_Over", "Button_Next_Press", "Button_Prev_Normal",
                               "Button_Prev_Over", "Button_Prev_Press"}},
        {form->ImageListMute, {"Button_Mute_Normal", "Button_Mute_Over", "Button_Mute_Press", "Button_NonMute_Normal",
                               "Button_NonMute_Over", "Button_NonMute_Press"}},
    };
    // The numbers used by the other tests come from this order: in ImageListNext, for example, 5
    // is Button_Prev_Over and 2 is Button_Next_Over. List indexes start at 1 and keys at 0, hence
    // the i - 1.
    for (const auto &l : lists) {
        ASSERT_TRUE(l.list);
        ASSERT_EQ(l.list->ListImages().Count(), l.keys.size());
        for (int i = 1; i <= l.keys.size(); ++i) {
            EXPECT_EQ(l.list->ListImages().Key(i), l.keys[i - 1]);
            // Comparing with the earlier entries covers each pair once: picture 3 is held against
            // 1 and 2. One picture stored under two keys would pass the key check but fail here.
            for (int j = 1; j < i; ++j)
                EXPECT_NE(image(l.list, i), image(l.list, j)) << l.keys[i - 1].toStdString();
        }
    }
}

TEST_F(PlaybackTest, ButtonsShowOverAndPressPictures)
{
    form->transportMouseMove(form->Image3);
    EXPECT_EQ(form->Image3->Picture().toImage(), image(form->ImageListNext, 5));
    EXPECT_EQ(form->Image1->Picture().toImage(), image(form->ImageListPlay, 1));
    // Entering one button has to put the one just left back to normal, so Image3 drops from 5
    // (over) to 4 (normal).
    form->transportMouseMove(form->Image5);
    EXPECT_EQ(form->Image5->Picture().toImage(), image(form->ImageListStop, 2));
    EXPECT_EQ(form->Image3->Picture().toImage(), image(form->ImageListNext, 4));
    // The tag chooses the half of ImageListPlay: with "Playing" a press shows entry 6, the pressed
    // pause picture, and with an empty tag entry 3, the pressed play picture.
    form->Image1->Tag = QStringLiteral("Playing");
    form->transportMouseDown(form->Image1);
    EXPECT_EQ(form->Image1->Picture().toImage(), image(form->ImageListPlay, 6));
    form->Image1->Tag = QString();
    form->transportMouseDown(form->Image1);
    EXPECT_EQ(form->Image1->Picture().toImage(), image(form->ImageListPlay, 3));
    form->transportMouseMove(nullptr);   // over the strip
    EXPECT_EQ(form->Image5->Picture().toImage(), image(form->ImageListStop, 1));
}

TEST_F(PlaybackTest, PlayClickWithoutWindowClearsTagOrStarts)
{
    addRow(form->ListView1, madeFile(QStringLiteral("a.vob"))).setSelected(true);
    form->StopFlag = true;
    form->Image1->Tag = QStringLiteral("Playing");
    // With no player window loaded, a stale "Playing" tag uses up the first click: the tag is
    // cleared and StopFlag stays set. The second click finds the tag empty and starts the selected
    // row.
    form->Image1_Click();
    EXPECT_EQ(form->Image1->Tag, QString());
    EXPECT_TRUE(form->StopFlag);
    form->Image1_Click();
    EXPECT_FALSE(form->StopFlag);
    EXPECT_EQ(form->PlayIndex, 1);
}

namespace {

class Timed : public PlaybackTest {
protected:
    bool untimed() const override { return false; }
};

} // namespace

TEST_F(Timed, HeldSliderIsNotMovedAndReleaseSeeksEveryWindow)
{
    Form_WMP *wmp = Form_WMP::load();
    wmp->WindowsMediaPlayer1.setURL(clip("clip.wmv"));
    Form_Real *real = Form_Real::load();
    ASSERT_TRUE(real && real->RealAudio1);
    real->RealAudio1->Invoke(RealPlayerControl::kSource, DispatchKind::PropertyPut, {clip("clip.rm")});
    real->RealAudio1->Invoke(RealPlayerControl::kPlay);
    ASSERT_TRUE(TestEnv::waitFor([&] {
        return wmp->WindowsMediaPlayer1.playState() == WindowsMediaPlayer::wmppsPlaying
               && real->RealAudio1->GetPlayState() == RealPlayerControl::Playing;
    }));
    // Play/pause acts on the window loaded first.
    form->Image1->Tag = QStringLiteral("Playing");
    form->Image1_Click();
    EXPECT_TRUE(TestEnv::waitFor([&] { return wmp->WindowsMediaPlayer1.playState() == WindowsMediaPlayer::wmppsPaused; }));
    // The click is only expected to pause the first window, so the second is paused directly. With
    // both standing still, the positions checked below come from the seek.
    real->RealAudio1->Invoke(RealPlayerControl::kPause);
    ASSERT_TRUE(TestEnv::waitFor([&] { return real->RealAudio1->GetPlayState() == RealPlayerControl::Paused; }));

    form->ucSliderProgress_MouseDown();
    EXPECT_TRUE(form->音乐进度条按下());
    form->ucSliderProgress->setMax(2000);
    form->ucSliderProgress->setValue(1);
    // Position 0 differs from the slider's 1, so a report that got through the held state would
    // show as a changed value.
    wmp->reportProgress(0.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ucSliderProgress->Value(), 1);

    form->ucSliderProgress_MouseUp();
    EXPECT_FALSE(form->音乐进度条按下());
    // The slider value 1 means one second here, with room for an inexact seek. Scaling it for the
    // other player as well would put that one near 1000 ms, outside its limit of 100.
    EXPECT_TRUE(TestEnv::waitFor([&] {
        const auto p = wmp->WindowsMediaPlayer1.controls.currentPosition();
        return p && *p > 0.9 && *p < 1.2;
    }));
    // RealPlayer takes the same value in its own unit (milliseconds): 1 ms.
    EXPECT_TRUE(TestEnv::waitFor([&] { return real->RealAudio1->GetPosition() < 100; }));
}
