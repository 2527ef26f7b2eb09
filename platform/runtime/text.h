#pragma once

#include <QByteArray>
#include <QString>

namespace Text {

// Trimming removes U+0020 only; tabs and other white space stay.
QString Trim(const QString &s);
QString LTrim(const QString &s);
QString RTrim(const QString &s);

// Bytes read from outside: UTF-8 when valid (a BOM is dropped), else GB18030.
QString decode(const QByteArray &bytes);

// Reads a whole text file (see decode). Gives "" and *ok = false when it cannot be read;
// files above maxBytes are refused.
QString readTextFile(const QString &path, bool *ok = nullptr, qint64 maxBytes = 64 * 1024 * 1024);

// Writes the text as UTF-8, atomically. Gives false when the file could not be replaced.
bool writeTextFile(const QString &path, const QString &text);

// The number of UTF-8 bytes of a text (file-name limits count these).
inline qsizetype utf8Length(const QString &s) { return s.toUtf8().size(); }

} // namespace Text
