// Decoding a 60-second APE and Ogg through the sound layer, against libavformat and libavcodec
// decoding the same files in this process to interleaved 16-bit samples (the layer's output),
// measured in the same run, one reference decode before each measured run so that the machine's
// load falls on both alike. Each layer figure is printed as a ratio to that reference:
//   decode      the decoder alone, block by block
//   decode_dsp  the decoder and the DSP chain of play_dsp on one thread, without output
//   play        decoder, worker, ring and device callback into SDL's disk driver on /dev/null
//   play_dsp    the same with preamp, low-pass, high-pass and a five-band equaliser in Samples
//   own_chain   the decoder and the own player's whole chain (preamp, echo, low-pass,
//               high-pass, flanger, equaliser, all on) on one thread
// The 60-second files are made on first use (ffmpeg, jmac) under the build tree.
// SDL's disk thread at delay 0 never waits and runs at raised priority; on a busy machine it
// takes CPU from the decoder, so the play figures move with the load more than the others.
#include "platform/sound/decoder_stream.h"
#include "platform/sound/dsp_toolkit.h"
#include "platform/sound/equalizer.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/sound_out.h"
#include "playback/own_player/dsp_chain.h"
#include "playback/own_player/mod_dsp.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QString kDir = QStringLiteral(QUORBEL_BENCH_FIXTURES);

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Tones and a little noise: what the encoders and decoders see is close to music in cost.
bool makeFixtures()
{
    QDir().mkpath(kDir);
    const QString wav = kDir + "/long.wav", ape = kDir + "/long.ape", ogg = kDir + "/long.ogg";
    const QStringList ff {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    if (!QFileInfo(wav).size() &&
        !run("ffmpeg", ff + QStringList {"-f", "lavfi", "-i",
                                         "aevalsrc=0.4*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t)+0.1*(random(0)-0.5)|"
                                         "0.4*sin(2*PI*330*t)+0.15*sin(2*PI*5000*t)+0.1*(random(1)-0.5):s=44100:d=60",
                                         "-c:a", "pcm_s16le", wav}))
        return false;
    if (!QFileInfo(ape).size() && !run("jmac", {"c2", wav, ape}))
        return false;
    if (!QFileInfo(ogg).size() && !run("ffmpeg", ff + QStringList {"-i", wav, "-c:a", "libvorbis", "-q:a", "4", ogg}))
        return false;
    return true;
}

QString fileFor(int kind)
{
    return kDir + (kind == 0 ? "/long.ape" : "/long.ogg");
}

std::shared_ptr<IDecoderStream> decoderFor(int kind)
{
    if (kind == 0)
        return std::make_shared<DecoderStream1>();
    return std::make_shared<DecoderStream2>();
}

// The reference: demux, decode and convert to interleaved s16 with FFmpeg's own calls, the
// least any decoder over these libraries can do. Gives seconds, or a negative on failure.
double libavSeconds(int kind)
{
    QElapsedTimer t;
    t.start();
    const QByteArray path = QFile::encodeName(fileFor(kind));
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0)
        return -1;
    double seconds = -1;
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    std::vector<uint8_t> out;
    const AVCodec *decoder = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1 : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream >= 0 && (codec = avcodec_alloc_context3(decoder)) &&
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0 &&
        swr_alloc_set_opts2(&swr, &codec->ch_layout, AV_SAMPLE_FMT_S16, codec->sample_rate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) >= 0 &&
        swr_init(swr) >= 0) {
        auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) >= 0) {
                out.resize(size_t(frame->nb_samples) * size_t(codec->ch_layout.nb_channels) * 2);
                uint8_t *dst = out.data();
                swr_convert(swr, &dst, frame->nb_samples, const_cast<const uint8_t **>(frame->extended_data),
                            frame->nb_samples);
                benchmark::DoNotOptimize(out.data());
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        drain();
        seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return seconds;
}

// Best against best: the machine's other work only ever adds time.
void report(benchmark::State &state, int kind, double best, double reference)
{
    state.counters["ratio_to_libav"] = best / reference;
    state.counters["libav_s"] = reference;
    state.SetLabel(kind == 0 ? "60 s APE" : "60 s Ogg");
}

