#include "platform/sound/decoder_stream.h"

#include "platform/lazy/lazy_library.h"
#include "platform/sound/ape_header.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// Decode errors in a row after which a file counts as broken rather than scratched.
constexpr int kMaxDecodeErrors = 16;

// FFmpeg's tag keys (lower case) under the names the player knows how to show.
const QHash<QString, QString> &tagNames()
{
    static const QHash<QString, QString> names {
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("artist"), QStringLiteral("Author")},
        {QStringLiteral("author"), QStringLiteral("Author")},
        {QStringLiteral("album"), QStringLiteral("WM/AlbumTitle")},
        {QStringLiteral("date"), QStringLiteral("WM/Year")},
        {QStringLiteral("year"), QStringLiteral("WM/Year")},
        {QStringLiteral("genre"), QStringLiteral("WM/Genre")},
        {QStringLiteral("comment"), QStringLiteral("Description")},
        {QStringLiteral("description"), QStringLiteral("Description")},
        {QStringLiteral("track"), QStringLiteral("WM/TrackNumber")},
        {QStringLiteral("tracknumber"), QStringLiteral("WM/TrackNumber")},
        {QStringLiteral("composer"), QStringLiteral("WM/Composer")},
        {QStringLiteral("copyright"), QStringLiteral("Copyright")},
        {QStringLiteral("encoded_by"), QStringLiteral("WM/EncodedBy")},
        {QStringLiteral("lyrics"), QStringLiteral("WM/Lyrics")},
    };
    return names;
}

void addTags(const AVDictionary *dict, IStreamInfo &info)
{
    const AVDictionaryEntry *e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
        const QString key = QString::fromUtf8(e->key);
        const QString name = tagNames().value(key.toLower(), key);
        const bool known = std::any_of(info.Tags.cbegin(), info.Tags.cend(),
                                       [&](const IStreamTag &t) { return t.Name == name; });
        if (!known)
            info.Tags.append({name, QString::fromUtf8(e->value)});
    }
}

enum class Source { Local, Network, Refused };

// Local paths and file:// URLs open as files; http, https and ftp as network streams.
Source classify(const QString &path, QString &target)
{
    const int colon = path.indexOf(QLatin1String("://"));
    if (colon <= 0) {
        target = path;
        return Source::Local;
    }
    const QString scheme = path.left(colon).toLower();
    if (scheme == QLatin1String("file")) {
        target = QUrl(path).toLocalFile();
        return Source::Local;
    }
    target = path;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        return Source::Network;
    return Source::Refused;
}

// Coded frame length in sample frames where the codec context does not tell it.
int64_t codedFrameLength(const AVCodecContext *codec)
{
    if (codec->frame_size > 0)
        return codec->frame_size;
    switch (codec->codec_id) {
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
        // WMA's frame length follows the sample rate.
        return codec->sample_rate <= 16000 ? 512 : codec->sample_rate <= 22050 ? 1024 : 2048;
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2:
        return 1152;
    case AV_CODEC_ID_AAC:
        return 1024;
    default:
        return 0;
    }
}

