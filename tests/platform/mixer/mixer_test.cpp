// Volume, mute and balance: the mixer's scale, clsVolume and the main window's sliders, over a
// fake card and over a real ALSA device (the test control plugin).
#include "platform/controls/image_control.h"
#include "platform/mixer/alsa_mixer.h"
#include "platform/runtime/msg_box.h"
#include "playback/volume.h"
#include "shell/first_show.h"
#include "shell/main_form.h"
#include "tests/platform/mixer/fake_mixer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTextStream>

namespace {

TEST(MixerScale, RawValuesMapOntoTheFullScale)
{
    // The scaled value is raw's share of the range times 65535, rounded to nearest: 50 of 0..100
    // gives 32767.5 and so 32768, 200 of 0..255 gives 51400. A raw value above the maximum is
    // clamped, and an empty range (5..5) gives 0 instead of a division by zero.
    struct Row {
        long raw, min, max, scaled;
    } rows[] = {
        {0, 0, 100, 0},         {100, 0, 100, 65535}, {50, 0, 100, 32768}, {-10, -10, 0, 0},
        {255, 0, 255, 65535},   {200, 0, 255, 51400}, {150, 0, 100, 65535}, {5, 5, 5, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(MixerBackends::toScale(r.raw, r.min, r.max), r.scaled) << r.raw << " in " << r.min << ".." << r.max;
    // The way back rounds too: 30000 * 255 / 65535 is 116.7, so 117, and 65534 still reaches 100
    // on a range of 0..100. Values outside 0..65535 end at the nearer bound.
    struct Back {
        long value, min, max, raw;
    } backs[] = {{0, 0, 100, 0}, {65535, 0, 100, 100}, {65534, 0, 100, 100}, {30000, 0, 255, 117}, {60000, 0, 255, 233},
                 {70000, 0, 100, 100}, {-1, 0, 100, 0}};
    for (const Back &b : backs)
        EXPECT_EQ(MixerBackends::fromScale(b.value, b.min, b.max), b.raw) << b.value << " onto " << b.min << ".." << b.max;
}

class VolumeTest : public ::testing::Test {
protected:
    // The hook's records are shared by the whole process, so they are emptied here for
    // mixerMessages() to count just this test's boxes.
    void SetUp() override { MsgBoxTestHook::Clear(); }
    void makeForm()
    {
        // On a second call the new form is built before the assignment destroys the old one, so
        // for a moment two forms exist.
        form = std::make_unique<MainForm>();
        form->音量显示();
    }
    // The user moving a slider to a position (a step action: Scroll, then Change).
    static void scrollTo(QSlider *s, int position)
    {
        s->setSliderPosition(position);
        // setSliderPosition does nothing when the slider already stands at that position. Raising
        // the action by hand makes the form react in that case too, for example on a scroll to
        // 32767 from 32767.
        s->triggerAction(QAbstractSlider::SliderMove);
    }
    int mixerMessages() const
    {
        int n = 0;
        for (const MsgBoxRecord &r : MsgBoxTestHook::Records())
            if (r.prompt == QLatin1String("Could not open the mixer.") && r.title == QLatin1String("Volume Control")
                && (r.buttons & Vb::vbCritical))
                ++n;
        return n;
    }
    std::unique_ptr<MainForm> form;
};

class FakeVolumeTest : public VolumeTest {
protected:
    // Built before the test body runs, so the factory is in place before any form exists. As a
    // member of the derived class it is destroyed before the base's form, whose backends then live
    // on with their own share of the card.
    FakeMixer fake;
};

TEST_F(FakeVolumeTest, SliderRunsAtHalfScaleAndShowsThePercentage)
{
    fake.card->speaker = 65535;
    makeForm();
    // Half of 65535, rounded down. The form doubles a slider position to get the volume and halves
    // the volume to get the position.
    EXPECT_EQ(form->vsVolume->maximum(), 32767);
    EXPECT_EQ(form->vsVolume->minimum(), 0);
    EXPECT_EQ(form->vsVolume->singleStep(), 1000);
    EXPECT_EQ(form->vsVolume->pageStep(), 1000);
    EXPECT_EQ(form->vsVolume->value(), 32767);
    EXPECT_EQ(form->Label10->text(), QStringLiteral("主音量：100"));
    // The slider already stands here, yet the scroll writes 32767 * 2 = 65534 over the card's
    // 65535.
    scrollTo(form->vsVolume, 32767);
    EXPECT_EQ(fake.card->speaker, 65534); // the largest volume the slider can write
    EXPECT_EQ(form->SavedSpeakerVolume, 65534);
    scrollTo(form->vsVolume, 16384);
    EXPECT_EQ(fake.card->speaker, 32768);
    EXPECT_EQ(form->Label10->text(), QStringLiteral("主音量：50"));
    EXPECT_EQ(mixerMessages(), 0);
}

TEST_F(FakeVolumeTest, PointingAtTheSliderShowsTheVolumeInItsTip)
{
    fake.card->speaker = 32768;
    makeForm();
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the tip can be checked on the next line
    // without an event loop or a visible window.
    QCoreApplication::sendEvent(form->vsVolume, &move);
    EXPECT_EQ(form->vsVolume->toolTip(), QStringLiteral("音量设置：50"));
}

TEST_F(FakeVolumeTest, MuteSavesAndUnmuteRestores)
{
    fake.card->speaker = 40000;
    makeForm();
    form->Image6_Click();
    EXPECT_EQ(form->Image6->Tag, QStringLiteral("mute"));
    EXPECT_EQ(fake.card->speaker, 0);
    EXPECT_EQ(form->vsVolume->value(), 0);
    // The volume from before the mute is kept at full scale, not as a slider position, so the
    // second click can bring back exactly 40000, shown as 20000.
    EXPECT_EQ(form->SavedSpeakerVolume, 40000);
    form->Image6_Click();
    EXPECT_EQ(form->Image6->Tag, QString());
    EXPECT_EQ(fake.card->speaker, 40000);
    EXPECT_EQ(form->vsVolume->value(), 20000);
}

TEST_F(FakeVolumeTest, DraggingWhileMutedDecidesWhatUnmuteRestores)
{
    struct Row {
        int dragTo;
        QString tagAfterDrag;
        // The volume after the second click. In the second row the drag has already ended the
        // mute, so that click mutes again and the 0 comes from there.
        long volumeAfterUnmute;
    } rows[] = {
        {0, QStringLiteral("mute"), 0},    // the drag stored 0 as the saved volume
        {5000, QString(), 0},              // moved above 0: no longer muted; a click mutes again
    };
    for (const Row &r : rows) {
        // The card outlives each row's form, so its volume is reset before the next form reads it.
        fake.card->speaker = 40000;
        makeForm();
        form->Image6_Click();
        scrollTo(form->vsVolume, r.dragTo);
        EXPECT_EQ(form->Image6->Tag, r.tagAfterDrag) << r.dragTo;
        EXPECT_EQ(fake.card->speaker, r.dragTo * 2) << r.dragTo;
        form->Image6_Click();
        EXPECT_EQ(fake.card->speaker, r.volumeAfterUnmute) << r.dragTo;
    }
}

TEST_F(FakeVolumeTest, BalanceSlidersWriteTheWaveLevels)
{
    fake.card->wave = MixerBackend::Levels{1000, 255};
    makeForm();
    // The balance sliders use the full 0..65535 scale, so 1000 shows as 1000 and is not halved as
    // on the volume slider.
    EXPECT_EQ(form->Slider_VL->value(), 1000);
    EXPECT_EQ(form->Slider_VR->value(), 255);
    form->Slider_VL->setValue(30000);
    scrollTo(form->Slider_VR, 60000);
    ASSERT_TRUE(fake.card->wave);
    EXPECT_EQ(fake.card->wave->left, 30000);
    EXPECT_EQ(fake.card->wave->right, 60000);
    int32_t l = 0, r = 0;
    // 0x12345 & 0xFFFF is 0x2345, while 65535 fills the low word exactly and passes unchanged.
    form->SetLR(0x12345, 65535); // only the low word of each counts
    form->GetLR(l, r);
    EXPECT_EQ(l, 0x2345);
    EXPECT_EQ(r, 65535);
}

TEST_F(FakeVolumeTest, AMixerThatFailsIsReportedTwiceAndLeavesTheDesignRange)
{
    fake.card->openResult = -2;
    makeForm();
    EXPECT_EQ(mixerMessages(), 2);
    // With no mixer to ask, the range is not replaced by 0..32767 and the slider keeps the maximum
    // it was built with.
    EXPECT_EQ(form->vsVolume->maximum(), 10);
    EXPECT_EQ(form->vsVolume->value(), 0);
    // Starting from 7 shows that GetLR sets both outputs to 0 on failure and does not leave them
    // untouched.
    int32_t l = 7, r = 7;
    form->GetLR(l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    form->Image6_Click(); // writes nothing, breaks nothing
    EXPECT_EQ(fake.card->speakerWrites, 0);
}

TEST_F(FakeVolumeTest, AMachineWithoutSoundCardsStartsWithoutMessages)
{
    fake.card->openResult = -2;
    // The open fails just as in the test above; the missing hardware alone is what silences the
    // messages.
    fake.card->hardware = false;
    makeForm();
    EXPECT_EQ(mixerMessages(), 0);
    EXPECT_EQ(form->vsVolume->value(), 0);
}

TEST_F(FakeVolumeTest, ARealStartOpensTheMixerOnlyAfterTheWindowPainted)
{
    // Opening the sound system's mixer maps its libraries: the window comes up first.
    fake.card->speaker = 65535;
    FirstShow::setDeferring(true);
    // The deferring switch is global. A destructor resets it even when a failed ASSERT leaves the
    // test early, so later tests are not affected.
    struct Restore {
        ~Restore() { FirstShow::setDeferring(false); }
    } restore;
    form = std::make_unique<MainForm>();
    form->show();
    // makeForm() would call 音量显示 directly and open the mixer at once; this test goes through
    // Form_Load, which puts that off.
    form->Form_Load();
    // No events have been processed since show(), so the window cannot have painted yet and the
    // mixer must still be untouched.
    EXPECT_EQ(fake.card->opens, 0);
    EXPECT_EQ(form->VolumeMixer, nullptr);
    // Once it answers, the slider shows its volume.
    ASSERT_TRUE(TestEnv::waitFor([&] { return fake.card->opens > 0; }, 30000));
    EXPECT_NE(form->VolumeMixer, nullptr);
    EXPECT_EQ(form->vsVolume->maximum(), 32767);
    EXPECT_EQ(form->vsVolume->value(), 32767);
    EXPECT_EQ(form->Label10->text(), QStringLiteral("主音量：100"));
    EXPECT_EQ(mixerMessages(), 0);
}

TEST_F(FakeVolumeTest, AFailedReadGivesMinusOne)
{
    fake.card->speakerReadFails = true;
    clsVolume v;
    // -1 lies outside the volume scale, so a caller can tell a failed read from silence; the form
    // shows it as slider position 0.
    EXPECT_EQ(v.SpeakerVolume(), -1);
    makeForm();
    EXPECT_EQ(form->vsVolume->value(), 0);
}

TEST_F(FakeVolumeTest, SpeakerVolumeClampsToTheBoundsReadAtCreation)
{
    // The range must be set before clsVolume is constructed, since later writes are clamped to the
    // bounds it read then: 60000 becomes 50000 and 0 becomes 100.
    fake.card->speakerRange = MixerBackend::Range{100, 50000};
    clsVolume v;
    v.setSpeakerVolume(60000);
    EXPECT_EQ(v.SpeakerVolume(), 50000);
    EXPECT_EQ(fake.card->speaker, 50000);
    v.setSpeakerVolume(0);
    EXPECT_EQ(v.SpeakerVolume(), 100);
    // prSpeakerVolume writes without clamping.
    v.meOpenMixer();
    EXPECT_EQ(v.prMixerErr(), 0);
    EXPECT_EQ(v.prSpeakerMinVolume(), 100);
    EXPECT_EQ(v.prSpeakerMaxVolume(), 50000);
    v.setPrSpeakerVolume(60000);
    EXPECT_EQ(fake.card->speaker, 60000);
}

// The real ALSA road: the program's mixer on "default", which the test's .asoundrc makes the
// test control plugin. Its state file holds Master left/right, Master switch l/r, PCM l/r.
class AlsaVolumeTest : public VolumeTest {
protected:
    // The configuration has to be written before a test makes its form, because that is when the
    // mixer opens "default".
    void SetUp() override
    {
        VolumeTest::SetUp();
        statePath = QDir(TestEnv::root()).filePath(QStringLiteral("card-state"));
        QFile rc(QDir(TestEnv::home()).filePath(QStringLiteral(".asoundrc")));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        // The first line ties the type name to the plugin's library, whose path is a string macro
        // joined in at compile time. The "!" replaces an existing "default" instead of merging
        // with it, and the null PCM keeps playback away from real hardware.
        QTextStream(&rc) << "ctl_type.quorbeltest { lib \"" QUORBEL_TEST_CTL_PLUGIN "\" }\n"
                         << "ctl.!default { type quorbeltest state \"" << statePath << "\" }\n"
                         << "pcm.!default { type null }\n";
    }
    // Call this before makeForm(): the plugin reads the file when the control opens and then works
    // from memory.
    void writeState(const QString &text)
    {
        QFile f(statePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
    }
    // Gives the six numbers in file order, so mid(0, 2) is the Master volume and mid(4, 2) the PCM
    // volume. simplified() drops the trailing newline, which would otherwise add a seventh entry;
    // a file that cannot be opened gives an empty list.
    QList<long> state() const
    {
        QFile f(statePath);
        QList<long> out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &v : f.readAll().simplified().split(' '))
                out.append(v.toLong());
        return out;
    }
    QString statePath;
};

TEST_F(AlsaVolumeTest, SlidersFollowTheDeviceAtLoad)
{
    writeState(QStringLiteral("50 50 1 1 200 100\n"));
    makeForm();
    EXPECT_EQ(mixerMessages(), 0);
    EXPECT_EQ(form->vsVolume->maximum(), 32767);
    // 50 of 0..100 scales to 32768, and half of that is 16384. PCM is not halved: 200 and 100 of
    // 0..255 give 51400 and 25700.
    EXPECT_EQ(form->vsVolume->value(), 16384);
    EXPECT_EQ(form->Slider_VL->value(), 51400);
    EXPECT_EQ(form->Slider_VR->value(), 25700);
}

TEST_F(AlsaVolumeTest, VolumeMuteAndBalanceMoveTheDeviceControls)
{
    writeState(QStringLiteral("50 50 1 1 200 100\n"));
    makeForm();
    // The card's range is 0..100; the percentage still reads 100 at the top of the slider.
    scrollTo(form->vsVolume, form->vsVolume->maximum());
    EXPECT_EQ(form->Label10->text(), QStringLiteral("主音量：100"));
    // The top position sends 65534, which rounds to 100 on the card's range, so the half-scale
    // slider still reaches the device's maximum.
    EXPECT_EQ(state().mid(0, 2), (QList<long>{100, 100}));
    form->Image6_Click();
    EXPECT_EQ(state().mid(0, 2), (QList<long>{0, 0}));
    form->Image6_Click();
    EXPECT_EQ(state().mid(0, 2), (QList<long>{100, 100}));
    form->Slider_VL->setValue(30000);
    scrollTo(form->Slider_VR, 60000);
    // On 0..255, 30000 becomes 116.7 and is stored as 117, and 60000 becomes 233.5 short of a half
    // (233.46) and is stored as 233.
    EXPECT_EQ(state().mid(4, 2), (QList<long>{117, 233}));
}

} // namespace
