// The ASF header walk: codec list, content description, extended content description, and
// headers that are damaged or claim more objects than they hold.
#include "library/tags/byte_source.h"
#include "library/tags/module_music.h"
#include "tag_builder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace TagBuild;
using ModuleMusic::MemorySource;

namespace {

QByteArray le16(int v) { return le(std::uint64_t(v), 2); }

// Built during static initialisation. That works because the GUID texts it uses are pointers to
// literals, set before any dynamic initialiser runs.
const QByteArray kCodec = asfCodecList(2, QStringLiteral("Windows Media Audio 9"), QStringLiteral("64 kbps, 44 kHz, stereo 1-pass CBR"));
const QByteArray kContent = asfContent(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"), QStringLiteral("(C) 2003 Label"));

// Keeps the reader's return value next to the record, so a test can look at both.
struct Result {
    bool ok = false;
    TagRecord r;
};

// Runs the reader over an in-memory file. start fills the record beforehand, which lets a case
// show whether a field is overwritten or kept.
Result read(const QByteArray &bytes, TagRecord start = {})
{
    MemorySource s(bytes);
    Result out;
    out.r = start;
    out.ok = ModuleMusic::readAsf(s, out.r);
    return out;
}

} // namespace

// Reads one file twice: into a record, where fields are merged and tidied, and as a plain list of
// attributes, where they stay as stored.
TEST(TagReaderAsf, ContentAndExtendedDescriptions)
{
    const QByteArray file = asfFile({kCodec, kContent,
                                     asfExtended({{QStringLiteral("WM/AlbumTitle"), 0, Descriptor::text(QStringLiteral("岛国之情歌"))},
                                                  {QStringLiteral("WM/Composer"), 0, Descriptor::text(QStringLiteral("翁清溪"))},
                                                  {QStringLiteral("WM/Writer"), 0, Descriptor::text(QStringLiteral("孙仪"))},
                                                  {QStringLiteral("IsVBR"), 2, le(0, 4)},
                                                  {QStringLiteral("WM/TrackNumber"), 3, le(7, 4)},
                                                  {QStringLiteral("Odd"), 9, QByteArray("abc")},
                                                  {QStringLiteral("WM/Lyrics"), 0, Descriptor::text(QStringLiteral("你问我  爱你"))},
                                                  {QStringLiteral("Author"), 0, Descriptor::text(QStringLiteral("not this one"))},
                                                  {QStringLiteral("WM/Year"), 0, Descriptor::text(QStringLiteral("2005-01-01"))}})});
    const Result res = read(file);
    ASSERT_TRUE(res.ok);
    const TagRecord &r = res.r;
    EXPECT_EQ(r.Title, QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(r.Artist, QStringLiteral("邓丽君")); // "Author" only fills an empty artist
    EXPECT_EQ(r.Album, QStringLiteral("岛国之情歌"));
    EXPECT_EQ(r.Composer, QStringLiteral("翁清溪"));
    EXPECT_EQ(r.Lyricist, QStringLiteral("孙仪"));
    // The record has the double space folded into one; the attribute list further down still has
    // both.
    EXPECT_EQ(r.Lyrics, QStringLiteral("你问我 爱你"));
    EXPECT_EQ(r.Year, QStringLiteral("2005")); // the content description's 2003, then WM/Year
    // Rate and frequency come from the codec description "64 kbps, 44 kHz, ...", as the file has
    // no audio data to measure.
    EXPECT_EQ(r.Bitrate, QStringLiteral("64Kbps"));
    EXPECT_EQ(r.SampleRate, QStringLiteral("44KHz"));

    QStringList pairs;
    MemorySource s(file);
    ASSERT_TRUE(ModuleMusic::asfAttributes(s, pairs));
    // Pairs come in file order and are not merged, so Author appears twice. The false boolean is
    // spelled out, the number is decimal, and the type 9 entry and the codec list add nothing.
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("Title=月亮代表我的心"), QStringLiteral("Author=邓丽君"),
                                  QStringLiteral("Copyright=(C) 2003 Label"), QStringLiteral("WM/AlbumTitle=岛国之情歌"),
                                  QStringLiteral("WM/Composer=翁清溪"), QStringLiteral("WM/Writer=孙仪"),
                                  QStringLiteral("IsVBR=False"), QStringLiteral("WM/TrackNumber=7"),
                                  QStringLiteral("WM/Lyrics=你问我  爱你"), QStringLiteral("Author=not this one"),
                                  QStringLiteral("WM/Year=2005-01-01")}));
}

