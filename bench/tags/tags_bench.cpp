// Reading the tags of 10,000 MP3 and WMA files (5,000 of each: ID3v2.3 in UTF-16 with a
// 64 KiB cover picture, lyrics, an Info frame and ID3v1; ASF with codec list, file and
// stream properties, content and extended content descriptions) with ModuleMusic against
// TagLib reading the same files, the same values, in the same run. Target: at most 1x.
#include "library/tags/module_music.h"
#include "tests/library/tags/tag_builder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/asffile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cstdio>

#include "bench/support/ratio_reporter.h"

using namespace TagBuild;

namespace {

// Sets how many files of each kind main() generates, so a pass over one list reads 5000 files. The
// texts main() prints spell out 5,000 and 10,000 themselves and have to change with it.
constexpr int kFilesPerKind = 5000;
// Both lists are filled by main() before the benchmarks run. They stand at namespace scope because
// a benchmark function receives nothing but its State.
QStringList mp3Files;
QStringList wmaFiles;

// The number i goes into the ID3v2 and the ID3v1 title, so no two files are equal. The ID3v2 tag
// has to come first and the ID3v1 block last, since readers look for them at the two ends of a
// file.
QByteArray makeMp3(int i)
{
    const QString n = QString::number(i);
    QString lyrics;
    // Ten lines of 6 characters (k below 10) and twenty of 7 make lyrics of 200 characters.
    for (int k = 0; k < 30; ++k)
        lyrics += QStringLiteral("第%1行歌词，").arg(k);
    // The picture's header holds NUL bytes, so its length is given: 1 + 10 ("image/jpeg") + 1 + 1
    // + 1 = 14. Without it the QByteArray would end at the first NUL. The 65,536 picture bytes are
    // filler, and composer, lyricist and lyrics stand behind them, so a reader has to get past the
    // picture to find those.
    const QByteArray tag = id3v2({Frame{"TIT2", textFrameContent(1, QStringLiteral("月亮代表我的心 ") + n)},
                                  Frame{"TPE1", textFrameContent(1, QStringLiteral("邓丽君"))},
                                  Frame{"TALB", textFrameContent(1, QStringLiteral("岛国之情歌"))},
                                  Frame{"TYER", textFrameContent(0, QStringLiteral("1977"))},
                                  Frame{"APIC", QByteArray("\x00image/jpeg\x00\x03\x00", 14) + QByteArray(64 << 10, '\x5A')},
                                  Frame{"TCOM", textFrameContent(1, QStringLiteral("翁清溪"))},
                                  Frame{"TEXT", textFrameContent(1, QStringLiteral("孙仪"))},
                                  Frame{"USLT", usltContent(1, "chi", QString(), lyrics)}},
                                 Id3Options{3, false, {}, 1024});
    const MpegFrame f;
    // The Info frame states 40 frames, the number mpegFrames() then appends. The 40s have to
    // change together, or the header no longer describes the audio that follows.
    return tag + xingFrame(f, "Info", 40, 40 * 417) + mpegFrames(f, 40) +
           id3v1("Moon " + n.toLatin1(), "Teresa", "Songs", "1977", "", 17);
}

// The play duration is in units of 100 ns and includes the preroll: 130,000,000 units are 13 s,
// less 3000 ms gives the 10 s of real playing time.
QByteArray makeWma(int i)
{
    const QString n = QString::number(i);
    // File properties: play duration 10 s, preroll 3000 ms, max bit rate 64000.
    const QByteArray fileProps = asfObject("8CABDCA1-A947-11CF-8EE4-00C00C205365",
                                           QByteArray(16, '\1') + le(200000, 8) + le(0, 8) + le(100, 8) + le(130000000, 8) +
                                               le(130000000, 8) + le(3000, 8) + le(2, 4) + le(2000, 4) + le(2000, 4) + le(64000, 4));
    // Stream properties of an audio stream (WAVEFORMATEX: WMA v2, stereo, 44.1 kHz, 8000 B/s).
    const QByteArray wave = le(0x0161, 2) + le(2, 2) + le(44100, 4) + le(8000, 4) + le(2000, 2) + le(16, 2) + le(0, 2);
    // The length of the type-specific data is taken from wave itself, 2 + 2 + 4 + 4 + 2 + 2 + 2 =
    // 18 bytes, so it stays right when wave changes. The following zero is the length of the error
    // correction data, which is why nothing comes after wave.
    const QByteArray streamProps =
        asfObject("B7DC0791-A9B7-11CF-8EE6-00C00C205365", guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B") +
                                                              guid("20FB5700-5B55-11CF-A8FD-00805F5C442B") + le(0, 8) +
                                                              le(wave.size(), 4) + le(0, 4) + le(1, 2) + le(0, 4) + wave);
    // ASF's content description has no field for album, composer, lyricist, year or lyrics, so
    // these go into the extended one under their WM/ names. The same names are looked up in
    // taglibWma().
    return asfFile({fileProps, streamProps,
                    asfCodecList(2, QStringLiteral("Windows Media Audio 9.2"), QStringLiteral("64 kbps, 44 kHz, stereo 1-pass CBR")),
                    asfContent(QStringLiteral("甜蜜蜜 ") + n, QStringLiteral("邓丽君"), QStringLiteral("(C) 1979 Label")),
                    asfExtended({{QStringLiteral("WM/AlbumTitle"), 0, Descriptor::text(QStringLiteral("甜蜜蜜"))},
                                 {QStringLiteral("WM/Composer"), 0, Descriptor::text(QStringLiteral("印尼民谣"))},
                                 {QStringLiteral("WM/Writer"), 0, Descriptor::text(QStringLiteral("庄奴"))},
                                 {QStringLiteral("WM/Year"), 0, Descriptor::text(QStringLiteral("1979"))},
                                 {QStringLiteral("WM/Lyrics"), 0, Descriptor::text(QStringLiteral("甜蜜蜜 你笑得甜蜜蜜"))},
                                 {QStringLiteral("IsVBR"), 2, le(0, 4)}})},
                   -1, QByteArray(8192, '\0'));
}

// A failure is only reported and the run goes on. The check in main() looks at the first file of
// each kind, so watch stderr for the others.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Adding up the lengths makes the result depend on every value read, and it is 0 only when nothing
// was found. The sum is not comparable with TagLib's: bit rate and sample rate are strings here
// and add their length, while the TagLib functions add 1 for each.
std::size_t ours(const QStringList &files)
{
    std::size_t found = 0;
    for (const QString &path : files) {
        TagRecord r;
        r.Path = path;
        if (ModuleMusic::ReadMusicTag(r))
            found += std::size_t(r.Title.size() + r.Artist.size() + r.Album.size() + r.Year.size() + r.Lyrics.size() +
                                 r.Lyricist.size() + r.Composer.size() + r.Bitrate.size() + r.SampleRate.size());
    }
    return found;
}

// Opens each file with its audio properties read in the Fast style, because ours() delivers bit
// rate and sample rate too. A file that TagLib rejects adds nothing to the sum.
std::size_t taglibMp3(const QStringList &files)
{
    std::size_t found = 0;
    for (const QString &path : files) {
        TagLib::MPEG::File f(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
        if (!f.isValid() || !f.audioProperties())
            continue;
        const TagLib::Tag *t = f.tag();
        found += t->title().size() + t->artist().size() + t->album().size() + std::size_t(t->year() > 0);
        // TagLib's general Tag has no composer, lyricist or lyrics, so these are taken from the
        // ID3v2 frames by id, the first frame of each.
        if (TagLib::ID3v2::Tag *v2 = f.ID3v2Tag()) {
            const TagLib::ID3v2::FrameListMap &frames = v2->frameListMap();
            for (const char *id : {"TCOM", "TEXT", "USLT"})
                if (const auto it = frames.find(id); it != frames.end() && !it->second.isEmpty())
                    found += it->second.front()->toString().size();
        }
        found += std::size_t(f.audioProperties()->bitrate() > 0) + std::size_t(f.audioProperties()->sampleRate() > 0);
    }
    return found;
}

std::size_t taglibWma(const QStringList &files)
{
    std::size_t found = 0;
    for (const QString &path : files) {
        TagLib::ASF::File f(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
        if (!f.isValid() || !f.audioProperties())
            continue;
        TagLib::ASF::Tag *t = f.tag();
        found += t->title().size() + t->artist().size() + std::size_t(t->year() > 0);
        // The album is counted through its attribute and not through t->album() as well, which
        // would read it twice. WM/Year is absent from the names because t->year() above already
        // covers it.
        const TagLib::ASF::AttributeListMap &attributes = t->attributeListMap();
        for (const char *name : {"WM/AlbumTitle", "WM/Composer", "WM/Writer", "WM/Lyrics"})
            if (const auto it = attributes.find(name); it != attributes.end() && !it->second.isEmpty())
                found += it->second.front().toString().size();
        found += std::size_t(f.audioProperties()->bitrate() > 0) + std::size_t(f.audioProperties()->sampleRate() > 0);
    }
    return found;
}

void BM_OursMp3(benchmark::State &state)
{
    // Each iteration reads the whole list. Handing the sum to DoNotOptimize keeps the compiler
    // from dropping the reads as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(mp3Files));
}
void BM_TagLibMp3(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(taglibMp3(mp3Files));
}
void BM_OursWma(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(wmaFiles));
}
void BM_TagLibWma(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(taglibWma(wmaFiles));
}

// With the count fixed at 5, Google Benchmark appends "/iterations:5" to the name, which timeOf()
// below relies on. Another count here needs the same change there. All four use one time unit, so
// the ratios can divide their times directly.
BENCHMARK(BM_OursMp3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TagLibMp3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OursWma)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TagLibWma)->Unit(benchmark::kMillisecond)->Iterations(5);

// Looks for the exact name, "BM_OursMp3/iterations:5" for instance. It gives 0 when that benchmark
// did not run, as when a filter on the command line left it out.
double timeOf(const BenchSupport::RatioReporter &r, const char *name)
{
    const auto it = r.times.find(std::string(name) + "/iterations:5");
    return it == r.times.end() ? 0.0 : it->second;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The folder is deleted when dir goes out of scope, so dir has to live in main() until the
    // benchmarks have run.
    QTemporaryDir dir;
    for (int i = 0; i < kFilesPerKind; ++i) {
        mp3Files << dir.path() + QStringLiteral("/%1.mp3").arg(i);
        write(mp3Files.last(), makeMp3(i));
        wmaFiles << dir.path() + QStringLiteral("/%1.wma").arg(i);
        write(wmaFiles.last(), makeWma(i));
    }
    // Both sides must find the values, or the comparison means nothing.
    if (ours(mp3Files.mid(0, 1)) == 0 || taglibMp3(mp3Files.mid(0, 1)) == 0 || ours(wmaFiles.mid(0, 1)) == 0 ||
        taglibWma(wmaFiles.mid(0, 1)) == 0) {
        std::fprintf(stderr, "a reader found nothing in the generated files\n");
        return 1;
    }
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double oursMp3 = timeOf(reporter, "BM_OursMp3"), tagMp3 = timeOf(reporter, "BM_TagLibMp3");
    const double oursWma = timeOf(reporter, "BM_OursWma"), tagWma = timeOf(reporter, "BM_TagLibWma");
    // TagLib's times are the divisors below, so a missing one ends the program here, with exit
    // code 0.
    if (tagMp3 <= 0 || tagWma <= 0) {
        std::printf("tags of 10,000 files: not measured\n");
        return 0;
    }
    std::printf("tags of 5,000 MP3 files: %.2fx TagLib's time (target <= 1x)\n", oursMp3 / tagMp3);
    std::printf("tags of 5,000 WMA files: %.2fx TagLib's time (target <= 1x)\n", oursWma / tagWma);
    // This is the ratio of the sums, not the mean of the two ratios, so the slower kind weighs
    // more: 300 and 100 ms against 600 and 100 ms give 400 / 700 = 0.57, where the mean of 0.5 and
    // 1.0 would be 0.75.
    std::printf("tags of 10,000 MP3 and WMA files: %.2fx TagLib's time (target <= 1x)\n",
                (oursMp3 + oursWma) / (tagMp3 + tagWma));
    return 0;
}
