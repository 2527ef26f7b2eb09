// The main window's volume, mute and balance: vsVolume shows the speaker volume at half scale,
// Image6 mutes, Slider_VL and Slider_VR set the wave output's left and right levels.
#include "platform/controls/image_control.h"
#include "platform/controls/image_list.h"
#include "platform/runtime/numbers.h"
#include "playback/volume.h"
#include "shell/main_form.h"

#include <QEvent>
#include <QLabel>
#include <QSlider>

#include <cmath>
#include <functional>

namespace {

clsVolume *mixerOf(MainForm *m)
{
    return qobject_cast<clsVolume *>(m->VolumeMixer);
}

QString percentOf(int sliderValue)
{
    return QString::number(std::nearbyint(double(sliderValue) / 32767.0 * 100.0), 'f', 0);
}

// Calls back on every mouse move over the watched widget.
class MouseMoveWatch : public QObject {
public:
    MouseMoveWatch(QWidget *watched, std::function<void()> onMove) : QObject(watched), m_onMove(std::move(onMove))
    {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove)
            m_onMove();
        return false;
    }

private:
    std::function<void()> m_onMove;
};

void setSliderDesign(QSlider *s, int min, int max, int large, int small)
{
    s->setRange(min, max);
    s->setPageStep(large);
    s->setSingleStep(small);
}

} // namespace

void MainForm::connectVolumeHandlers()
{
    setSliderDesign(vsVolume, 0, 10, 5, 1);
    setSliderDesign(Slider_VL, 0, 60000, 500, 1);
    setSliderDesign(Slider_VR, 0, 60000, 500, 1);
    Slider_VL->setTickPosition(QSlider::NoTicks);
    Slider_VR->setTickPosition(QSlider::NoTicks);
    connect(vsVolume, &QSlider::valueChanged, this, [this] { vsVolume_Change(); });
    connect(vsVolume, &QSlider::actionTriggered, this, [this] { vsVolume_Scroll(); });
    connect(vsVolume, &QSlider::sliderMoved, this, [this] { vsVolume_Scroll(); });
    new MouseMoveWatch(vsVolume, [this] { vsVolume_MouseMove(); });
    connect(Slider_VL, &QSlider::actionTriggered, this, [this] { Slider_VL_Scroll(); });
    connect(Slider_VL, &QSlider::sliderMoved, this, [this] { Slider_VL_Scroll(); });
    connect(Slider_VR, &QSlider::actionTriggered, this, [this] { Slider_VR_Scroll(); });
    connect(Slider_VR, &QSlider::sliderMoved, this, [this] { Slider_VR_Scroll(); });
}

void MainForm::音量显示()
{
    delete VolumeMixer;
    auto *mixer = new clsVolume(this);
    VolumeMixer = mixer;
    mixer->meOpenMixer();
    if (mixer->prMixerErr() == 0 && mixer->prSpeakerMaxVolume() > 0) {
        vsVolume->setMaximum(mixer->prSpeakerMaxVolume() / 2);
        vsVolume->setMinimum(mixer->prSpeakerMinVolume());
        vsVolume->setSingleStep(1000);
        vsVolume->setPageStep(1000);
    }
    vsVolume->setValue(mixer->SpeakerVolume() / 2);
    int32_t l = 0, r = 0;
    GetLR(l, r);
    Slider_VL->setValue(l);
    Slider_VR->setValue(r);
}

// Scroll handlers read the slider's position: during a drag or a step it is the value the
// user is moving to, before valueChanged has run.
void MainForm::vsVolume_Scroll()
{
    clsVolume *mixer = mixerOf(this);
    if (!mixer)
        return;
    const int position = vsVolume->sliderPosition();
    mixer->setSpeakerVolume(position * 2);
    SavedSpeakerVolume = mixer->SpeakerVolume();
    Label10->setText(QStringLiteral("主音量：") + percentOf(position));
}

void MainForm::vsVolume_Change()
{
    Label10->setText(QStringLiteral("主音量：") + percentOf(vsVolume->value()));
    if (vsVolume->value() > 0) {
        // Moved up: no longer muted, and the saved volume is not restored.
        if (ImageListMute)
            Image6->setPicture(ImageListMute->ListImages().Item(1));
        Image6->Tag = QString();
    }
}

void MainForm::vsVolume_MouseMove()
{
    vsVolume->setToolTip(QStringLiteral("音量设置：") + percentOf(vsVolume->value()));
}

void MainForm::Image6_Click()
{
    clsVolume *mixer = mixerOf(this);
    if (!Image6->Tag.isEmpty()) {
        Image6->Tag = QString();
        if (mixer)
            mixer->setSpeakerVolume(int32_t(SavedSpeakerVolume));
        vsVolume->setValue(int(SavedSpeakerVolume / 2));
    } else {
        Image6->Tag = QStringLiteral("mute");
        if (mixer) {
            SavedSpeakerVolume = mixer->SpeakerVolume();
            mixer->setSpeakerVolume(0);
        }
        vsVolume->setValue(0);
    }
    if (ImageListMute)
        Image6->setPicture(ImageListMute->ListImages().Item(Image6->Tag.isEmpty() ? 1 : 4));
}

void MainForm::Slider_VL_Scroll()
{
    SetLR(Slider_VL->sliderPosition(), Slider_VR->sliderPosition());
}

void MainForm::Slider_VR_Scroll()
{
    SetLR(Slider_VL->sliderPosition(), Slider_VR->sliderPosition());
}

void MainForm::SetLR(int32_t l, int32_t R)
{
    WaveOut::setVolume((uint32_t(R) & 0xFFFFu) << 16 | (uint32_t(l) & 0xFFFFu));
}

void MainForm::GetLR(int32_t &l, int32_t &R)
{
    const uint32_t packed = WaveOut::volume();
    l = int32_t(packed & 0xFFFFu);
    R = int32_t(packed >> 16);
}

bool MainForm::SetAudioOnOff(bool AudioOff)
{
    // The command goes to a device alias that is never opened, so it always fails.
    Q_UNUSED(AudioOff);
    return false;
}
