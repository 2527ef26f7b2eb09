#pragma once
// DecoderStream1..6: file decoders over FFmpeg, each reading its own containers.
//
//   auto s = std::make_shared<DecoderStream1>();     // APE
//   if (s->Open("/music/a.ape") == 0) {              // 0: opened; else a DecoderStreamError
//       s->Info().SampleRate; s->Info().Duration;    // Hz, ms; Tags with the player's names
//       n = s->ReadBlock(buf, 4096);                 // interleaved s16 at the file's own rate
//       s->SeekFrame(44100 * 10);                    // exact: the next sample is frame 441000
//   }
//
//   1 APE (ape apl mac)   2 Ogg (ogg oga opus)   3 MPEG audio (mp3 mp2 mp1 mpa)
//   4 WAV/AIFF (wav aif aiff)   5 FLAC (flac fla)   6 WMA/AAC (wma m4a aac)
//
// A decoder only accepts files whose content is one of its containers, so random bytes under
// a media extension fail Open. Paths are local files, file:// URLs, or http, https and ftp URLs;
// other schemes are refused. Open, Close, ReadBlock and SeekFrame may be called from different
// threads (the output decodes on its worker while the player closes on the UI thread): they are
// serialised, and Close also breaks off a network read that hangs.

#include "platform/sound/sound_interfaces.h"

#include <atomic>
#include <memory>
#include <mutex>

enum DecoderStreamError {
    DecoderOk = 0,
    DecoderCannotRead = 1,    // missing, unreadable, or a scheme we do not open
    DecoderWrongFormat = 2,   // not one of this decoder's containers
    DecoderNoAudio = 3,       // no audio stream or no codec for it
    DecoderBroken = 4,        // the first audio could not be decoded
    DecoderTruncated = 5,     // the file is shorter than its header says
};

class FfmpegDecoderStream : public IDecoderStream {
public:
    ~FfmpegDecoderStream() override;
    FfmpegDecoderStream(const FfmpegDecoderStream &) = delete;
    FfmpegDecoderStream &operator=(const FfmpegDecoderStream &) = delete;

    const IStreamInfo &Info() const override;
    QStringList Extensions() const override;
    int Open(const QString &path) override;
    void Close() override;
    int ReadBlock(int16_t *dst, int maxSamples) override;
    bool SeekFrame(int64_t frame) override;
    int64_t PositionFrames() const override;

    bool IsOpen() const;

protected:
    FfmpegDecoderStream(QStringList extensions, QStringList containers);

private:
    struct Decoder;
    void closeLocked();

    const QStringList m_extensions;
    const QStringList m_containers; // FFmpeg demuxer names accepted
    mutable std::mutex m_mutex;
    std::atomic<bool> m_abort {false};
    std::unique_ptr<Decoder> m_decoder;
    IStreamInfo m_info;
};

class DecoderStream1 : public FfmpegDecoderStream {
public:
    DecoderStream1();
};
class DecoderStream2 : public FfmpegDecoderStream {
public:
    DecoderStream2();
};
class DecoderStream3 : public FfmpegDecoderStream {
public:
    DecoderStream3();
};
class DecoderStream4 : public FfmpegDecoderStream {
public:
    DecoderStream4();
};
class DecoderStream5 : public FfmpegDecoderStream {
public:
    DecoderStream5();
};
class DecoderStream6 : public FfmpegDecoderStream {
public:
    DecoderStream6();
};