void BM_LibavDecode(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double s = libavSeconds(kind);
        if (s < 0) {
            state.SkipWithError("libavcodec could not decode");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetLabel(kind == 0 ? "60 s APE" : "60 s Ogg");
}

// Runs body(stream) on a freshly opened decoder per iteration and reports the best as a ratio
// to the best of the reference decodes, one run just before each iteration.
template <typename Body>
void timedRuns(benchmark::State &state, int kind, Body body)
{
    double best = 1e9, bestReference = 1e9;
    for (auto _ : state) {
        const double reference = libavSeconds(kind); // outside the manual time
        if (reference < 0) {
            state.SkipWithError("libavcodec could not decode");
            return;
        }
        bestReference = std::min(bestReference, reference);
        QElapsedTimer t;
        t.start();
        auto stream = decoderFor(kind);
        if (stream->Open(fileFor(kind)) != 0 || !body(stream)) {
            state.SkipWithError("could not decode");
            return;
        }
        const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        best = std::min(best, s);
    }
    report(state, kind, best, bestReference);
}

void BM_LayerDecode(benchmark::State &state)
{
    std::vector<int16_t> block(2048);
    timedRuns(state, static_cast<int>(state.range(0)), [&](const std::shared_ptr<IDecoderStream> &stream) {
        while (stream->ReadBlock(block.data(), 2048) > 0) {
        }
        return true;
    });
}

// The player's part in the benchmark: the preamp always, the filters and bands when asked.
class BenchPlayer : public QObject, public IDSOutCallback {
public:
    explicit BenchPlayer(bool effects)
        : m_effects(effects)
    {
        m_eq.SetSampleRate(44100);
        m_eq.SetBands(5);
        const double a = 14700.0 / 80;
        const float gains[] = {4, -3, 2, 6, -5};
        for (int i = 0; i < 5; ++i)
            m_eq.SetBand(static_cast<uint8_t>(i), gains[i], static_cast<float>(80 * std::pow(a, i / 4.0)),
                         static_cast<float>(std::log(a) / 4));
        m_low = m_dsp.CreateFilter(0, 0, 10000, 44100, 1.5f);
        m_high = m_dsp.CreateFilter(1, 0, 1000, 44100, 1.5f);
    }
    void OnEndOfStream(ISoundOut *) override
    {
        m_ended = true;
        m_loop.quit();
    }
    void OnStatusChanged(ISoundOut *, int) override {}
    void Samples(ISoundOut *, int16_t *s, int bytes, int) override
    {
        const int last = bytes / 2 - 1;
        m_dsp.Amplify(s, last, 0, 0);
        if (!m_effects)
            return;
        m_low->Process(s, last);
        m_high->Process(s, last);
        m_eq.Process(s, last);
    }
    bool m_ended = false;
    QEventLoop m_loop; // sleeps until the end is reported

private:
    bool m_effects;
    DspToolkit m_dsp;
    Equalizer m_eq;
    std::shared_ptr<IAudioFilter> m_low, m_high;
};

// Decoder and DSP chain on one thread, no output: the work the worker does, free of scheduling.
void BM_LayerDecodeDsp(benchmark::State &state)
{
    std::vector<int16_t> block(2048);
    timedRuns(state, static_cast<int>(state.range(0)), [&](const std::shared_ptr<IDecoderStream> &stream) {
        BenchPlayer player(true);
        int n = 0;
        while ((n = stream->ReadBlock(block.data(), 2048)) > 0)
            player.Samples(nullptr, block.data(), n * 2, 2);
        return true;
    });
}

// The own player's chain with every effect switched on, as its panels can set it.
void BM_OwnPlayerChain(benchmark::State &state)
{
    std::vector<int16_t> block(2048);
    timedRuns(state, static_cast<int>(state.range(0)), [&](const std::shared_ptr<IDecoderStream> &stream) {
        const int rate = stream->Info().SampleRate;
        auto dsp = std::make_shared<DspToolkit>();
        auto eq = std::make_shared<Equalizer>();
        eq->SetSampleRate(rate);
        eq->SetBands(DspChain::kBands);
        const float gains[] = {4, -3, 2, 6, -5};
        for (int i = 0; i < DspChain::kBands; ++i) {
            DspChain::Band band;
            DspChain::eqBand(rate, i, band);
            eq->SetBand(static_cast<uint8_t>(i), gains[i], band.centreHz, band.width);
        }
        modDSP::InitEcho(rate, 500, 0.4f);
        DspChain chain;
        chain.setToolkit(dsp);
        chain.setEqualizer(eq);
        chain.setLowPass(dsp->CreateFilter(0, 0, 10000, static_cast<float>(rate), 1.5f));
        chain.setHighPass(dsp->CreateFilter(1, 0, 1000, static_cast<float>(rate), 1.5f));
        chain.setPreampTenths(-35);
        chain.setEchoOn(true);
        chain.setLowPassOn(true);
        chain.setHighPassOn(true);
        chain.setFlangerOn(true);
        chain.setEqOn(true);
        int n = 0;
        while ((n = stream->ReadBlock(block.data(), 2048)) > 0)
            chain.Process(block.data(), n * 2);
        return true;
    });
}

void playThrough(benchmark::State &state, bool effects)
{
    const int kind = static_cast<int>(state.range(0));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
    qputenv("SDL_DISKAUDIODELAY", "0");
    SoundDevice device;
    if (!device.Init(44100, 2, 16, QString())) {
        state.SkipWithError("no SDL disk device");
        return;
    }
    auto out = device.CreateSoundOut();
    timedRuns(state, kind, [&](const std::shared_ptr<IDecoderStream> &stream) {
        BenchPlayer player(effects);
        if (!out->Open(stream, &player) || !out->Play())
            return false;
        if (!player.m_ended)
            player.m_loop.exec();
        out->Open(nullptr, nullptr);
        return true;
    });
}

void BM_LayerPlay(benchmark::State &state)
{
    playThrough(state, false);
}

void BM_LayerPlayDsp(benchmark::State &state)
{
    playThrough(state, true);
}

BENCHMARK(BM_LibavDecode)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerDecode)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerDecodeDsp)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnPlayerChain)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPlay)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPlayDsp)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!makeFixtures()) {
        std::fprintf(stderr, "sound_bench: could not make the 60-second fixtures\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
