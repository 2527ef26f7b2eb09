#pragma once

// The play list's commands, over the ListView layer and the database vocabulary. MainForm's
// handlers (list_*.cpp) apply the transfer guard, ask and tell the user, and call these.
//
//   ListCommands::sortByColumn(model, 1, Qt::AscendingOrder);   // sizes by value
//   int alike = ListCommands::markDuplicates(model);             // red rows, the count
//   ListCommands::removeRowsWithRecords(model, rows);            // one transaction, one removal pass
//   ListCommands::freeTargetName("/dst/", "/src/Song.mp3")       // "/dst/Song[001].mp3" when taken
//   ListTextFile::write(path, model, ListTextFile::Form::Full, &why)
//   ListTextFile::read(path)                                     // the lines' fields, file order
//
// Keys are the paths and addresses as the list holds them (their case kept, compared exactly).

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class ListViewModel;
class MainForm;
struct ListRow;
class QUrl;

namespace ListCommands {

// Columns by SubItems index.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kRemarksColumn = 12;

// The record id a row's Tag holds; false for rows without a record.
bool recordIdOf(const QVariant &tag, qint64 &id);
// A key naming a file of this machine: an absolute POSIX path.
bool isDiskKey(const QString &key);
// A key naming a network address (it holds "://").
bool isUrlKey(const QString &key);
// A regular file (or a link to one) stands at the path.
bool fileIsThere(const QString &path);

// Removes the rows (0-based, any order) in one pass, deleting the records of those with one in
// one transaction of its own database operation. Gives the number of rows removed.
int removeRowsWithRecords(ListViewModel &model, std::vector<int> rows);
// The rows (0-based) that pass the test, in list order.
std::vector<int> rowsWhere(const ListViewModel &model, const std::function<bool(const ListRow &)> &test);

// The size cell read as a number of kilobytes ("1,234.500" -> 1234.5); false when it is none.
bool sizeValue(const QString &cell, double &kb);
// Kilobytes as the list shows them: "#,##0.000".
QString formatSize(double kb);
// One-shot sort by a column (0 = the name); the size column sorts by value, and its cells are
// written back formatted (zero, empty and status texts become empty).
void sortByColumn(ListViewModel &model, int column, Qt::SortOrder order);

// Marks rows alike by size and type text in red (the others black) and gives the number of
// rows equal to the row before them after sorting by that key, descending. The remarks column
// is used as the sorting key and left empty.
int markDuplicates(ListViewModel &model);

// Lets pending events run once, as the list walks do before they start; false when the window
// went away meanwhile or its play list is empty.
bool eventsThenRows(MainForm &form);

// The distinct non-blank types of the rows, lower-cased, in row order (the list is sorted by
// type first by the caller).
QStringList distinctTypes(const ListViewModel &model);
// Selects exactly the rows whose type equals one of types, any letter case.
void selectTypes(ListViewModel &model, const QStringList &types);

// Something (a file, a folder, a link to nothing) stands under the name. A name the system
// cannot look up (too long, say) is not taken: what fails with it is the operation's to tell.
bool nameIsTaken(const QString &path);

// A name under which nothing stands in folder (ending in "/"), for the file behind key:
// the key's name, else title + "[" + n (at least three digits) + "]." + extension.
QString freeTargetName(const QString &folder, const QString &key);

// Renames the file behind a disk key to newName in its folder, never replacing anything.
enum class RenameResult { Renamed, NotAFile, BadName, NameTaken, Failed };
RenameResult renameFile(const QString &key, const QString &newName, QString *newKey, QString *error);

// Opens a folder with the desktop's handler (tests replace it).
using OpenUrlHook = std::function<bool(const QUrl &)>;
void setOpenUrlHook(OpenUrlHook hook);
bool openUrl(const QUrl &url);

} // namespace ListCommands

namespace ListTextFile {

// One line read back: the fields of a full-form (or three-field) line.
using Fields = QStringList;

enum class Form { Full, AddressOnly, ThreeField };

// The line that opens the files this program writes: their fields are escaped ("%25" for "%",
// "-%3E" for the ">" of "->", "%0D" and "%0A" for CR and LF). Files without it are read as
// written by other programs, field for field.
inline constexpr char kHeader[] = "#Orvenda-list 2";

QString escapeField(const QString &field);
QString unescapeField(const QString &field);

// Writes the rows in display order, atomically; false with the reason when the file could
// not be replaced (the old file then stays as it was).
bool write(const QString &path, const ListViewModel &model, Form form, QString *error);
// The lines holding "->", split into trimmed fields, in file order. UTF-8 else GB18030.
std::vector<Fields> read(const QString &path, bool *ok = nullptr);

} // namespace ListTextFile
