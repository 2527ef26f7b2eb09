/*
 * Reads and sets speaker and microphone volume through a mixer backend. Opening creates a backend,
 * after which the range of a line is fetched into a Control; later reads and writes of that line
 * are skipped unless its Control is valid. The constructor fills one set of bounds and values, and
 * meOpenMixer() fills the separate pr set. The WaveOut functions share none of this state and open
 * a backend of their own per call.
 */
#include "playback/volume.h"

#include "platform/runtime/msg_box.h"

namespace {

void reportNoMixer()
{
    MsgBox(QStringLiteral("Could not open the mixer."), Vb::vbCritical, QStringLiteral("Volume Control"));
}

} // namespace

clsVolume::clsVolume(QObject *parent) : QObject(parent)
{
    InitMixer();
}

clsVolume::~clsVolume() = default;

int clsVolume::openDevice()
{
    // Replaces and destroys the backend held so far, so the ranges have to be fetched again after
    // a successful open.
    m_mixer = MixerBackends::create();
    const int rc = m_mixer->open();
    // No sound card at all: nothing to control and nothing the user can mend; the sliders just
    // stay at 0. A card whose mixer fails to open is reported.
    if (rc != 0 && m_mixer->hasSoundHardware())
        reportNoMixer();
    return rc;
}

void clsVolume::InitMixer()
{
    // After a failed open the bounds and volumes keep their initial 0 and both Controls stay
    // invalid.
    if (openDevice() != 0)
        return;
    if (GetVolumeControl(MixerBackend::Line::Speaker, m_speaker)) {
        m_speakerMin = m_speaker.lMinimum;
        m_speakerMax = m_speaker.lMaximum;
    }
    if (GetVolumeControl(MixerBackend::Line::Microphone, m_microphone)) {
        m_micMin = m_microphone.lMinimum;
        m_micMax = m_microphone.lMaximum;
    }
    m_speakerVolume = GetVolumeControlValue(MixerBackend::Line::Speaker, m_speaker);
    m_micVolume = GetVolumeControlValue(MixerBackend::Line::Microphone, m_microphone);
}

bool clsVolume::GetVolumeControl(MixerBackend::Line line, Control &control)
{
    // Cleared first, so a line without a range is left invalid with bounds 0 to 0.
    control = Control{};
    const std::optional<MixerBackend::Range> r = m_mixer ? m_mixer->range(line) : std::nullopt;
    if (!r)
        return false;
    control = Control{true, int32_t(r->minimum), int32_t(r->maximum)};
    return true;
}

int32_t clsVolume::GetVolumeControlValue(MixerBackend::Line line, const Control &control)
{
    // -1 marks a volume that could not be read, as distinct from a real 0.
    if (!control.valid || !m_mixer)
        return -1;
    const std::optional<long> v = m_mixer->volume(line);
    return v ? int32_t(*v) : -1;
}

bool clsVolume::SetVolumeControl(MixerBackend::Line line, const Control &control, int32_t value)
{
    return control.valid && m_mixer && m_mixer->setVolume(line, value);
}

void clsVolume::setSpeakerVolume(int32_t value)
{
    // With bounds 0 to 65535 a request for 70000 becomes 65535. If no range was ever read the
    // bounds are 0 to 0, so the kept value becomes 0 and no write takes place.
    if (value > m_speakerMax)
        value = m_speakerMax;
    if (value < m_speakerMin)
        value = m_speakerMin;
    m_speakerVolume = value;
    SetVolumeControl(MixerBackend::Line::Speaker, m_speaker, value);
}

void clsVolume::meOpenMixer()
{
    // The result is kept for prMixerErr(), which the constructor's own open does not set.
    m_prMixerErr = openDevice();
    if (m_prMixerErr != 0)
        return;
    Control speaker, microphone;
    GetVolumeControl(MixerBackend::Line::Speaker, speaker);
    GetVolumeControl(MixerBackend::Line::Microphone, microphone);
    m_speaker = speaker;
    m_microphone = microphone;
    m_prSpeakerMin = speaker.lMinimum;
    m_prSpeakerMax = speaker.lMaximum;
    m_prMicMin = microphone.lMinimum;
    m_prMicMax = microphone.lMaximum;
}

void clsVolume::setPrSpeakerVolume(int32_t value)
{
    // Kept as given, without clamping and whether or not the write succeeds; SpeakerVolume() is
    // not changed by it.
    m_prSpeakerVolume = value;
    SetVolumeControl(MixerBackend::Line::Speaker, m_speaker, value);
}

void clsVolume::setPrMicVolume(int32_t value)
{
    m_prMicVolume = value;
    SetVolumeControl(MixerBackend::Line::Microphone, m_microphone, value);
}

namespace WaveOut {

bool setVolume(uint32_t packed)
{
    std::unique_ptr<MixerBackend> mixer = MixerBackends::create();
    if (mixer->open() != 0)
        return false;
    // 0x80004000 is split into left 0x4000 and right 0x8000.
    return mixer->setWaveLevels({int(packed & 0xFFFFu), int(packed >> 16)});
}

uint32_t volume()
{
    std::unique_ptr<MixerBackend> mixer = MixerBackends::create();
    if (mixer->open() != 0)
        return 0;
    const std::optional<MixerBackend::Levels> levels = mixer->waveLevels();
    if (!levels)
        return 0;
    // The masks keep each channel within its 16 bits, so a large left level cannot spill into the
    // right one. The cast comes before the shift so that the top bit is shifted as unsigned.
    return (uint32_t(levels->right & 0xFFFF) << 16) | uint32_t(levels->left & 0xFFFF);
}

} // namespace WaveOut
