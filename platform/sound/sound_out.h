#pragma once
// SoundOut: plays one decoder stream on an SDL2 audio device.
//
//   auto out = device.CreateSoundOut();            // see sound_device.h
//   out->Open(stream, &player);                    // an opened IDecoderStream; player implements
//                                                  // IDSOutCallback (best also a QObject)
//   out->SetVolume(100); out->SetPan(0);
//   out->Play();  out->Pause();  out->Play();  out->Seek(30, 1);  out->Stop();
//   out->Position();                               // ms heard; SampleRate() is the stream's rate
//
// Threads. Play starts a worker that decodes blocks of 1024 frames, hands each to
// IDSOutCallback::Samples (on the worker; the DSP runs there) and queues it into a ring of about
// 250 ms. SDL's device callback only copies from the ring and applies volume and pan; it takes no
// lock of ours, reads volume, pan and the ring through atomics, and wakes the worker through an
// atomic counter (a futex wake when the worker sleeps). Output starts once the ring
// is full (or the stream ended), so the first block is never preceded by silence.
// OnStatusChanged (0 stopped, 1 playing, 2 paused) and OnEndOfStream reach the callback as
// queued calls on the thread that owns this object; when the callback is a QObject that has been
// destroyed meanwhile, they are dropped. A callback that is not a QObject must outlive the output
// or be replaced with Open(nullptr, nullptr) first. At the end of the stream the status 0 comes
// first, then OnEndOfStream, both after the last Samples call and after the last block was played;
// an end that Stop, Seek or Open overtook is not reported. The same events are also signals.
// Play answers true once the worker runs; should the device then refuse to open, a status 0
// follows without an end. Samples may be called until Stop (or Open, or the destructor) returns,
// so a player stops the output before it goes away.
//
// Stop joins the worker before the device is closed; the stream stays open and positioned at the
// frame heard last. Volume v and pan p scale left by v/100 * (p > 0 ? (2000 - p)/2000 : 1) and
// right by v/100 * (p < 0 ? (2000 + p)/2000 : 1), rounded half to even; pan does nothing to mono.

#include "platform/sound/sample_ring.h"
#include "platform/sound/settings_mailbox.h"
#include "platform/sound/sound_interfaces.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <mutex>
#include <thread>

class SdlAudioSubsystem;

class SoundOut : public QObject, public ISoundOut {
    Q_OBJECT
public:
    static constexpr int kBlockFrames = 1024;
    // The device's own buffer: volume and pan act within about 50 ms, and the device thread
    // wakes half as often as with one block per buffer.
    static constexpr int kDeviceFrames = 2048;
    static constexpr int kRingMs = 250;
    static constexpr int kHeardSamples = 4096;

    SoundOut(std::shared_ptr<SdlAudioSubsystem> audio, QByteArray deviceName, int sampleRate, int channels);
    ~SoundOut() override;

    int SampleRate() const override;
    short BitsPerSample() const override { return 16; }
    int GetPlayingSamples(void *buffer, int bytes) const override;
    bool Seek(int seconds, int mode) override;
    int Position() const override;
    void SetFlagSetting(bool value) override { m_flagSetting = value; }
    bool FlagSetting() const override { return m_flagSetting; }
    void SetIntSetting(int value) override { m_intSetting = value; }
    int IntSetting() const override { return m_intSetting; }
    void SetPan(int pan) override;
    void SetVolume(int volume) override;
    int Pan() const override { return m_pan.load(); }
    int Volume() const override { return m_volume.load(); }
    bool Play() override;
    void Pause() override;
    void Stop() override;
    bool Open(std::shared_ptr<IDecoderStream> stream, IDSOutCallback *callback) override;

    int Status() const { return m_status; } // 0 stopped, 1 playing, 2 paused
    int Channels() const { return m_channels; }

signals:
    void statusChanged(int status);
    void endOfStream();

private:
    struct Heard {
        int count = 0;
        int16_t samples[kHeardSamples] {};
    };
    struct Receiver {
        IDSOutCallback *callback = nullptr;
        QPointer<QObject> object;
        bool isQObject = false;
        bool alive() const { return callback && (!isQObject || object); }
    };

    static void deviceCallback(void *self, uint8_t *stream, int len);
    void fillDevice(int16_t *out, int samples);
    void workerLoop();
    bool startDevice();
    bool openDevice();
    void closeDevice();
    void stopWorker();
    void wakeWorker();
    void startWorker();
    void nextGeneration();
    void resetRing(int64_t positionFrame);
    void setStatus(int status);
    // The worker is done: the stream ended and was heard, or no device would open.
    void finished(unsigned generation, bool ended);

    std::shared_ptr<SdlAudioSubsystem> m_audio;
    QByteArray m_deviceName;
    // SDL_AudioDeviceID, 0 when closed. The worker opens it (under both locks), the UI closes it
    // after joining the worker.
    std::atomic<uint32_t> m_device {0};
    int m_sampleRate;
    int m_channels;

    std::shared_ptr<IDecoderStream> m_stream;
    Receiver m_receiver;
    IDSOutCallback *m_workerCallback = nullptr; // what the worker calls; set before it starts
    int m_status = 0;
    // A stale end-of-stream is recognised by an older generation; changed under m_decodeMutex.
    std::atomic<unsigned> m_generation {0};
    bool m_flagSetting = false;
    int m_intSetting = 0;

    // Worker side.
    std::thread m_worker;
    std::mutex m_decodeMutex;  // held by the worker per block; Seek takes it to move the stream
    std::mutex m_waitMutex;    // opening, pausing and resuming the device
    std::atomic<bool> m_quit {false};
    std::atomic<bool> m_wantRunning {false}; // playing (not paused) as the UI last said
    std::atomic<bool> m_workerExited {false};

    // Shared with the device callback: atomics only.
    SampleRing m_ring;
    std::atomic<int> m_volume {100};
    std::atomic<int> m_pan {0};
    std::atomic<int64_t> m_positionBase {0}; // frame of the stream where m_playedFrames counts from
    std::atomic<int64_t> m_playedFrames {0};
    std::atomic<bool> m_decodeDone {false};
    std::atomic<bool> m_drained {false};
    std::atomic<uint32_t> m_wakeups {0}; // the worker sleeps on it; bumped when there is news
    mutable SettingsMailbox<Heard> m_heard;    // written by the device callback, read by the UI
    mutable Heard m_lastHeard;
};
