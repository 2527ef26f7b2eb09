#include "platform/sound/sound_out.h"

#include "platform/sound/biquad.h"
#include "platform/sound/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kGainDenominator = 100 * 2000;

// s * numerator / kGainDenominator, rounded half to even, in integers so that it is exact.
int16_t scaleSample(int16_t s, int64_t numerator)
{
    const int64_t p = s * numerator;
    int64_t q = p / kGainDenominator;
    const int64_t twiceRest = 2 * std::llabs(p % kGainDenominator);
    if (twiceRest > kGainDenominator || (twiceRest == kGainDenominator && (q & 1)))
        q += p < 0 ? -1 : 1;
    return static_cast<int16_t>(q);
}

} // namespace

SoundOut::SoundOut(std::shared_ptr<SdlAudioSubsystem> audio, QByteArray deviceName, int sampleRate, int channels)
    : m_audio(std::move(audio))
    , m_deviceName(std::move(deviceName))
    , m_sampleRate(sampleRate)
    , m_channels(channels)
{
}

SoundOut::~SoundOut()
{
    stopWorker();
    closeDevice();
}

int SoundOut::SampleRate() const
{
    return m_sampleRate;
}

int SoundOut::Position() const
{
    if (m_sampleRate <= 0)
        return 0;
    const int64_t frames = m_positionBase.load() + m_playedFrames.load();
    return static_cast<int>(frames * 1000 / m_sampleRate);
}

void SoundOut::SetPan(int pan)
{
    m_pan.store(std::clamp(pan, -2000, 2000));
}

void SoundOut::SetVolume(int volume)
{
    m_volume.store(std::clamp(volume, 0, 100));
}

int SoundOut::GetPlayingSamples(void *buffer, int bytes) const
{
    if (!buffer || bytes <= 0)
        return 0;
    m_heard.Fetch();
    const Heard &h = m_heard.Front();
    const int wanted = bytes / 2;
    const int n = std::min(wanted, h.count);
    auto *dst = static_cast<int16_t *>(buffer);
    std::memcpy(dst, h.samples + (h.count - n), static_cast<size_t>(n) * sizeof(int16_t));
    std::memset(dst + n, 0, static_cast<size_t>(bytes) - static_cast<size_t>(n) * sizeof(int16_t));
    return n * 2;
}

bool SoundOut::Open(std::shared_ptr<IDecoderStream> stream, IDSOutCallback *callback)
{
    Stop();
    closeDevice();
    nextGeneration();
    m_receiver = Receiver {};
    m_stream.reset();
    if (callback) {
        m_receiver.callback = callback;
        m_receiver.object = dynamic_cast<QObject *>(callback);
        m_receiver.isQObject = m_receiver.object != nullptr;
    }
    if (!stream)
        return false;
    const IStreamInfo &info = stream->Info();
    if (info.SampleRate <= 0 || info.Channels < 1 || info.Channels > 8)
        return false;
    m_stream = std::move(stream);
    m_sampleRate = info.SampleRate;
    m_channels = info.Channels;
    const size_t ringFrames = std::max<size_t>(static_cast<size_t>(m_sampleRate) * kRingMs / 1000, 2 * kDeviceFrames);
    m_ring.Allocate(ringFrames * static_cast<size_t>(m_channels));
    resetRing(m_stream->PositionFrames());
    return true;
}

bool SoundOut::openDevice()
{
    SDL_AudioSpec want {};
    want.freq = m_sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(m_channels);
    want.samples = kDeviceFrames;
    want.callback = &SoundOut::deviceCallback;
    want.userdata = this;
    // No changes allowed: SDL converts for the hardware, and the callback sees our format.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(m_deviceName.isEmpty() ? nullptr : m_deviceName.constData(), 0, &want, nullptr, 0);
    m_device.store(device);
    return device != 0;
}

void SoundOut::closeDevice()
{
    const uint32_t device = m_device.exchange(0);
    if (device)
        SDL_CloseAudioDevice(device); // waits for the device thread
}

void SoundOut::resetRing(int64_t positionFrame)
{
    m_ring.Reset();
    m_positionBase.store(positionFrame);
    m_playedFrames.store(0);
    m_decodeDone.store(false);
    m_drained.store(false);
}