int interruptCheck(void *opaque)
{
    return static_cast<std::atomic<bool> *>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

struct FfmpegDecoderStream::Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int streamIndex = -1;
    int channels = 0;
    int rate = 0;
    AVRational timeBase {1, 1};
    int64_t startTime = 0;
    // Positions count from the first frame a straight decode gives, as every other decoder of
    // the file does: some containers stamp that frame later than the stream's start (ASF).
    int64_t origin = AV_NOPTS_VALUE;
    bool originTaken = false;
    // Frames decoded before a seek target so that the decoder's history (overlap, bit
    // reservoir, filter bank) is what a straight decode has there.
    int64_t preroll = 0;
    // Frames of one coded frame when the container's clock is coarser than a sample (ASF counts
    // milliseconds): positions read from timestamps snap to whole coded frames.
    int64_t snapUnit = 0;
    int64_t landedAt = -1;        // after a seek: the first decoded frame's position

    std::vector<int16_t> pending; // converted samples not yet handed out
    size_t pendingPos = 0;
    int64_t position = 0;         // frame of the next sample handed out
    int64_t nextFramePos = 0;     // frame of the next decoded frame's first sample
    int64_t discardUntil = 0;     // after a seek: frames before this are dropped
    bool wantPts = false;         // after a seek: take the position from the next frame's pts
    bool draining = false;
    bool ended = false;
    bool failed = false;

    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool openCodec(const AVCodec *decoder, const AVStream *stream)
    {
        avcodec_free_context(&codec);
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0)
            return false;
        codec->thread_count = 1;
        // Without it FFmpeg cannot move the timestamp of a frame whose start it skips (the
        // encoder delay of an MP3), and a seek to the start would skip that delay twice.
        codec->pkt_timebase = stream->time_base;
        return avcodec_open2(codec, decoder, nullptr) >= 0;
    }

    void setSeekRules(const AVStream *stream)
    {
        const AVCodecDescriptor *desc = avcodec_descriptor_get(codec->codec_id);
        const bool lossless = desc && (desc->props & AV_CODEC_PROP_LOSSLESS) && !(desc->props & AV_CODEC_PROP_LOSSY);
        const int64_t frameLength = codedFrameLength(codec);
        if (!lossless) {
            // An MP3 frame may take its bits from up to 511 bytes of earlier frames: at low rates
            // that reaches several frames back. Others need the overlap of one or two frames.
            const int64_t unit = frameLength > 0 ? frameLength : 4096;
            const bool reservoir = codec->codec_id == AV_CODEC_ID_MP3;
            const int64_t seekPreroll =
                stream->codecpar->seek_preroll > 0 ? stream->codecpar->seek_preroll : codec->seek_preroll;
            preroll = unit * (reservoir ? 10 : 3) + std::max<int64_t>(seekPreroll, 0) +
                        std::max<int64_t>(stream->codecpar->initial_padding, 0);
        }
        // A clock tick longer than one sample cannot place a frame exactly.
        const bool coarse = int64_t(timeBase.num) * rate > timeBase.den;
        if (coarse && frameLength > 0)
            snapUnit = frameLength;
    }

    int64_t ptsToFrame(int64_t pts) const
    {
        const int64_t zero = origin != AV_NOPTS_VALUE ? origin : startTime;
        const int64_t frames = av_rescale_q(pts - zero, timeBase, AVRational {1, rate});
        if (snapUnit <= 0)
            return frames;
        const int64_t half = snapUnit / 2;
        return (frames >= 0 ? (frames + half) / snapUnit : -((-frames + half) / snapUnit)) * snapUnit;
    }

    int64_t frameToTs(int64_t frame) const
    {
        const int64_t zero = origin != AV_NOPTS_VALUE ? origin : startTime;
        return av_rescale_q(frame, AVRational {1, rate}, timeBase) + zero;
    }

    // Converts the decoded frame into pending, dropping what lies before a seek target.
    bool takeFrame()
    {
        if (frame->ch_layout.nb_channels != channels || frame->sample_rate != rate) {
            failed = true; // a chained stream that changes shape mid-way: stop here
            return false;
        }
        if (!originTaken) {
            origin = frame->best_effort_timestamp;
            originTaken = true;
        }
        int64_t framePos = nextFramePos;
        if (wantPts) {
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                framePos = ptsToFrame(frame->best_effort_timestamp);
                landedAt = framePos;
            } else {
                framePos = discardUntil; // nothing better to go by than the target
            }
            wantPts = false;
        }
        const int count = frame->nb_samples;
        nextFramePos = framePos + count;
        if (count <= 0 || nextFramePos <= discardUntil)
            return false;
        pending.resize(static_cast<size_t>(count) * channels);
        pendingPos = 0;
        uint8_t *out[] = {reinterpret_cast<uint8_t *>(pending.data())};
        const int converted = swr_convert(swr, out, count, const_cast<const uint8_t **>(frame->extended_data), count);
        if (converted < 0) {
            failed = true;
            return false;
        }
        pending.resize(static_cast<size_t>(converted) * channels);
        if (framePos < discardUntil)
            pendingPos = static_cast<size_t>(std::min<int64_t>(discardUntil - framePos, converted)) * channels;
        return pendingPos < pending.size();
    }

    // Decodes until pending holds samples; false at the end or on a broken file.
    bool decodeMore()
    {
        int errors = 0;
        while (!ended && !failed) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                errors = 0;
                const bool got = takeFrame();
                av_frame_unref(frame);
                if (got)
                    return true;
                continue;
            }
            if (r == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (r != AVERROR(EAGAIN)) {
                if (++errors > kMaxDecodeErrors)
                    failed = true;
                continue;
            }
            if (draining) {
                ended = true;
                break;
            }
            const int rr = av_read_frame(format, packet);
            if (rr < 0) {
                // End of file or a read error: let the decoder give what it still holds.
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex) {
                const int s = avcodec_send_packet(codec, packet);
                if (s < 0 && s != AVERROR(EAGAIN) && ++errors > kMaxDecodeErrors)
                    failed = true;
            }
            av_packet_unref(packet);
        }
        return false;
    }
};

