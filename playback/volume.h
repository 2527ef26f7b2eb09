#pragma once

// clsVolume: the sound card's speaker and microphone volume on the 0..65535 scale.
// Creating one opens the mixer and reads both volumes once; SpeakerVolume then gives the
// kept value (the mixer is not read again) and setting it clamps and writes.
//
//   clsVolume v;                 // "Could not open the mixer." when there is none
//   v.meOpenMixer();             // opens again, bounds into prSpeakerMinVolume/MaxVolume
//   v.setSpeakerVolume(40000);
//
// A machine without any sound card has nothing to control: no message then, every value 0
// and prMixerErr negative.

#include "platform/mixer/mixer_backend.h"

#include <QObject>

#include <cstdint>
#include <memory>

class clsVolume : public QObject {
    Q_OBJECT
public:
    explicit clsVolume(QObject *parent = nullptr);
    ~clsVolume() override;

    int32_t SpeakerVolume() const { return m_speakerVolume; }
    void setSpeakerVolume(int32_t value);
    void meOpenMixer();
    int32_t prMixerErr() const { return m_prMixerErr; }
    int32_t prSpeakerMinVolume() const { return m_prSpeakerMin; }
    int32_t prSpeakerMaxVolume() const { return m_prSpeakerMax; }
    int32_t prSpeakerVolume() const { return m_prSpeakerVolume; }
    void setPrSpeakerVolume(int32_t value);
    int32_t prMicMinVolume() const { return m_prMicMin; }
    int32_t prMicMaxVolume() const { return m_prMicMax; }
    int32_t prMicVolume() const { return m_prMicVolume; }
    void setPrMicVolume(int32_t value);

private:
    struct Control {
        bool valid = false;
        int32_t lMinimum = 0;
        int32_t lMaximum = 0;
    };
    void InitMixer();
    int openDevice();
    bool GetVolumeControl(MixerBackend::Line line, Control &control);
    int32_t GetVolumeControlValue(MixerBackend::Line line, const Control &control);
    bool SetVolumeControl(MixerBackend::Line line, const Control &control, int32_t value);

    std::unique_ptr<MixerBackend> m_mixer;
    Control m_speaker, m_microphone;
    int32_t m_speakerVolume = 0, m_speakerMin = 0, m_speakerMax = 0;
    int32_t m_micVolume = 0, m_micMin = 0, m_micMax = 0;
    int32_t m_prMixerErr = 0, m_prSpeakerMin = 0, m_prSpeakerMax = 0, m_prSpeakerVolume = 0;
    int32_t m_prMicMin = 0, m_prMicMax = 0, m_prMicVolume = 0;
};

// The wave output's two channel levels packed as one value: left in the low 16-bit word,
// right in the high word.
namespace WaveOut {
bool setVolume(uint32_t packed);
// A failed read gives 0.
uint32_t volume();
} // namespace WaveOut
