#pragma once
// The sound library's interfaces: what the own audio player holds and calls.
//
// Objects are shared (std::shared_ptr), as the player keeps them in module variables and
// hands the same decoder to the output. A "block" is an array of interleaved signed 16-bit
// samples plus the index of its last sample (lastIndex = sample count - 1, -1 for none).
//
//   IDecoderStream   DecoderStream1..6 (decoder_stream.h). Extensions(), Open(path) == 0 when
//                    opened, Info(), Close(). ReadBlock/SeekFrame/PositionFrames feed the output.
//   ISoundDevice     SoundDevice (sound_device.h). Init(rate, channels, bits, name) is true when
//                    the device could be opened; CreateSoundOut() gives an output or nullptr.
//   ISoundOut        SoundOut (sound_out.h). Open(stream, callback), Play, Pause, Stop, Seek,
//                    Position, Volume, Pan, GetPlayingSamples, the flag and the integer setting.
//   IDSOutCallback   implemented by the player. Samples() runs on the output's worker thread,
//                    once per block before it is queued for the device; OnStatusChanged() and
//                    OnEndOfStream() run on the thread that owns the output (the UI thread).
//   IEqualizer       Equalizer (equalizer.h): peaking bands, Process in place.
//   IDspToolkit      DspToolkit (dsp_toolkit.h): FFT, CreateFilter, Amplify.
//   IAudioFilter     a low- or high-pass biquad made by CreateFilter; Process in place.
//
// Samples() runs on the worker while the UI changes the DSP settings: whatever it reads from the
// UI (preamp, switches) should come through atomics or a SettingsMailbox (settings_mailbox.h);
// the filters' and the equaliser's own setters are safe to call from the UI thread meanwhile.
//
// Filters and the equaliser keep one state per channel. The channel count of a block comes from
// SetChannels() when given, otherwise from the block the output is handing to Samples() on this
// thread (see currentBlockChannels()), otherwise 2.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// One tag of the open file: name as the player shows it ("Title", "Author", ...) and its text.
struct IStreamTag {
    QString Name;
    QString Value;
};

// What the open file is: tags, rate (Hz), channels, bit rate (bit/s) and duration (ms).
struct IStreamInfo {
    QList<IStreamTag> Tags;
    int SampleRate = 0;
    short Channels = 0;
    int Bitrate = 0;
    int Duration = 0;
};

class IDecoderStream {
public:
    virtual ~IDecoderStream() = default;

    virtual const IStreamInfo &Info() const = 0;
    // The extensions this decoder reads, without dot, lower case.
    virtual QStringList Extensions() const = 0;
    // 0 when opened; any other value names the failure (see DecoderStreamError).
    virtual int Open(const QString &path) = 0;
    virtual void Close() = 0;

    // Decodes up to maxSamples interleaved samples (a whole number of frames) at the stream's own
    // rate and channel count. Gives the count written, 0 at the end, < 0 when closed or broken.
    virtual int ReadBlock(int16_t *dst, int maxSamples) = 0;
    // Places the next ReadBlock exactly at this frame (sample per channel) from the start.
    virtual bool SeekFrame(int64_t frame) = 0;
    // The frame the next ReadBlock starts with.
    virtual int64_t PositionFrames() const = 0;
};

class ISoundOut;

class IDSOutCallback {
public:
    virtual ~IDSOutCallback() = default;
    // After the last block of the stream was heard (UI thread).
    virtual void OnEndOfStream(ISoundOut *sndout) = 0;
    // udeStat: 0 stopped, 1 playing, 2 paused (UI thread).
    virtual void OnStatusChanged(ISoundOut *sndout, int udeStat) = 0;
    // Each block before output, changed in place; datalength in bytes (worker thread). Must not
    // call the output's control members (Open, Play, Pause, Stop, Seek).
    virtual void Samples(ISoundOut *sndout, int16_t *intSamples, int datalength, int channels) = 0;
};

class ISoundOut {
public:
    virtual ~ISoundOut() = default;

    virtual int SampleRate() const = 0;
    virtual short BitsPerSample() const = 0;
    // Copies the most recent samples handed to the device (after DSP, before volume and pan);
    // zero-fills what is missing. Gives the bytes of real samples copied.
    virtual int GetPlayingSamples(void *buffer, int bytes) const = 0;
    // mode 0 and 1: seconds from the start; 2: seconds from the position heard now.
    virtual bool Seek(int seconds, int mode) = 0;
    virtual int Position() const = 0; // ms heard so far
    // Stored for the player; they change nothing in the output.
    virtual void SetFlagSetting(bool value) = 0;
    virtual bool FlagSetting() const = 0;
    virtual void SetIntSetting(int value) = 0;
    virtual int IntSetting() const = 0;
    virtual void SetPan(int pan) = 0;       // -2000 left .. 2000 right
    virtual void SetVolume(int volume) = 0; // 0 .. 100
    virtual int Pan() const = 0;
    virtual int Volume() const = 0;
    virtual bool Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual bool Open(std::shared_ptr<IDecoderStream> stream, IDSOutCallback *callback) = 0;
};

class ISoundDevice {
public:
    virtual ~ISoundDevice() = default;
    virtual std::shared_ptr<ISoundOut> CreateSoundOut() = 0;
    virtual bool Init(int sampleRate, int channels, int bitsPerSample, const QString &deviceName) = 0;
};

class IAudioFilter {
public:
    virtual ~IAudioFilter() = default;
    virtual void Process(int16_t *block, int lastIndex) = 0;
    // 0: follow the block being output on this thread (else 2).
    virtual void SetChannels(int channels) = 0;
    // Retunes without losing state; safe from another thread than Process.
    virtual void SetParameters(float cutoffHz, float sampleRate, float q) = 0;
};

class IEqualizer {
public:
    virtual ~IEqualizer() = default;
    virtual void SetBands(uint8_t bands) = 0;
    virtual void SetSampleRate(int sampleRate) = 0;
    virtual void Process(int16_t *block, int lastIndex) = 0;
    // width: natural logarithm of the frequency ratio of neighbouring band centres.
    virtual void SetBand(uint8_t index, float gainDb, float centreHz, float width) = 0;
    virtual void SetChannels(int channels) = 0;
};

class IDspToolkit {
public:
    virtual ~IDspToolkit() = default;
    // flag 0: |X(k)| of the plain samples; 1: |X(k)| after a Hann window. spectrum[0..points-1].
    virtual void FFT(int points, const int16_t *samples, float *spectrum, int flag) = 0;
    // kind 0 low-pass, 1 high-pass; reserved is ignored. nullptr for any other kind.
    virtual std::shared_ptr<IAudioFilter> CreateFilter(int kind, int reserved, float cutoffHz,
                                                       float sampleRate, float q) = 0;
    // Scales in place, rounding half to even and clipping; 0 dB leaves the block untouched.
    virtual void Amplify(int16_t *block, int lastIndex, float gainDb, int reserved) = 0;
};