bool SoundOut::Play()
{
    if (!m_stream)
        return false;
    if (m_status == 1)
        return true;
    if (m_status == 2) {
        m_wantRunning.store(true);
        {
            std::lock_guard lock(m_waitMutex);
            if (m_device.load())
                SDL_PauseAudioDevice(m_device.load(), 0);
        }
        setStatus(1);
        return true;
    }
    stopWorker(); // a worker that ended by itself
    closeDevice();
    resetRing(m_stream->PositionFrames());
    m_wantRunning.store(true);
    // Told before the worker starts: a device that will not open reports its stop from the
    // worker, and that report must reach the listener after this one, not before it.
    setStatus(1);
    startWorker();
    return true;
}

void SoundOut::startWorker()
{
    // A receiver destroyed since Open gets no more blocks either.
    m_workerCallback = m_receiver.alive() ? m_receiver.callback : nullptr;
    m_quit.store(false);
    m_workerExited.store(false);
    m_worker = std::thread(&SoundOut::workerLoop, this);
}

void SoundOut::nextGeneration()
{
    std::lock_guard decode(m_decodeMutex);
    m_generation.fetch_add(1);
}

void SoundOut::Pause()
{
    if (m_status != 1)
        return;
    m_wantRunning.store(false);
    {
        std::lock_guard lock(m_waitMutex);
        if (m_device.load())
            SDL_PauseAudioDevice(m_device.load(), 1);
    }
    setStatus(2);
}

void SoundOut::Stop()
{
    const bool wasRunning = m_status != 0;
    stopWorker();
    closeDevice();
    nextGeneration();
    if (m_stream && wasRunning) {
        // Resume later exactly where the listener left off, not where decoding got to.
        const int64_t heard = m_positionBase.load() + m_playedFrames.load();
        m_stream->SeekFrame(heard);
        resetRing(heard);
    }
    if (wasRunning)
        setStatus(0);
}

void SoundOut::stopWorker()
{
    m_quit.store(true);
    wakeWorker();
    if (m_worker.joinable())
        m_worker.join();
    m_wantRunning.store(false);
}

bool SoundOut::Seek(int seconds, int mode)
{
    if (!m_stream || m_sampleRate <= 0)
        return false;
    int64_t target = 0;
    if (mode == 0 || mode == 1)
        target = int64_t(seconds) * m_sampleRate;
    else if (mode == 2)
        target = m_positionBase.load() + m_playedFrames.load() + int64_t(seconds) * m_sampleRate;
    else
        return false;
    target = std::max<int64_t>(target, 0);
    bool ok = false;
    {
        std::lock_guard decode(m_decodeMutex);
        m_generation.fetch_add(1); // an end reported before the seek is no longer true
        ok = m_stream->SeekFrame(target);
        // The worker opens the device under the decoding lock, so it stays as it is here.
        const uint32_t device = m_device.load();
        if (device)
            SDL_LockAudioDevice(device);
        resetRing(ok ? target : m_stream->PositionFrames());
        if (device)
            SDL_UnlockAudioDevice(device);
    }
    wakeWorker(); // it may wait on a full ring or for a drain that will not come now
    // A worker that already reached the end has gone; the seek brings back something to play.
    if (m_status != 0 && m_workerExited.load()) {
        const bool running = m_wantRunning.load();
        stopWorker();
        m_wantRunning.store(running);
        startWorker();
    }
    return ok;
}

bool SoundOut::startDevice()
{
    std::lock_guard lock(m_waitMutex);
    if (!openDevice())
        return false;
    if (m_wantRunning.load())
        SDL_PauseAudioDevice(m_device.load(), 0);
    return true;
}

