/*
 * Turns raw tag bytes into QStrings and reads decimal numbers out of text. The decoders take views
 * of the caller's bytes; utf16WithBom settles the byte order and leaves the conversion to utf16.
 * Both number functions rest on parseLeading, which splits text into sign, whole digits and
 * fraction, so the written form and the double always come from the same digits.
 */
#include "library/tags/tag_text.h"

#include "platform/runtime/text.h"

#include <QStringDecoder>

namespace ModuleMusic::TagText {

QString clean(const QString &text)
{
    QString out = text;
    if (out.contains(QChar(0)))
        out.remove(QChar(0));
    return Text::Trim(out);
}

QString local(QByteArrayView bytes)
{
    // fromRawData wraps the bytes without copying them, so they must stay alive during the
    // decoding.
    return Text::decode(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

QString utf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    QString out(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    QChar *d = out.data();
    // Units are built byte by byte, so neither the alignment of the data nor the byte order of the
    // machine matters.
    for (qsizetype i = 0; i < units; ++i, p += 2)
        d[i] = QChar(bigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t((p[1] << 8) | p[0]));
    return out;
}

QString utf16WithBom(QByteArrayView bytes)
{
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return utf16(bytes.sliced(2), false);
        if (b0 == 0xFE && b1 == 0xFF)
            return utf16(bytes.sliced(2), true);
    }
    // Without a mark the first two bytes are text and are kept.
    return utf16(bytes, false);
}

namespace {

struct Number {
    bool negative = false;
    QString whole;    // digits without leading zeros ("" for zero)
    QString fraction; // digits without trailing zeros
};

// Stops at the first character that doesn't fit, ignoring the rest: " -007.50 kHz" gives negative,
// whole "7" and fraction "5".
Number parseLeading(const QString &text)
{
    Number n;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        n.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const auto digit = [&](qsizetype k) { return k < text.size() && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'); };
    while (digit(i)) {
        if (!(n.whole.isEmpty() && text[i] == QLatin1Char('0')))
            n.whole += text[i];
        ++i;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (digit(i))
            n.fraction += text[i++];
    }
    while (n.fraction.endsWith(QLatin1Char('0')))
        n.fraction.chop(1);
    return n;
}

} // namespace

QString leadingNumber(const QString &text)
{
    const Number n = parseLeading(text);
    // Zero returns before the sign is looked at, so "-0.0" gives "0" and not "-0".
    if (n.whole.isEmpty() && n.fraction.isEmpty())
        return QStringLiteral("0");
    QString out = n.negative ? QStringLiteral("-") : QString();
    out += n.whole.isEmpty() ? QStringLiteral("0") : n.whole;
    if (!n.fraction.isEmpty())
        out += QLatin1Char('.') + n.fraction;
    return out;
}

double leadingValue(const QString &text)
{
    const Number n = parseLeading(text);
    // Capped because a number beyond the range of double would fail to convert and come back as 0,
    // the opposite of huge.
    if (n.whole.size() > 300)
        return n.negative ? -1e300 : 1e300;
    bool ok = false;
    // The added zeros keep a digit on both sides of the point, so empty parts still convert: ""
    // becomes "0.0" and ".5" becomes "0.50".
    const double v = (QStringLiteral("0") + n.whole + QLatin1Char('.') + n.fraction + QLatin1Char('0')).toDouble(&ok);
    return ok ? (n.negative ? -v : v) : 0.0;
}

} // namespace ModuleMusic::TagText