FfmpegDecoderStream::FfmpegDecoderStream(QStringList extensions, QStringList containers)
    : m_extensions(std::move(extensions))
    , m_containers(std::move(containers))
{
}

FfmpegDecoderStream::~FfmpegDecoderStream()
{
    Close();
}

const IStreamInfo &FfmpegDecoderStream::Info() const
{
    return m_info;
}

QStringList FfmpegDecoderStream::Extensions() const
{
    return m_extensions;
}

bool FfmpegDecoderStream::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_decoder != nullptr;
}

void FfmpegDecoderStream::closeLocked()
{
    m_decoder.reset();
    m_info = IStreamInfo {};
}

void FfmpegDecoderStream::Close()
{
    // Breaks off a network read that holds the lock, then waits for it.
    m_abort.store(true);
    std::lock_guard lock(m_mutex);
    closeLocked();
    m_abort.store(false);
}

int FfmpegDecoderStream::Open(const QString &path)
{
    Close();
    std::lock_guard lock(m_mutex);

    QString target;
    const Source source = classify(path, target);
    if (source == Source::Refused || target.isEmpty())
        return DecoderCannotRead;
    if (source == Source::Local) {
        if (!QFileInfo(target).isFile())
            return DecoderCannotRead;
        if (!ApeHeader::looksComplete(target))
            return DecoderTruncated;
    }

    // FFmpeg is opened with the first file, not by the loader at start-up.
    QString loadError;
    if (!LazyLibraries::load(LazyLibraries::Engine::Sound, &loadError)) {
        qWarning("%s", qPrintable(loadError));
        return DecoderCannotRead;
    }
    auto d = std::make_unique<Decoder>();
    d->format = avformat_alloc_context();
    if (!d->format)
        return DecoderCannotRead;
    d->format->interrupt_callback = {interruptCheck, &m_abort};
    AVDictionary *options = nullptr;
    // Only the protocols the source needs: a crafted playlist must not reach other files or hosts.
    av_dict_set(&options, "protocol_whitelist", source == Source::Local ? "file" : "http,https,tls,tcp,ftp", 0);
    if (source == Source::Network)
        av_dict_set(&options, "rw_timeout", "15000000", 0);
    const QByteArray name = source == Source::Local ? QFile::encodeName(target) : target.toUtf8();
    const int opened = avformat_open_input(&d->format, name.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        d->format = nullptr; // freed by avformat_open_input on failure
        return DecoderCannotRead;
    }

    const QStringList formatNames = QString::fromLatin1(d->format->iformat->name).split(QLatin1Char(','));
    const bool ours = std::any_of(formatNames.cbegin(), formatNames.cend(),
                                  [&](const QString &n) { return m_containers.contains(n); });
    if (!ours)
        return DecoderWrongFormat;
    if (avformat_find_stream_info(d->format, nullptr) < 0)
        return DecoderBroken;

    const AVCodec *codec = nullptr;
    d->streamIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->streamIndex < 0 || !codec)
        return DecoderNoAudio;
    // The fixed-point MPEG layer I/II decoders carry a rounding remainder from frame to frame,
    // so no seek could continue a straight decode exactly; the float ones carry none.
    if (codec->id == AV_CODEC_ID_MP1 || codec->id == AV_CODEC_ID_MP2) {
        if (const AVCodec *exact = avcodec_find_decoder_by_name(codec->id == AV_CODEC_ID_MP1 ? "mp1float" : "mp2float"))
            codec = exact;
    }
    AVStream *stream = d->format->streams[d->streamIndex];
    if (!d->openCodec(codec, stream))
        return DecoderNoAudio;
    // Everything else in the file is skipped by the demuxer.
    for (unsigned i = 0; i < d->format->nb_streams; ++i)
        if (static_cast<int>(i) != d->streamIndex)
            d->format->streams[i]->discard = AVDISCARD_ALL;

    d->channels = d->codec->ch_layout.nb_channels;
    d->rate = d->codec->sample_rate;
    if (d->channels <= 0 || d->channels > 8 || d->rate <= 0)
        return DecoderNoAudio;
    d->timeBase = stream->time_base;
    d->startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    d->setSeekRules(stream);

    AVChannelLayout layout {};
    if (d->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, d->channels);
    else
        av_channel_layout_copy(&layout, &d->codec->ch_layout);
    const int swrOk = swr_alloc_set_opts2(&d->swr, &layout, AV_SAMPLE_FMT_S16, d->rate, &layout,
                                          d->codec->sample_fmt, d->rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (swrOk < 0 || swr_init(d->swr) < 0)
        return DecoderNoAudio;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame)
        return DecoderNoAudio;

    // A file that cannot give its first samples is not opened at all.
    if (!d->decodeMore())
        return DecoderBroken;

    IStreamInfo info;
    info.SampleRate = d->rate;
    info.Channels = static_cast<short>(d->channels);
    info.Bitrate = static_cast<int>(std::clamp<int64_t>(
        stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : d->format->bit_rate, 0, INT32_MAX));
    int64_t ms = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        ms = av_rescale_q(stream->duration, stream->time_base, AVRational {1, 1000});
    else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        ms = av_rescale(d->format->duration, 1000, AV_TIME_BASE);
    info.Duration = static_cast<int>(std::clamp<int64_t>(ms, 0, INT32_MAX));
    addTags(d->format->metadata, info);
    addTags(stream->metadata, info);
    if (source == Source::Local)
        info.Tags.append({QStringLiteral("FileSize"), QString::number(QFileInfo(target).size())});

    m_info = info;
    m_decoder = std::move(d);
    return DecoderOk;
}

