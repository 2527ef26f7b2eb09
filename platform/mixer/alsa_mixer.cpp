/*
 * Reaches the sound card through an ALSA mixer handle and three element pointers that open() looks
 * up in it. Until open() succeeds the pointers are null, and reads then give nullopt and writes
 * false. Values cross between the card's raw steps and the common scale on each read and write,
 * and ALSA's separate capture and playback calls are chosen by the line.
 */
#include "platform/mixer/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <utility>

namespace {

// While the mixer opens, alsa-lib's own error prints (e.g. "Invalid CTL default" on a machine
// without sound) are kept quiet: the program reports the failure itself.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

// Looks only at index 0 of the name. An element without a volume in the wanted direction counts as
// missing, so open() moves on to its next candidate name. The mixer owns the result.
snd_mixer_elem_t *findElement(snd_mixer_t *mixer, const char *name, bool capture)
{
    snd_mixer_selem_id_t *id = nullptr;
    // The id lives on this function's stack: it needs no free and must not outlive the call.
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, name);
    snd_mixer_elem_t *e = snd_mixer_find_selem(mixer, id);
    if (!e)
        return nullptr;
    const bool has = capture ? snd_mixer_selem_has_capture_volume(e) : snd_mixer_selem_has_playback_volume(e);
    return has ? e : nullptr;
}

bool isCapture(MixerBackend::Line line)
{
    return line == MixerBackend::Line::Microphone;
}

std::optional<std::pair<long, long>> rawRange(snd_mixer_elem_t *e, bool capture)
{
    long lo = 0, hi = 0;
    const int rc = capture ? snd_mixer_selem_get_capture_volume_range(e, &lo, &hi)
                           : snd_mixer_selem_get_playback_volume_range(e, &lo, &hi);
    // An empty range counts as no volume control, which also keeps a zero span out of the scaling.
    if (rc < 0 || hi <= lo)
        return std::nullopt;
    return std::pair{lo, hi};
}

std::optional<long> readChannel(snd_mixer_elem_t *e, bool capture, snd_mixer_selem_channel_id_t channel)
{
    const auto r = rawRange(e, capture);
    if (!r)
        return std::nullopt;
    // A mono element has a single channel, so left and right read the same value.
    if (capture ? snd_mixer_selem_is_capture_mono(e) : snd_mixer_selem_is_playback_mono(e))
        channel = SND_MIXER_SCHN_MONO;
    long raw = 0;
    const int rc = capture ? snd_mixer_selem_get_capture_volume(e, channel, &raw)
                           : snd_mixer_selem_get_playback_volume(e, channel, &raw);
    if (rc < 0)
        return std::nullopt;
    return MixerBackends::toScale(raw, r->first, r->second);
}

} // namespace

AlsaMixer::AlsaMixer(QByteArray device) : m_device(std::move(device)) {}

AlsaMixer::~AlsaMixer()
{
    close();
}

void AlsaMixer::close()
{
    if (m_mixer)
        snd_mixer_close(m_mixer);
    m_mixer = nullptr;
    // The elements belong to the handle and die with it, so their pointers must be cleared
    // together with it.
    m_speaker = m_microphone = m_wave = nullptr;
}

int AlsaMixer::open()
{
    close();
    snd_mixer_t *mixer = nullptr;
    int rc = snd_mixer_open(&mixer, 0);
    if (rc < 0)
        return rc;
    // The handler is global to alsa-lib, so both ways out below put the default back.
    snd_lib_error_set_handler(&quietAlsa);
    // The order matters: elements exist only after attach, register and load. The first failing
    // step leaves its code in rc.
    if ((rc = snd_mixer_attach(mixer, m_device.constData())) < 0 || (rc = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0
        || (rc = snd_mixer_load(mixer)) < 0) {
        snd_lib_error_set_handler(nullptr);
        snd_mixer_close(mixer);
        return rc;
    }
    snd_lib_error_set_handler(nullptr);
    m_mixer = mixer;
    for (const char *name : {"Master", "Speaker", "PCM"})
        if (!m_speaker)
            m_speaker = findElement(mixer, name, false);
    for (const char *name : {"Mic", "Capture"})
        if (!m_microphone)
            m_microphone = findElement(mixer, name, true);
    // Without a usable Master or Speaker this is the same element as m_speaker, and setting one
    // then moves the other. Missing elements do not make open() fail.
    m_wave = findElement(mixer, "PCM", false);
    return 0;
}

bool AlsaMixer::hasSoundHardware() const
{
    // Asks for the first card after -1, which needs no open mixer.
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

snd_mixer_elem_t *AlsaMixer::element(Line line) const
{
    // Takes in changes made by other programs; otherwise the elements would go on giving their
    // cached values.
    if (m_mixer)
        snd_mixer_handle_events(m_mixer);
    return line == Line::Speaker ? m_speaker : m_microphone;
}

std::optional<MixerBackend::Range> AlsaMixer::range(Line line)
{
    snd_mixer_elem_t *e = element(line);
    if (!e || !rawRange(e, isCapture(line)))
        return std::nullopt;
    // The card's own range is only checked for existence; callers always work on the common scale.
    return Range{0, kScaleMax};
}

std::optional<long> AlsaMixer::volume(Line line)
{
    snd_mixer_elem_t *e = element(line);
    if (!e)
        return std::nullopt;
    return readChannel(e, isCapture(line), SND_MIXER_SCHN_FRONT_LEFT);
}

bool AlsaMixer::setVolume(Line line, long value)
{
    snd_mixer_elem_t *e = element(line);
    if (!e)
        return false;
    const bool capture = isCapture(line);
    const auto r = rawRange(e, capture);
    if (!r)
        return false;
    // Coarse controls do not give back the exact value: on a raw range of 0..87, 32768 becomes
    // step 44, which reads back as 33144.
    const long raw = MixerBackends::fromScale(value, r->first, r->second);
    return (capture ? snd_mixer_selem_set_capture_volume_all(e, raw) : snd_mixer_selem_set_playback_volume_all(e, raw)) >= 0;
}

std::optional<MixerBackend::Levels> AlsaMixer::waveLevels()
{
    if (m_mixer)
        snd_mixer_handle_events(m_mixer);
    if (!m_wave)
        return std::nullopt;
    const auto left = readChannel(m_wave, false, SND_MIXER_SCHN_FRONT_LEFT);
    const auto right = readChannel(m_wave, false, SND_MIXER_SCHN_FRONT_RIGHT);
    if (!left || !right)
        return std::nullopt;
    return Levels{int(*left), int(*right)};
}

bool AlsaMixer::setWaveLevels(Levels levels)
{
    if (!m_wave)
        return false;
    const auto r = rawRange(m_wave, false);
    if (!r)
        return false;
    const long left = MixerBackends::fromScale(levels.left, r->first, r->second);
    const long right = MixerBackends::fromScale(levels.right, r->first, r->second);
    // One channel has to stand for both, so it gets the mean in raw steps: 40 and 61 give 50.
    if (snd_mixer_selem_is_playback_mono(m_wave))
        return snd_mixer_selem_set_playback_volume(m_wave, SND_MIXER_SCHN_MONO, (left + right) / 2) >= 0;
    return snd_mixer_selem_set_playback_volume(m_wave, SND_MIXER_SCHN_FRONT_LEFT, left) >= 0
           && snd_mixer_selem_set_playback_volume(m_wave, SND_MIXER_SCHN_FRONT_RIGHT, right) >= 0;
}
