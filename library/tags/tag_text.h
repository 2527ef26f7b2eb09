#pragma once

// Text taken from tag bytes: decoding and the cleaning every value goes through.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ModuleMusic::TagText {

// NUL characters removed wherever they stand, then spaces trimmed at both ends.
QString clean(const QString &text);
// Bytes in the local code page: UTF-8 when valid, else GB18030.
QString local(QByteArrayView bytes);
// UTF-16 without a byte-order mark in the given byte order (an odd last byte is dropped).
QString utf16(QByteArrayView bytes, bool bigEndian);
// UTF-16 that may open with a byte-order mark; little-endian without one.
QString utf16WithBom(QByteArrayView bytes);
// The decimal number at the start of the text after leading blanks (sign, digits, decimal
// point and fraction), written back plainly: "44.1", "2003", "0" when there is none.
QString leadingNumber(const QString &text);
// The same number as a double (for range tests).
double leadingValue(const QString &text);

} // namespace ModuleMusic::TagText