int FfmpegDecoderStream::ReadBlock(int16_t *dst, int maxSamples)
{
    std::lock_guard lock(m_mutex);
    Decoder *d = m_decoder.get();
    if (!d)
        return -1;
    const int frames = maxSamples / d->channels;
    if (!dst || frames <= 0)
        return 0;
    const size_t want = static_cast<size_t>(frames) * d->channels;
    size_t written = 0;
    while (written < want) {
        if (d->pendingPos >= d->pending.size() && !d->decodeMore())
            break;
        const size_t n = std::min(want - written, d->pending.size() - d->pendingPos);
        std::memcpy(dst + written, d->pending.data() + d->pendingPos, n * sizeof(int16_t));
        d->pendingPos += n;
        written += n;
    }
    d->position += static_cast<int64_t>(written) / d->channels;
    if (written == 0 && d->failed)
        return -1;
    return static_cast<int>(written);
}

bool FfmpegDecoderStream::SeekFrame(int64_t frame)
{
    std::lock_guard lock(m_mutex);
    Decoder *d = m_decoder.get();
    if (!d)
        return false;
    frame = std::max<int64_t>(frame, 0);
    // Decoding starts a pre-roll before the target. A container whose index is coarse may
    // still land after that point: then go back further, in the end to the very start.
    int64_t backoff = d->preroll;
    for (int attempt = 0;; ++attempt) {
        const int64_t from = frame - backoff;
        const bool fromStart = from <= 0 || attempt >= 6;
        const int64_t ts = fromStart ? d->frameToTs(0) : d->frameToTs(from);
        if (av_seek_frame(d->format, d->streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(d->format, d->streamIndex, INT64_MIN, ts, ts, 0) < 0)
            return false;
        // From the start the decoder begins as new, as a straight decode does: a flushed AAC
        // decoder still differs there. Elsewhere the pre-roll brings its history in line.
        if (!fromStart)
            avcodec_flush_buffers(d->codec);
        else if (!d->openCodec(d->codec->codec, d->format->streams[d->streamIndex])) {
            closeLocked();
            return false;
        }
        d->pending.clear();
        d->pendingPos = 0;
        d->discardUntil = frame;
        d->nextFramePos = fromStart ? 0 : from;
        d->wantPts = true;
        d->landedAt = -1;
        d->draining = false;
        d->ended = false;
        d->failed = false;
        d->position = frame;
        if (!d->decodeMore() || fromStart || d->landedAt <= from)
            break; // the end, the start, or a landing early enough
        backoff = backoff * 2 + std::max<int64_t>(d->landedAt - from, d->rate / 10);
    }
    // A target past the end leaves nothing to play: the next read reports the end.
    return true;
}

int64_t FfmpegDecoderStream::PositionFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_decoder ? m_decoder->position : 0;
}

DecoderStream1::DecoderStream1()
    : FfmpegDecoderStream({"ape", "apl", "mac"}, {"ape"})
{
}

DecoderStream2::DecoderStream2()
    : FfmpegDecoderStream({"ogg", "oga", "opus"}, {"ogg"})
{
}

DecoderStream3::DecoderStream3()
    : FfmpegDecoderStream({"mp3", "mp2", "mp1", "mpa"}, {"mp3"})
{
}

DecoderStream4::DecoderStream4()
    : FfmpegDecoderStream({"wav", "aif", "aiff"}, {"wav", "aiff"})
{
}

DecoderStream5::DecoderStream5()
    : FfmpegDecoderStream({"flac", "fla"}, {"flac"})
{
}

DecoderStream6::DecoderStream6()
    : FfmpegDecoderStream({"wma", "m4a", "aac"}, {"asf", "m4a", "aac"})
{
}
