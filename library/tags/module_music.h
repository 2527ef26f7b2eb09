#pragma once

// Tags of MP3 and ASF (WMA, WMV) files for the play list's tag columns.
//   TagRecord r;
//   r.Path = "/music/song.mp3";
//   if (ModuleMusic::ReadMusicTag(r))      // false: no such file, another kind, nothing readable
//       show(r.Title, r.Bitrate);          // "128Kbps", SampleRate "44KHz"
// Each call opens the file, reads only what it needs through bounded reads and closes it;
// nothing is kept between calls. A failing reader leaves the record as the caller had it
// (Kind apart).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TagRecord {
    QString Path;
    std::int32_t Kind = 0;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Lyrics;
    QString Lyricist;
    QString Composer;
    QString Bitrate;
    QString SampleRate;
    std::int32_t Reserved = 0;
};

namespace ModuleMusic {

class ByteSource;

// Media-kind flags by extension.
enum MediaKind : std::int32_t {
    kKindMidi = 1,
    kKindMp3 = 2,
    kKindAsf = 4,
    kKindVideo = 8,
    kKindWave = 16,
};

bool ReadMusicTag(TagRecord &record);
std::int32_t GetMediaKind(const QString &fileName);
bool ReadMp3Tag(TagRecord &record);
bool ReadWmaTag(TagRecord &record);
// Registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; "" unless given 16 bytes.
QString GuidToString(const QByteArray &guid);

// The readers over any byte source (files, or memory in tests and fuzzing). They write into
// record as they go; the entry points above hand the record back only on success.
bool readMp3(ByteSource &source, TagRecord &record);
bool readAsf(ByteSource &source, TagRecord &record, QStringList *attributes = nullptr);

// The ID3v1 remarks text of a file: its fields joined by single blanks and the genre number;
// "" when the file has no ID3v1 block.
QString id3v1Remarks(ByteSource &source);
// The attributes of an ASF file as "name=value" pairs in file order; false when the file
// cannot be read as ASF.
bool asfAttributes(ByteSource &source, QStringList &pairs);

} // namespace ModuleMusic
