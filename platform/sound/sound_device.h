#pragma once
// SoundDevice: the audio device over SDL2.
//
//   SoundDevice device;
//   if (!device.Init(44100, 2, 16, QString()))   // "" = the default device; false: no device
//       ...;                                       // (e.g. a machine without sound hardware)
//   std::shared_ptr<ISoundOut> out = device.CreateSoundOut();   // nullptr unless Init succeeded
//
// Init opens the device once with the format asked for and closes it again, so a machine
// without a working device answers false here rather than at the first Play. The SDL audio
// subsystem is kept initialised while a device or an output made by it lives, and is shut down
// after the last one goes, so a later Init reads SDL_AUDIODRIVER afresh.

#include "platform/sound/sound_interfaces.h"

#include <QByteArray>

#include <memory>

// One reference on SDL's audio subsystem.
class SdlAudioSubsystem {
public:
    // nullptr when SDL has no usable audio driver.
    static std::shared_ptr<SdlAudioSubsystem> Acquire();
    ~SdlAudioSubsystem();
    SdlAudioSubsystem(const SdlAudioSubsystem &) = delete;
    SdlAudioSubsystem &operator=(const SdlAudioSubsystem &) = delete;

private:
    SdlAudioSubsystem() = default;
};

class SoundDevice : public ISoundDevice {
public:
    std::shared_ptr<ISoundOut> CreateSoundOut() override;
    bool Init(int sampleRate, int channels, int bitsPerSample, const QString &deviceName) override;

    bool IsInitialised() const { return m_audio != nullptr; }

private:
    std::shared_ptr<SdlAudioSubsystem> m_audio;
    QByteArray m_deviceName; // empty: the default device
    int m_sampleRate = 0;
    int m_channels = 0;
};
