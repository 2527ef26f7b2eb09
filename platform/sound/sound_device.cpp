/*
 * Probes an audio device in the requested format and makes outputs that start from that format.
 * Init stores the settings only once the probe has opened; CreateSoundOut then passes them on with
 * a share of the SDL reference.
 */
#include "platform/sound/sound_device.h"

#include "platform/lazy/lazy_library.h"
#include "platform/sound/sound_out.h"

#include <SDL.h>

std::shared_ptr<SdlAudioSubsystem> SdlAudioSubsystem::Acquire()
{
    // SDL and FFmpeg are opened with the first device, not by the loader at start-up.
    QString error;
    if (!LazyLibraries::load(LazyLibraries::Engine::Sound, &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    // SDL counts initialisations, so this object's destructor must balance exactly one successful
    // call. The private constructor rules out std::make_shared.
    return std::shared_ptr<SdlAudioSubsystem>(new SdlAudioSubsystem);
}

SdlAudioSubsystem::~SdlAudioSubsystem()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundDevice::Init(int sampleRate, int channels, int bitsPerSample, const QString &deviceName)
{
    // Dropped first, so a failed Init leaves CreateSoundOut returning nullptr even after an
    // earlier success.
    m_audio.reset();
    if (sampleRate <= 0 || channels < 1 || channels > 8 || bitsPerSample != 16)
        return false;
    // Kept local until the probe succeeds; an early return releases it.
    std::shared_ptr<SdlAudioSubsystem> audio = SdlAudioSubsystem::Acquire();
    if (!audio)
        return false;
    const QByteArray name = deviceName.toUtf8();
    SDL_AudioSpec want {};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    // No callback: a probe that never plays.
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(name.isEmpty() ? nullptr : name.constData(), 0, &want, nullptr, 0);
    if (probe == 0)
        return false;
    SDL_CloseAudioDevice(probe);
    m_audio = std::move(audio);
    m_deviceName = name;
    m_sampleRate = sampleRate;
    m_channels = channels;
    return true;
}

std::shared_ptr<ISoundOut> SoundDevice::CreateSoundOut()
{
    if (!m_audio)
        return nullptr;
    return std::make_shared<SoundOut>(m_audio, m_deviceName, m_sampleRate, m_channels);
}
