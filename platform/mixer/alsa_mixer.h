#pragma once

// MixerBackend over ALSA's simple mixer on a device ("default"). The speaker line is the first
// of the elements Master, Speaker, PCM with a playback volume; the microphone is Mic (else
// Capture) with a capture volume; the wave output is PCM when it has a playback volume.

#include "platform/mixer/mixer_backend.h"

#include <QByteArray>

struct _snd_mixer;
struct _snd_mixer_elem;

class AlsaMixer : public MixerBackend {
public:
    explicit AlsaMixer(QByteArray device = QByteArrayLiteral("default"));
    ~AlsaMixer() override;
    AlsaMixer(const AlsaMixer &) = delete;
    AlsaMixer &operator=(const AlsaMixer &) = delete;

    int open() override;
    bool hasSoundHardware() const override;
    std::optional<Range> range(Line line) override;
    std::optional<long> volume(Line line) override;
    bool setVolume(Line line, long value) override;
    std::optional<Levels> waveLevels() override;
    bool setWaveLevels(Levels levels) override;

private:
    void close();
    _snd_mixer_elem *element(Line line) const;
    QByteArray m_device;
    _snd_mixer *m_mixer = nullptr;
    _snd_mixer_elem *m_speaker = nullptr;
    _snd_mixer_elem *m_microphone = nullptr;
    _snd_mixer_elem *m_wave = nullptr;
};
