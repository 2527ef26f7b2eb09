// The tag reader over files written by lame, ffmpeg and mutagen and over bytes written by
// hand for the edge cases.
#include "library/tags/byte_source.h"
#include "library/tags/module_music.h"
#include "library/tags/tag_text.h"
#include "tag_builder.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace TagBuild;
using ModuleMusic::MemorySource;

namespace {

// The expected values of one record, nine texts in the order in which the tables below fill them
// by position. A text that is left out stays a null QString, which compares equal to an empty one,
// so an omitted field is still checked and must come back empty. Moving a member here would shift
// every positional initialiser, among them the seven empty braces of audioOnly.
struct Expect {
    QString title, artist, album, year, lyrics, lyricist, composer, bitrate, sampleRate;
};

// Joins the nine compared fields into one line for failure messages. An empty field shows as
// nothing between two bars, so its place still tells which field it is.
std::string show(const TagRecord &r)
{
    return QStringList{r.Title, r.Artist, r.Album, r.Year, r.Lyrics, r.Lyricist, r.Composer, r.Bitrate, r.SampleRate}
        .join(QStringLiteral(" | "))
        .toStdString();
}

// Compares all nine fields without stopping at the first difference, so one run lists everything
// that is wrong with a record. Just the title check prints the whole record; the others give the
// case name. Kind, Path and Reserved are not looked at here, and tests that care about them check
// them on their own.
void expectRecord(const TagRecord &r, const Expect &e, const std::string &name)
{
    EXPECT_EQ(r.Title, e.title) << name << ": " << show(r);
    EXPECT_EQ(r.Artist, e.artist) << name;
    EXPECT_EQ(r.Album, e.album) << name;
    EXPECT_EQ(r.Year, e.year) << name;
    EXPECT_EQ(r.Lyrics, e.lyrics) << name;
    EXPECT_EQ(r.Lyricist, e.lyricist) << name;
    EXPECT_EQ(r.Composer, e.composer) << name;
    EXPECT_EQ(r.Bitrate, e.bitrate) << name;
    EXPECT_EQ(r.SampleRate, e.sampleRate) << name;
}

// Writes the bytes below the test root and gives back the full path. An older file of the same
// name is truncated. The QFile closes when the function returns, which flushes its buffer, so the
// reader sees all the bytes.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::root() + QStringLiteral("/tags/") + name;
    QDir().mkpath(TestEnv::root() + QStringLiteral("/tags"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Files made by lame, ffmpeg and mutagen, once per test program.
const QString &generatedFolder()
{
    // Static, so the folder lasts until the program ends and is removed then.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        // Set before the script runs: if the script fails, the failure is reported once and a
        // later call does not start it again.
        made = true;
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(QUORBEL_SOURCE_DIR "/tests/library/tags/make_tag_files.py"), dir.path()});
        // Allows up to two minutes. The wait also returns false when the interpreter could not be
        // started, so that case is reported here as well.
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // The function returns a reference, so the path needs storage that outlives the call.
    static const QString path = dir.path();
    return path;
}

// Valid audio put after or before most hand-made tags, because the reader gives no result without
// an MPEG header. Cases that use it expect 128Kbps and 44KHz unless a Xing or Info frame or other
// audio comes first.
const QByteArray kAudio = mpegFrames(MpegFrame{}, 3); // 128 kbit/s, 44.1 kHz

} // namespace

