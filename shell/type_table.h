#pragma once

// The playable-type table: CanOPenFileType.txt in the program data folder, one row per line,
// "extension|engine". The engines are "WindowsMedia", "Real", "QuickTime" and "Flash".
//
//   QList<TypeRow> rows = TypeTable::read();          // missing file: no rows
//   TypeTable::TypeLists lists = TypeTable::build(rows);
//   TypeTable::publish(lists);                        // into Module1's lists (type_lists.h)
//   bool ok = TypeTable::write(rows);                 // atomic; false leaves the file as it was
//
// Reading accepts LF and CR LF line ends and a UTF-8 byte-order mark (UTF-8, else GB18030).
// A line counts only when it has exactly two "|"-separated parts, a non-empty extension
// (trimmed, lower-cased) and an engine text (trimmed) found, ignoring case, inside
// "WindowsMedia,Real,QuickTime,Flash"; the first line for an extension wins. Writing gives
// "ext|engine" and CR LF for each row, in UTF-8.

#include <QList>
#include <QString>
#include <QStringList>

struct TypeRow {
    QString ext;     // as stored: trimmed, lower-cased, may keep a leading "." or "*."
    QString engine;  // as stored: trimmed
    bool operator==(const TypeRow &) const = default;
};

namespace TypeTable {

inline const QString kFileName = QStringLiteral("CanOPenFileType.txt");
// The engines, in the order the editing window offers them.
QStringList engines();

QString filePath();

QList<TypeRow> parse(const QString &text);
QString serialize(const QList<TypeRow> &rows);
QList<TypeRow> read();
bool write(const QList<TypeRow> &rows);

// Whether the reading test accepts an engine text.
bool engineAccepted(const QString &engine);
// Index of the first row whose extension equals text ignoring case, or -1.
int find(const QList<TypeRow> &rows, const QString &text);

struct TypeLists {
    QString RealTypes, WmpTypes, QtTypes, FlashTypes, AllTypes, SearchPattern;
    bool operator==(const TypeLists &) const = default;
};
TypeLists build(const QList<TypeRow> &rows);
// The SearchPattern of an AllTypes text.
QString searchPatternOf(const QString &allTypes);
void publish(const TypeLists &lists);

} // namespace TypeTable
