#pragma once

// The play list's tag columns (采样 to 歌词) and its remarks column (备注):
//   TagColumns::readRow(*ListView1->listModel(), row);        // one row, no events
//   TagColumns::readAllRows(ListView1);                       // rows not yet read, events between rows
//   TagColumns::fillRemarks(ListView1, menu文件列表, ProgressBar1);
// Nothing here is stored in the database: the cells are read again after an album reloads.

#include <QString>

#include <functional>
#include <optional>

class ListView;
class ListViewModel;
class ProgressBar;
class QMenu;
struct TagRecord;

namespace TagColumns {

// SubItems indexes of the cells.
constexpr int kType = 2;
constexpr int kSampleRate = 3;
constexpr int kBitrate = 4;
constexpr int kTitle = 5;
constexpr int kArtist = 6;
constexpr int kAlbum = 7;
constexpr int kLyricist = 8;
constexpr int kComposer = 9;
constexpr int kYear = 10;
constexpr int kLyrics = 11;
constexpr int kRemarks = 12;

// A key naming a network entry (its tags are never read).
bool isNetworkKey(const QString &key);
// Writes the nine tag cells of row (0-based) from a record.
void writeCells(ListViewModel &model, int row, const TagRecord &record);
// Reads the tags of the file behind row (0-based) into its cells; false when nothing was
// written (a network entry, a missing file, another kind, nothing readable).
bool readRow(ListViewModel &model, int row);
// Reads every row whose 采样 cell is empty, the list disabled meanwhile and events let
// through after each row. Rows may come and go meanwhile: the walk follows the row it read
// by its key. The walk ends early when stop, asked after the events, says so.
void readAllRows(ListView *list, const std::function<bool()> &stop = {});
// Fills the remarks of the MP3 and WMA rows, the menu and list disabled meanwhile; ends early
// as readAllRows does.
void fillRemarks(ListView *list, QMenu *menu, ProgressBar *progress, const std::function<bool()> &stop = {});

// The remarks of an MP3 file: its ID3v1 fields joined by blanks; "" without one.
QString mp3Remarks(const QString &path);
// The remarks of a WMA file: its attributes as "name=value" joined by blanks; nothing when
// the file cannot be read as ASF.
std::optional<QString> wmaRemarks(const QString &path);

} // namespace TagColumns