TEST(TagReaderGenerated, LameAndMutagenFiles)
{
    // The script writes manifest.json beside the audio files, so the folder has to be generated
    // before the manifest is opened.
    const QString dir = generatedFolder();
    QFile manifestFile(dir + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();

    // Expected for the files with Chinese tags. The sample rate is cut to whole kilohertz, not
    // rounded to a decimal: 44.1 kHz reads 44KHz, and in the table below 22.05 gives 22KHz and
    // 11.025 gives 11KHz.
    const Expect zh{QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"), QStringLiteral("岛国之情歌"), QStringLiteral("1977"),
                    QStringLiteral("你问我爱你有多深"), QStringLiteral("孙仪"), QStringLiteral("翁清溪"),
                    QStringLiteral("128Kbps"), QStringLiteral("44KHz")};
    const Expect ascii{QStringLiteral("Moon"), QStringLiteral("Teresa"), QStringLiteral("Songs"), QStringLiteral("1977"),
                       QStringLiteral("You ask me"), QStringLiteral("Sun"), QStringLiteral("Weng"),
                       QStringLiteral("128Kbps"), QStringLiteral("44KHz")};
    // For files that carry no tag: the seven text fields must stay empty and just the two audio
    // fields are filled. Free format has no rate to print, so its bitrate is the unit alone,
    // "Kbps".
    const auto audioOnly = [](const char *kbps, const char *khz) {
        return Expect{{}, {}, {}, {}, {}, {}, {}, QString::fromLatin1(kbps), QString::fromLatin1(khz)};
    };
    // The same tag as zh apart from the lyrics, so a difference in another field would point at
    // the handling of the lyrics frame.
    Expect eng = zh;
    eng.lyrics = QStringLiteral("eng lyrics kept");
    const struct {
        const char *file;
        Expect expect;
    } cases[] = {
        {"cbr128.mp3", audioOnly("128Kbps", "44KHz")},
        {"crc.mp3", audioOnly("128Kbps", "44KHz")},
        {"notag_frame.mp3", audioOnly("160Kbps", "44KHz")},
        {"mpeg2.mp3", audioOnly("64Kbps", "22KHz")},
        {"mpeg25.mp3", audioOnly("32Kbps", "11KHz")},
        {"freeformat.mp3", audioOnly("Kbps", "44KHz")},
        {"v23_enc0.mp3", ascii},
        {"v23_enc1.mp3", zh},
        {"v24_enc0.mp3", ascii},
        {"v24_enc1.mp3", zh},
        {"v24_enc2.mp3", zh},
        {"v24_enc3.mp3", zh},
        {"v24_uslt_eng.mp3", eng},
    };
    for (const auto &c : cases) {
        TagRecord r;
        r.Path = dir + QLatin1Char('/') + QString::fromLatin1(c.file);
        // A file that can't be read ends the whole test here, since comparing its record would
        // only add noise.
        ASSERT_TRUE(ModuleMusic::ReadMusicTag(r)) << c.file;
        EXPECT_EQ(r.Kind, 2) << c.file;
        expectRecord(r, c.expect, c.file);
    }

    // VBR: the mean rate of the Xing block, as mutagen works it out (not the first frame's).
    TagRecord vbr;
    // The rate is an average, so it is compared as a number with a margin of 3 kbit/s against the
    // manifest. chopped(4) takes off the four letters of "Kbps"; the check before it makes sure
    // they are there. An absent manifest entry would read as 0 and fail the comparison.
    vbr.Path = dir + QStringLiteral("/vbr.mp3");
    ASSERT_TRUE(ModuleMusic::ReadMusicTag(vbr));
    ASSERT_TRUE(vbr.Bitrate.endsWith(QLatin1String("Kbps")));
    const int ours = vbr.Bitrate.chopped(4).toInt();
    EXPECT_NEAR(ours, manifest[QStringLiteral("vbr.mp3")].toObject()[QStringLiteral("bitrate")].toInt(), 3) << show(vbr);

    TagRecord wma;
    // The same reader entry handles this format, chosen by the extension, and reports Kind 4
    // instead of 2. Bitrate and sample rate are not compared for it.
    wma.Path = dir + QStringLiteral("/tagged.wma");
    ASSERT_TRUE(ModuleMusic::ReadMusicTag(wma));
    EXPECT_EQ(wma.Kind, 4);
    EXPECT_EQ(wma.Title, QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(wma.Artist, QStringLiteral("邓丽君"));
    EXPECT_EQ(wma.Album, QStringLiteral("岛国之情歌"));
    EXPECT_EQ(wma.Composer, QStringLiteral("翁清溪"));
    EXPECT_EQ(wma.Lyricist, QStringLiteral("孙仪"));
    EXPECT_EQ(wma.Lyrics, QStringLiteral("你问我 爱你有多深"));
    EXPECT_EQ(wma.Year, QStringLiteral("2003"));
}

TEST(TagReaderBytes, HandWrittenMp3Cases)
{
    // The members are version, bitrate index, sample rate index, CRC flag and mono flag. An index
    // means something different in each version: index 8 is 64 kbit/s in MPEG 2 Layer III but 112
    // in MPEG 1, and rate index 1 is 24 kHz instead of 48. A reader using the MPEG 1 tables
    // throughout would fail these cases.
    const MpegFrame mpeg2{2, 8, 1};   // 64 kbit/s, 24 kHz
    // Version 25 stands for MPEG 2.5, where rate index 2 is 8 kHz; the same index is 16 kHz in
    // MPEG 2 and 32 kHz in MPEG 1.
    const MpegFrame mpeg25{25, 4, 2}; // 32 kbit/s, 8 kHz
    const MpegFrame crc{1, 9, 0, true};
    // Bitrate index 0 marks free format: a legal header that names no rate, unlike index 15, which
    // is not a header at all.
    const MpegFrame free{1, 0, 0};
    // A decoy for the case with tag size 257. The size bytes 02 01 carry seven bits each, so 2 *
    // 128 + 1 = 257, and the audio starts at 10 + 257 = 267. The tag's body is filled with a frame
    // of this kind, so a reader that misjudges the size and searches inside the tag reports
    // 160Kbps instead of 128Kbps.
    const MpegFrame mono160{1, 10, 0, false, true};
    const QString moon = QStringLiteral("月亮代表我的心");
    const auto tag = [](QList<Frame> frames, Id3Options o = {}) { return id3v2(frames, o); };
    const auto tit2 = [](int enc, const QString &s) { return Frame{"TIT2", textFrameContent(enc, s)}; };
    const Expect plain{{}, {}, {}, {}, {}, {}, {}, QStringLiteral("128Kbps"), QStringLiteral("44KHz")};
    // Copies the plain expectation and lets the case change just the fields its tag supplies. The
    // audio fields therefore stay checked in tag cases too.
    const auto with = [&](std::function<void(Expect &)> f) {
        Expect e = plain;
        f(e);
        return e;
    };
    // Long enough to make the two ways of writing a size differ, which they do from 128 bytes on.
    // The forty lines take 40 * 7 bytes for the characters and blanks plus 70 digits, 350 in all,
    // and 349 once the last blank is trimmed.
    QString longLyrics;
    for (int i = 0; i < 40; ++i)
        longLyrics += QStringLiteral("第%1行 ").arg(i);
    longLyrics = longLyrics.trimmed();

    Id3Options v24;
    v24.major = 4;
    Id3Options v23unsync;
    v23unsync.unsync = true;
    Id3Options v24unsync = v24;
    v24unsync.unsync = true;
    Id3Options v23ext;
    // In ID3v2.3 the size of the extended header leaves out its own four bytes: 6 here means 10
    // bytes to pass over before the first frame.
    v23ext.extendedHeader = be32(6) + QByteArray(6, '\0');
    Id3Options v23extCrc;
    // Flag 80 00 announces a CRC, so the counted part is two flag bytes, four of padding size and
    // four of CRC: 10, or 14 with the size field.
    v23extCrc.extendedHeader = be32(10) + QByteArray("\x80\x00", 2) + be32(0) + be32(0xDEADBEEF);
    Id3Options v24ext = v24;
    // ID3v2.4 counts the size field itself and writes it with seven bits per byte: 4 + 1 + 1 = 6
    // in total. Applying the 2.3 rule would skip four bytes too many and lose the title.
    v24ext.extendedHeader = syncsafe(6) + QByteArray("\x01\x00", 2);
    Id3Options v24footer = v24;
    // The footer adds ten bytes that the size in the tag header does not include, so the audio
    // starts that much later.
    v24footer.footer = true;
    v24footer.padding = 20;
    Id3Options v24plain = v24;
    // A 2.4 tag whose frame sizes are plain 32-bit numbers, as in 2.3. The version alone therefore
    // doesn't tell how to read a size.
    v24plain.plainSizesIn24 = true;
    Id3Options v22;
    v22.major = 2;
    // In little-endian UTF-16 this is FF 00 FF 00 08 67. Unsynchronising puts a 00 after each FF
    // that is followed by 00, and unless these are taken out again the later code units shift by a
    // byte and turn into other characters.
    const QString ff = QStringLiteral("ÿÿ月"); // U+00FF gives FF bytes to unsynchronise

    // Each case is a whole file in memory, with the result of the call and the record it should
    // give. The search for a header covers 8192 start offsets: after 8191 zero bytes the audio is
    // still found, after 8192 it is not. The header FF FB 9C 00 is refused because 9C holds the
    // rate bits 11, index 3, which is reserved.
    const struct {
        const char *name;
        QByteArray bytes;
        bool ok;
        Expect expect;
    } cases[] = {
        {"gbk_in_id3v1",
         kAudio + id3v1(gbk(QStringLiteral("月亮")), gbk(QStringLiteral("邓丽君")), gbk(QStringLiteral("岛国")), "1999", "", 17),
         true, with([](Expect &e) {
             // ID3v1 has no byte that names an encoding, so the reader has to arrive at GBK from
             // the text bytes themselves.
             e.title = QStringLiteral("月亮");
             e.artist = QStringLiteral("邓丽君");
             e.album = QStringLiteral("岛国");
             e.year = QStringLiteral("1999");
         })},
        {"id3v1_title_loses_dashes_extension_and_artist",
         kAudio + id3v1("Artist - Song.MP3", "Artist", "", "", "", 0), true, with([](Expect &e) {
             // The dash, the extension and the artist's name are cut out of the title, but nothing
             // is trimmed afterwards: the blanks on both sides of the dash remain, which makes the
             // two in front of "Song". The extension is dropped although it is in upper case.
             e.title = QStringLiteral("  Song");
             e.artist = QStringLiteral("Artist");
         })},
        {"id3v1_marker_in_lower_case", kAudio + id3v1("Song", "", "", "", "", 0, ' ', "tag"), true,
         with([](Expect &e) { e.title = QStringLiteral("Song"); })},
        {"id3v2_identifier_in_lower_case_is_none", QByteArray("id3\x03\x00\x00\x00\x00\x00\x10", 10) + kAudio, true, plain},
        {"encoding0_gbk", tag({tit2(0, moon)}) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"encoding0_utf8", tag({Frame{"TIT2", '\0' + moon.toUtf8()}}) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"encoding1_big_endian_bom",
         tag({Frame{"TPE1", QByteArray("\x01\xFE\xFF", 3) + utf16be(QStringLiteral("邓丽君")) + QByteArray(2, '\0')}}) + kAudio,
         true, with([](Expect &e) { e.artist = QStringLiteral("邓丽君"); })},
        {"encoding1_without_bom_is_little_endian",
         tag({Frame{"TALB", '\x01' + utf16le(QStringLiteral("岛国"))}}) + kAudio, true,
         with([](Expect &e) { e.album = QStringLiteral("岛国"); })},
        {"encoding2", tag({tit2(2, moon)}, v24) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"encoding3", tag({tit2(3, moon)}, v24) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"uslt_language_and_descriptor",
         tag({Frame{"USLT", usltContent(1, "chi", QStringLiteral("描述"), QStringLiteral("歌词  第一行"))}}) + kAudio, true,
         with([](Expect &e) { e.lyrics = QStringLiteral("歌词 第一行"); })},
        {"uslt_language_fra_is_not_lyrics",
         tag({Frame{"USLT", usltContent(0, "fra", QString(), QStringLiteral("paroles"))}}) + kAudio, true,
         with([](Expect &e) { e.lyrics = QStringLiteral("paroles"); })},
        {"uslt_with_an_unknown_encoding_is_read_whole", tag({Frame{"USLT", QByteArray("eng  words")}}) + kAudio,
         true, with([](Expect &e) { e.lyrics = QStringLiteral(" words"); })},
        {"all_text_frames",
         tag({tit2(1, QStringLiteral("T")), Frame{"TPE1", textFrameContent(1, QStringLiteral("A"))},
              Frame{"TALB", textFrameContent(1, QStringLiteral("B"))}, Frame{"TCOM", textFrameContent(1, QStringLiteral("C"))},
              Frame{"TEXT", textFrameContent(1, QStringLiteral("L"))}, Frame{"TYER", textFrameContent(0, QStringLiteral("2001"))}}) +
             kAudio,
         true, with([](Expect &e) {
             // A different letter per frame, so two frames stored in each other's field would
             // show.
             e.title = QStringLiteral("T");
             e.artist = QStringLiteral("A");
             e.album = QStringLiteral("B");
             e.composer = QStringLiteral("C");
             e.lyricist = QStringLiteral("L");
             e.year = QStringLiteral("2001");
         })},
        {"id3v2_overwrites_id3v1",
         tag({tit2(3, QStringLiteral("New"))}) + kAudio + id3v1("Old", "Singer", "", "", "", 0), true, with([](Expect &e) {
             // The newer tag replaces just the fields it carries. It has no artist frame, so the
             // one from ID3v1 stays.
             e.title = QStringLiteral("New");
             e.artist = QStringLiteral("Singer");
         })},
        {"v23_unsynchronised_tag", tag({tit2(1, ff), Frame{"TPE1", textFrameContent(1, QStringLiteral("ÿ"))}}, v23unsync) + kAudio,
         true, with([&](Expect &e) {
             // In 2.3 unsynchronisation covers the tag as a whole, so it has to be undone before
             // the frame sizes are used. The second frame is there to show that the walk still
             // lands on the right byte after the first.
             e.title = ff;
             e.artist = QStringLiteral("ÿ");
         })},
        {"v24_unsynchronised_frames", tag({tit2(1, ff)}, v24unsync) + kAudio, true, with([&](Expect &e) { e.title = ff; })},
        {"v23_extended_header", tag({tit2(3, moon)}, v23ext) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"v23_extended_header_with_crc", tag({tit2(3, moon)}, v23extCrc) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"v24_extended_header", tag({tit2(3, moon)}, v24ext) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"v24_footer", tag({tit2(3, moon)}, v24footer) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"v24_syncsafe_sizes_of_long_frames",
         tag({Frame{"USLT", usltContent(3, "chi", QString(), longLyrics)}, tit2(3, moon)}, v24) + kAudio, true,
         with([&](Expect &e) {
             // The lyrics frame stands first, so the title is found only if the size of the lyrics
             // was read correctly.
             e.lyrics = longLyrics;
             e.title = moon;
         })},
        {"v24_with_plain_sizes", tag({Frame{"USLT", usltContent(3, "chi", QString(), longLyrics)}, tit2(3, moon)}, v24plain) + kAudio,
         true, with([&](Expect &e) {
             // The same frames with plain sizes. A length of 349 is stored as 00 00 01 5D; read
             // with seven bits per byte it would be 128 + 93 = 221, and the walk would go on in
             // the middle of the lyrics.
             e.lyrics = longLyrics;
             e.title = moon;
         })},
        {"v22_frames", tag({Frame{"TT2", textFrameContent(1, moon)}, Frame{"TP1", textFrameContent(0, QStringLiteral("S"))}}, v22) + kAudio,
         true, with([&](Expect &e) {
             // ID3v2.2 frames have three-letter names and three-byte sizes, a header of six bytes
             // instead of ten, so they need a walk of their own.
             e.title = moon;
             e.artist = QStringLiteral("S");
         })},
        {"picture_before_title_is_passed_over",
         tag({Frame{"APIC", QByteArray(2 << 20, '\xFF')}, tit2(3, moon)}) + kAudio, true, with([&](Expect &e) { e.title = moon; })},
        {"frame_running_past_the_tag_ends_the_walk",
         [&] {
             // Overwrites the size that follows the four letters of the second frame's name. The
             // tag keeps its length and its header stays true, so the audio behind it is still
             // found and the title read before the bad frame is kept.
             QByteArray t = tag({tit2(3, QStringLiteral("kept")), Frame{"TPE1", textFrameContent(3, QStringLiteral("cut"))}});
             t.replace(t.indexOf("TPE1") + 4, 4, be32(5000));
             return t + kAudio;
         }(),
         true, with([](Expect &e) { e.title = QStringLiteral("kept"); })},
        {"padding_ends_the_walk", tag({tit2(3, QStringLiteral("a"))}, Id3Options{3, false, {}, 400}) + kAudio, true,
         with([](Expect &e) { e.title = QStringLiteral("a"); })},
        {"tag_size_257_audio_at_267",
         QByteArray("ID3\x03\x00\x00\x00\x00\x02\x01", 10) + mpegFrames(mono160, 1).left(257) + kAudio, true, plain},
        {"mpeg1_with_crc", tag({tit2(3, QStringLiteral("c"))}) + mpegFrames(crc, 3), true,
         with([](Expect &e) { e.title = QStringLiteral("c"); })},
        {"crc_header_later_in_the_window", QByteArray(100, '\0') + mpegFrames(crc, 3), true, plain},
        {"mpeg2_layer3", mpegFrames(mpeg2, 3), true, with([](Expect &e) {
             e.bitrate = QStringLiteral("64Kbps");
             e.sampleRate = QStringLiteral("24KHz");
         })},
        {"mpeg25_layer3", mpegFrames(mpeg25, 3), true, with([](Expect &e) {
             e.bitrate = QStringLiteral("32Kbps");
             e.sampleRate = QStringLiteral("8KHz");
         })},
        {"free_format", mpegFrames(free, 3), true, with([](Expect &e) { e.bitrate = QStringLiteral("Kbps"); })},
        {"xing_vbr_mean_rate", xingFrame(MpegFrame{}, "Xing", 100, 62694) + kAudio, true,
         with([](Expect &e) { e.bitrate = QStringLiteral("192Kbps"); })},
        {"info_cbr_keeps_the_frame_rate", xingFrame(MpegFrame{}, "Info", 100, 62694) + kAudio, true, plain},
        {"xing_in_mono_mpeg2", xingFrame(MpegFrame{2, 8, 1, false, true}, "Xing", 100, 24000) + mpegFrames(MpegFrame{2, 8, 1, false, true}, 2),
         true, with([](Expect &e) {
             // The mean rate is bytes * 8 over playing time. An MPEG 2 frame holds 576 samples:
             // 100 * 576 / 24000 = 2.4 s, and 24000 * 8 / 2.4 = 80 kbit/s. The MPEG 1 case above
             // has 1152 samples per frame, so 62694 bytes give 192 kbit/s. The Xing block also
             // starts earlier here, at byte 13 of the frame instead of 36, because mono MPEG 2 has
             // less side information.
             e.bitrate = QStringLiteral("80Kbps");
             e.sampleRate = QStringLiteral("24KHz");
         })},
        {"lone_sync_in_junk_is_not_a_frame", QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(600, '\0') + mpegFrames(mpeg2, 3), true,
         with([](Expect &e) {
             // The first four bytes look like a 128 kbit/s header, whose frame would be 144 *
             // 128000 / 44100 = 417 bytes long. At offset 417 there are only zeros, so it is
             // rejected and the search goes on to the real frames at 604.
             e.bitrate = QStringLiteral("64Kbps");
             e.sampleRate = QStringLiteral("24KHz");
         })},
        {"bitrate_index_15_is_no_header", QByteArray("\xFF\xFB\xF0\x00", 4) + QByteArray(10, '\0'), false, {}},
        {"sample_rate_index_3_is_no_header", QByteArray("\xFF\xFB\x9C\x00", 4) + QByteArray(10, '\0'), false, {}},
        {"header_at_the_last_offset_of_the_window", QByteArray(8191, '\0') + kAudio, true, plain},
        {"header_past_the_window", QByteArray(8192, '\0') + kAudio, false, {}},
        {"tags_without_audio_give_nothing", tag({tit2(3, moon)}) + QByteArray(9000, '\0') + id3v1("x", "", "", "", "", 0), false, {}},
        {"tag_claiming_more_than_the_file", QByteArray("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + kAudio, false, {}},
        {"empty_file", QByteArray(), false, {}},
    };
    // The case name becomes the file name, which makes the file of a failing case easy to find
    // under the test root.
    for (const auto &c : cases) {
        TagRecord r;
        r.Path = writeFile(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), c.bytes);
        const bool ok = ModuleMusic::ReadMusicTag(r);
        // A wrong result stops the table, as the record would then be compared with the wrong
        // expectation. When the call fails, the record must be empty even if the file had readable
        // tags, as in the case with tags but no audio.
        ASSERT_EQ(ok, c.ok) << c.name << ": " << show(r);
        if (ok)
            expectRecord(r, c.expect, c.name);
        else
            expectRecord(r, {}, c.name); // nothing handed back
    }
}

TEST(TagReaderBytes, FailureLeavesTheCallersValues)
{
    TagRecord r;
    // The title in this file is readable, but no audio follows. The tag's title must therefore not
    // replace the caller's, while Kind is filled in from the extension even though the call fails.
    r.Path = writeFile(QStringLiteral("no_audio.mp3"), id3v2({Frame{"TIT2", textFrameContent(3, QStringLiteral("tag"))}}));
    r.Title = QStringLiteral("caller");
    r.Reserved = 7;
    EXPECT_FALSE(ModuleMusic::ReadMusicTag(r));
    EXPECT_EQ(r.Title, QStringLiteral("caller"));
    EXPECT_EQ(r.Kind, 2);
    EXPECT_EQ(r.Reserved, 7);

    // An ID3v1 field of blanks or NULs leaves the member as the caller set it.
    TagRecord blank;
    blank.Path = writeFile(QStringLiteral("blank.mp3"), kAudio + id3v1("", "", "   ", "\0\0\0\0", "", 0));
    // The audio is valid and the call succeeds, so the album survives because of the blank field
    // and not because of a failure.
    blank.Album = QStringLiteral("mine");
    ASSERT_TRUE(ModuleMusic::ReadMusicTag(blank));
    EXPECT_EQ(blank.Album, QStringLiteral("mine"));

    // For a path with no file behind it even Kind keeps its old value, in contrast to the first
    // record, whose file exists but holds no audio.
    TagRecord missing;
    missing.Path = TestEnv::root() + QStringLiteral("/none.mp3");
    missing.Kind = 99;
    EXPECT_FALSE(ModuleMusic::ReadMusicTag(missing));
    EXPECT_EQ(missing.Kind, 99);

    // The bytes are good MPEG audio. The extension decides, so the file is refused and Kind is 0.
    TagRecord other;
    other.Path = writeFile(QStringLiteral("song.ogg"), kAudio);
    EXPECT_FALSE(ModuleMusic::ReadMusicTag(other));
    EXPECT_EQ(other.Kind, 0);
}

TEST(TagReaderBytes, OnlyRegularFilesAreRead)
{
    const QString fifo = TestEnv::root() + QStringLiteral("/pipe.mp3");
    // Opening a FIFO for reading normally blocks until a writer appears. The type has to be
    // checked without such an open, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TagRecord r;
    r.Path = fifo;
    EXPECT_FALSE(ModuleMusic::ReadMusicTag(r)); // returns at once: nobody writes the FIFO
    EXPECT_FALSE(ModuleMusic::ReadMp3Tag(r));
    // The source refuses the FIFO by itself, so code that opens one without going through
    // ReadMusicTag is covered too.
    ModuleMusic::FileSource direct(fifo);
    EXPECT_FALSE(direct.isOpen());

    const QString folder = TestEnv::root() + QStringLiteral("/folder.mp3");
    // A folder whose name ends in .mp3 passes the extension test and has to be turned down by its
    // type.
    QDir().mkpath(folder);
    r.Path = folder;
    EXPECT_FALSE(ModuleMusic::ReadMusicTag(r));

    // A link to a regular file is followed. The kind comes from the name of the link, as real.bin
    // has no music extension.
    const QString target = writeFile(QStringLiteral("real.bin"), kAudio);
    const QString link = TestEnv::root() + QStringLiteral("/link.mp3");
    ASSERT_TRUE(QFile::link(target, link));
    r.Path = link;
    EXPECT_TRUE(ModuleMusic::ReadMusicTag(r));
    EXPECT_EQ(r.Bitrate, QStringLiteral("128Kbps"));
}

// Every prefix of one small file: no read past the bytes there, and either no result or the
// values the whole file gives.
TEST(TagReaderBytes, EveryPrefixOfASmallMp3)
{
    // Two UTF-16 frames, a one-byte text and 16 bytes of padding, so the cuts fall inside frame
    // headers, encoded text and padding alike.
    const QByteArray tag = id3v2({Frame{"TIT2", textFrameContent(1, QStringLiteral("月亮"))},
                                  Frame{"USLT", usltContent(1, "chi", QStringLiteral("d"), QStringLiteral("歌词"))},
                                  Frame{"TPE1", textFrameContent(0, QStringLiteral("A"))}},
                                 Id3Options{3, false, {}, 16});
    const QByteArray file = tag + mpegFrames(MpegFrame{}, 2) + id3v1("", "", "", "1999", "", 0);
    // Runs from the empty file up to and including the whole one, so the last round checks the
    // complete result.
    for (qsizetype n = 0; n <= file.size(); ++n) {
        MemorySource source(file.left(n));
        TagRecord r;
        const bool ok = ModuleMusic::readMp3(source, r);
        // Four bytes after the tag are enough: one complete header is accepted when the data ends
        // before the next frame could be checked. With fewer bytes there is no result, however
        // much of the tag is present.
        ASSERT_EQ(ok, n >= tag.size() + 4) << n;
        if (!ok)
            continue;
        ASSERT_EQ(r.Title, QStringLiteral("月亮")) << n;
        ASSERT_EQ(r.Lyrics, QStringLiteral("歌词")) << n;
        ASSERT_EQ(r.Artist, QStringLiteral("A")) << n;
        // ID3v1 is the last 128 bytes of a file. One byte less and its marker is no longer at that
        // distance from the end, so the year appears only in the last round.
        ASSERT_EQ(r.Year, n == file.size() ? QStringLiteral("1999") : QString()) << n;
        ASSERT_EQ(r.Bitrate, QStringLiteral("128Kbps")) << n;
    }
}

TEST(TagReaderText, LeadingNumbers)
{
    // Leading blanks, a plus sign, leading zeros and zeros at the end of the fraction go away,
    // whatever follows the number is ignored, and text without a number gives "0". The twenty
    // nines exceed 64 bits and must come back digit for digit, which a conversion through an
    // integer or a double would not manage.
    const struct {
        const char *in, *out;
    } cases[] = {{"44.1 kHz", "44.1"}, {" 2003", "2003"}, {"", "0"},     {"abc", "0"},      {"-12.50x", "-12.5"},
                 {"+7", "7"},          {"007", "7"},      {"1.000", "1"}, {".5", "0.5"},      {"64 kbps", "64"},
                 {"\t9", "9"},         {"0", "0"},        {"-0", "0"},    {"99999999999999999999", "99999999999999999999"}};
    for (const auto &c : cases)
        EXPECT_EQ(ModuleMusic::TagText::leadingNumber(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TagReaderText, MediaKindsAndGuids)
{
    // The extension is matched without regard to case and taken from the last name of the path:
    // "/a.mp3/b" has none, and "x.mp3.txt" counts as txt. Unknown extensions give 0.
    const struct {
        const char *name;
        int kind;
    } cases[] = {{"/a/b.MP3", 2},  {"x.Mp3", 2},   {"x.WMV", 12},  {"x.wma", 4},     {"x.asf", 4},  {"x.wm", 4},
                 {"x.wmd", 4},     {"x.mpg", 8},   {"x.VOB", 8},   {"x.aiff", 16},   {"x.mid", 1},  {"x.rmi", 1},
                 {"noext", 0},     {"", 0},        {"x.ogg", 0},   {"/a.mp3/b", 0}, {"x.mp3.txt", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ModuleMusic::GetMediaKind(QString::fromUtf8(c.name)), c.kind) << c.name;
    // The first three groups of a binary GUID are little-endian, so the bytes 30 26 B2 75 are
    // printed as 75B22630; the last two groups keep their order.
    EXPECT_EQ(ModuleMusic::GuidToString(guid(kAsfHeader)), QStringLiteral("{75B22630-668E-11CF-A6D9-00AA0062CE6C}"));
    // A GUID has 16 bytes. One byte short gives an empty string instead of a partly filled one.
    EXPECT_EQ(ModuleMusic::GuidToString(QByteArray(15, 'x')), QString());
}
