/*
 * Picks a tag reader by file extension and fills a TagRecord from it. ReadMusicTag sets Kind, then
 * passes MP3 and ASF files to ReadMp3Tag or ReadWmaTag. Both open the file through readFile, which
 * runs readMp3 or readAsf on a copy of the record, so a reader that fails halfway leaves no
 * half-filled fields with the caller. The readers themselves take a ByteSource and write straight
 * into the record they are given.
 */
#include "library/tags/module_music.h"

#include "library/tags/asf_reader.h"
#include "library/tags/byte_source.h"
#include "library/tags/id3_reader.h"
#include "library/tags/mpeg_header.h"

namespace ModuleMusic {

namespace {

// Runs a reader on a copy of the record and hands the copy back only when it succeeds.
template <typename Reader>
bool readFile(TagRecord &record, Reader reader)
{
    FileSource file(record.Path);
    if (!file.isOpen())
        return false;
    // The copy starts from the caller's values, so a field the tag doesn't supply keeps what it
    // held before.
    TagRecord copy = record;
    if (!reader(file, copy))
        return false;
    record = copy;
    return true;
}

} // namespace

std::int32_t GetMediaKind(const QString &fileName)
{
    // Cutting at the last slash first keeps a dot in a folder name from counting: "/a.mp3/song"
    // has no extension and gives 0.
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QString ext = name.mid(dot).toLower();
    const auto in = [&](std::initializer_list<const char *> list) {
        for (const char *e : list)
            if (ext == QLatin1String(e))
                return true;
        return false;
    };
    if (in({".mpg", ".mpeg", ".avi", ".mpe", ".mpa", ".m1v", ".ifo", ".vob"}))
        return kKindVideo;
    if (ext == QLatin1String(".mp3"))
        return kKindMp3;
    if (in({".wav", ".snd", ".aif", ".au", ".aifc", ".aiff"}))
        return kKindWave;
    if (in({".asf", ".wma", ".wm", ".wmd"}))
        return kKindAsf;
    // Both flags are set, so a .wmv file counts as video and still passes the kKindAsf test in
    // ReadMusicTag.
    if (ext == QLatin1String(".wmv"))
        return kKindVideo | kKindAsf;
    if (in({".mid", ".midi", ".rmi"}))
        return kKindMidi;
    return 0;
}

bool ReadMusicTag(TagRecord &record)
{
    // Only regular files are read: a FIFO or a device named like a song is no song.
    if (!isRegularFile(record.Path))
        return false;
    // Kind is written to the caller's own record before any reader runs, so it stays set even when
    // the result is false, as for a .wav file.
    record.Kind = GetMediaKind(record.Path);
    if (record.Kind & kKindMp3)
        return ReadMp3Tag(record);
    if (record.Kind & kKindAsf)
        return ReadWmaTag(record);
    return false;
}

bool ReadMp3Tag(TagRecord &record)
{
    return readFile(record, [](ByteSource &s, TagRecord &r) { return readMp3(s, r); });
}

bool ReadWmaTag(TagRecord &record)
{
    return readFile(record, [](ByteSource &s, TagRecord &r) { return readAsf(s, r); });
}

bool readMp3(ByteSource &source, TagRecord &record)
{
    QByteArray block;
    // ID3v1 goes first so that ID3v2 frames read afterwards overwrite its values, which are cut to
    // 30 bytes.
    if (Id3::readV1Block(source, block))
        Id3::applyV1(block, record);
    const std::uint64_t audio = Id3::readV2(source, record);
    Mpeg::FirstFrame frame;
    if (!Mpeg::findFirstFrame(source, audio, frame))
        return false;
    // A Xing mean wins over the first frame's own rate, which says little about a stream of
    // varying rates.
    const int kbps = frame.averageKbps > 0 ? frame.averageKbps : frame.header.bitrateKbps;
    // Free format has no number of its own.
    record.Bitrate = (kbps > 0 ? QString::number(kbps) : QString()) + QStringLiteral("Kbps");
    // Integer division drops the fraction: 44100 gives "44KHz" and 22050 gives "22KHz".
    record.SampleRate = QString::number(frame.header.sampleRate / 1000) + QStringLiteral("KHz");
    return true;
}

bool readAsf(ByteSource &source, TagRecord &record, QStringList *attributes)
{
    return Asf::readHeader(source, record, attributes);
}

QString id3v1Remarks(ByteSource &source)
{
    QByteArray block;
    return Id3::readV1Block(source, block) ? Id3::v1Remarks(block) : QString();
}

bool asfAttributes(ByteSource &source, QStringList &pairs)
{
    TagRecord scratch;
    // Collected apart from the caller's list, so pairs stays untouched when the header can't be
    // read.
    QStringList found;
    if (!Asf::readHeader(source, scratch, &found))
        return false;
    pairs = found;
    return true;
}

QString GuidToString(const QByteArray &guid)
{
    if (guid.size() != 16)
        return QString();
    const auto *b = reinterpret_cast<const unsigned char *>(guid.constData());
    const auto hex = [](const unsigned char *p, int n, bool reversed) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QStringLiteral("%1").arg(p[reversed ? n - 1 - i : i], 2, 16, QLatin1Char('0'));
        return s;
    };
    // The first three groups are stored little-endian and are printed reversed, so bytes 01 02 03
    // 04 become "04030201"; the last two groups keep their byte order.
    return (QLatin1Char('{') + hex(b, 4, true) + QLatin1Char('-') + hex(b + 4, 2, true) + QLatin1Char('-') +
            hex(b + 6, 2, true) + QLatin1Char('-') + hex(b + 8, 2, false) + QLatin1Char('-') + hex(b + 10, 6, false) +
            QLatin1Char('}'))
        .toUpper();
}

} // namespace ModuleMusic