TEST(TagReaderAsf, YearsCodecsAndArtists)
{
    // Wraps a single text descriptor in its own object, so a case can place it before or after the
    // content description.
    const auto extended = [](const QString &name, const QString &value) {
        return asfExtended({{name, 0, Descriptor::text(value)}});
    };
    TagRecord with1999;
    with1999.Year = QStringLiteral("1999");
    TagRecord with1800;
    with1800.Year = QStringLiteral("1800");
    TagRecord withYear;
    withYear.Year = QStringLiteral("1988");
    const struct {
        const char *name;
        QByteArray file;
        TagRecord start;
        // A member pointer lets one table check a different field in each case.
        QString TagRecord::*member;
        QString expected;
    } cases[] = {
        {"empty WM/Year gives 0", asfFile({extended(QStringLiteral("WM/Year"), QString())}), {}, &TagRecord::Year, QStringLiteral("0")},
        {"copyright year when none in range", asfFile({kContent}), with1800, &TagRecord::Year, QStringLiteral("2003")},
        {"a year in range stays", asfFile({kContent}), with1999, &TagRecord::Year, QStringLiteral("1999")},
        {"original year only when empty", asfFile({extended(QStringLiteral("WM/OriginalReleaseYear"), QStringLiteral("1970"))}), withYear,
         &TagRecord::Year, QStringLiteral("1988")},
        {"original year into an empty year", asfFile({extended(QStringLiteral("wm/originalreleaseyear"), QStringLiteral("1970"))}), {},
         &TagRecord::Year, QStringLiteral("1970")},
        {"album artist always", asfFile({kContent, extended(QStringLiteral("WM/AlbumArtist"), QStringLiteral("B"))}), {},
         &TagRecord::Artist, QStringLiteral("B")},
        {"title descriptor after the content", asfFile({kContent, extended(QStringLiteral("Title"), QStringLiteral("T2"))}), {},
         &TagRecord::Title, QStringLiteral("T2")},
        {"codec without comma", asfFile({asfCodecList(2, QStringLiteral("x"), QStringLiteral("64 kbps"))}), {}, &TagRecord::Bitrate,
         QString()},
        {"codec sample rate with fraction", asfFile({asfCodecList(2, QStringLiteral("x"), QStringLiteral("128 kbps, 22.050 kHz, mono"))}),
         {}, &TagRecord::SampleRate, QStringLiteral("22.05KHz")},
        {"content title written even when empty",
         asfFile({asfContent(QString(), QString(), QString())}),
         [] {
             TagRecord t;
             // The old title must be gone afterwards: an empty title in the content description
             // still overwrites.
             t.Title = QStringLiteral("old");
             return t;
         }(),
         &TagRecord::Title, QString()},
    };
    for (const auto &c : cases) {
        // ok is required in all of these cases; even a codec description that yields no bitrate is
        // no error.
        const Result res = read(c.file, c.start);
        ASSERT_TRUE(res.ok) << c.name;
        EXPECT_EQ(res.r.*c.member, c.expected) << c.name;
    }
    // Codec type 1 must set the bit 8 in Kind. The mask leaves the other bits out of the check.
    const Result video = read(asfFile({asfCodecList(1, QStringLiteral("WMV"), QStringLiteral("video"))}));
    ASSERT_TRUE(video.ok);
    EXPECT_EQ(video.r.Kind & 8, 8);
}

// Separates headers that must be refused from those whose object count is merely wrong. A false
// count is tolerated as long as the objects themselves fit the header.
TEST(TagReaderAsf, DamagedHeadersEndTheWalk)
{
    const QByteArray padding = asfObject(kAsfPadding, QByteArray(40, '\0'));
    QElapsedTimer clock;
    // The clock covers the whole table, including the two cases that claim 0xFFFFFFFF objects.
    clock.start();
    // The sizes sit at the limits: 0 would keep a walk on the same spot, 23 is one less than an
    // object's own header, and 4000 points far beyond the end. The last three cases have a valid
    // object size but a count or length inside that overruns it. With a count of 1 the content
    // description is still read because it is the first object.
    const struct {
        const char *name;
        QByteArray file;
        bool ok;
    } cases[] = {
        {"zero-size object", asfFile({kContent, asfObject(kAsfPadding, QByteArray(40, '\0'), 0)}, 0xFFFFFFFF), false},
        {"size under 24", asfFile({asfObject(kAsfPadding, QByteArray(40, '\0'), 23), kContent}), false},
        {"object past the header", asfFile({kContent, asfObject(kAsfPadding, QByteArray(40, '\0'), 4000)}), false},
        {"huge object count over a full header", asfFile({kContent, padding}, 0xFFFFFFFF), true},
        {"fewer objects counted than held", asfFile({kContent, padding}, 1), true},
        {"header bigger than the file", asfFile({kContent}, -1, QByteArray()).left(60), false},
        {"not an ASF header", QByteArray(64, 'x'), false},
        {"descriptor count past its object", asfFile({asfObject(kAsfExtended, le16(500))}), false},
        {"codec entries past their object", asfFile({asfObject(kAsfCodecList, QByteArray(16, '\0') + le(0xFFFFFFFF, 4))}), false},
        {"content lengths past their object", asfFile({asfObject(kAsfContent, le16(9000) + le16(0) + le16(0) + le16(0) + le16(0))}), false},
    };
    for (const auto &c : cases) {
        const Result res = read(c.file);
        EXPECT_EQ(res.ok, c.ok) << c.name;
        // The accepted cases all hold kContent, so its title proves that the objects before the
        // end were really read.
        if (res.ok) {
            EXPECT_EQ(res.r.Title, QStringLiteral("月亮代表我的心")) << c.name;
        }
    }
    // A walk that went on object by object through the count would take minutes.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(TagReaderAsf, EveryPrefixOfASmallFile)
{
    const QByteArray file = asfFile({kCodec, kContent,
                                     asfExtended({{QStringLiteral("WM/AlbumTitle"), 0, Descriptor::text(QStringLiteral("岛国"))}})});
    // 64 is the length of the default tail in asfFile(). The tail is no part of the header, so
    // cutting into it must not matter.
    const qsizetype headerEnd = file.size() - 64;
    // Runs from the empty file up to and including the whole one.
    for (qsizetype n = 0; n <= file.size(); ++n) {
        const Result res = read(file.left(n));
        // Success has to begin exactly at headerEnd: one byte less is a failure. ASSERT ends the
        // loop at the first wrong length, where EXPECT could report hundreds.
        ASSERT_EQ(res.ok, n >= headerEnd) << n;
        if (res.ok) {
            // The album is in the last object and the bitrate in the first, so together they show
            // that the whole header was walked.
            ASSERT_EQ(res.r.Album, QStringLiteral("岛国")) << n;
            ASSERT_EQ(res.r.Bitrate, QStringLiteral("64Kbps")) << n;
        }
    }
}