void SoundOut::workerLoop()
{
    // The ring must not run dry while the desktop is busy: the decoder runs above normal
    // priority (SDL's own device thread runs higher still). Its bursts end when the ring is full.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    // SDL keeps its error text per thread and frees it only for threads it made itself.
    struct TlsCleanup {
        ~TlsCleanup() { SDL_TLSCleanup(); }
    } tlsCleanup;
    const int channels = m_channels;
    const int blockSamples = kBlockFrames * channels;
    std::vector<int16_t> block(static_cast<size_t>(blockSamples));
    IDSOutCallback *callback = m_workerCallback;
    IDecoderStream *stream = m_stream.get();

    enum class Outcome { Working, Waiting, Ended, NoDevice };
    while (!m_quit.load()) {
        // Read before looking at the ring, so a wake-up in between is not lost.
        const uint32_t wakeups = m_wakeups.load();
        Outcome outcome = Outcome::Waiting;
        unsigned generation = 0;
        {
            std::lock_guard decode(m_decodeMutex);
            if (!m_decodeDone.load() && m_ring.Free() >= static_cast<size_t>(blockSamples)) {
                const int n = stream->ReadBlock(block.data(), blockSamples);
                if (n > 0) {
                    if (callback) {
                        BlockChannelsScope scope(channels);
                        callback->Samples(this, block.data(), n * 2, channels);
                    }
                    m_ring.Write(block.data(), static_cast<size_t>(n));
                    outcome = Outcome::Working;
                } else {
                    m_decodeDone.store(true); // the end, or a stream closed under us
                }
            }
            // The device opens once the ring is full or the stream ended, so output never
            // begins with a gap; a device that is paused would write silence meanwhile.
            const bool ready = m_decodeDone.load() || m_ring.Free() < static_cast<size_t>(blockSamples);
            if (!m_device.load() && ready && !startDevice())
                outcome = Outcome::NoDevice;
            else if (m_decodeDone.load() && m_drained.load())
                outcome = Outcome::Ended;
            if (outcome == Outcome::Ended || outcome == Outcome::NoDevice) {
                generation = m_generation.load();
                m_workerExited.store(true);
            }
        }
        if (outcome == Outcome::Ended || outcome == Outcome::NoDevice) {
            const bool ended = outcome == Outcome::Ended;
            QMetaObject::invokeMethod(
                this, [this, generation, ended] { finished(generation, ended); }, Qt::QueuedConnection);
            return;
        }
        if (outcome == Outcome::Waiting)
            m_wakeups.wait(wakeups);
    }
}

void SoundOut::wakeWorker()
{
    m_wakeups.fetch_add(1);
    m_wakeups.notify_all();
}

void SoundOut::deviceCallback(void *self, uint8_t *stream, int len)
{
    static_cast<SoundOut *>(self)->fillDevice(reinterpret_cast<int16_t *>(stream), len / 2);
}

void SoundOut::fillDevice(int16_t *out, int samples)
{
    const int got = static_cast<int>(m_ring.Read(out, static_cast<size_t>(samples)));
    std::memset(out + got, 0, static_cast<size_t>(samples - got) * sizeof(int16_t));
    const bool drained = got < samples && m_decodeDone.load();
    if (drained)
        m_drained.store(true);
    if (got > 0 || drained) {
        // Room in the ring or the end heard: a futex wake at most, never a lock.
        m_wakeups.fetch_add(1);
        m_wakeups.notify_one();
    }
    if (got == 0)
        return;
    m_playedFrames.fetch_add(got / m_channels);

    Heard &heard = m_heard.Back();
    heard.count = std::min(got, kHeardSamples);
    std::memcpy(heard.samples, out + (got - heard.count), static_cast<size_t>(heard.count) * sizeof(int16_t));
    m_heard.Publish();

    const int volume = m_volume.load(std::memory_order_relaxed);
    const int pan = m_pan.load(std::memory_order_relaxed);
    int64_t left = int64_t(volume) * 2000;
    int64_t right = left;
    if (m_channels >= 2) {
        left = int64_t(volume) * (pan > 0 ? 2000 - pan : 2000);
        right = int64_t(volume) * (pan < 0 ? 2000 + pan : 2000);
    }
    if (left == kGainDenominator && right == kGainDenominator)
        return;
    for (int i = 0; i < got; ++i) {
        const int ch = i % m_channels;
        if (ch == 0)
            out[i] = scaleSample(out[i], left);
        else if (ch == 1)
            out[i] = scaleSample(out[i], right);
        else
            out[i] = scaleSample(out[i], int64_t(volume) * 2000);
    }
}

void SoundOut::setStatus(int status)
{
    m_status = status;
    const Receiver receiver = m_receiver;
    QMetaObject::invokeMethod(
        this,
        [this, receiver, status] {
            if (receiver.alive())
                receiver.callback->OnStatusChanged(this, status);
            emit statusChanged(status);
        },
        Qt::QueuedConnection);
}

void SoundOut::finished(unsigned generation, bool ended)
{
    if (generation != m_generation || m_status == 0)
        return; // Stop, Seek or Open came first
    stopWorker();
    closeDevice();
    m_status = 0;
    const Receiver receiver = m_receiver;
    if (receiver.alive())
        receiver.callback->OnStatusChanged(this, 0);
    emit statusChanged(0);
    // The status call may have stopped or reopened the output; then the end is no longer news.
    if (!ended || generation != m_generation)
        return;
    if (receiver.alive())
        receiver.callback->OnEndOfStream(this);
    emit endOfStream();
}
