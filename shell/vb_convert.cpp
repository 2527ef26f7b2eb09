/*
 * Converts stored text to numbers and Booleans in two manners: Val takes the leading number it can
 * find and falls back to 0, while CDbl and the conversions built on it want the whole text to fit
 * and report a numbered error otherwise. Both try radixLiteral first and decimalAt second; these
 * scanners advance a position only on success, and CDbl compares it with the end of the text to
 * detect leftovers. CInt and CLng add rounding and a range check to CDbl, and CBool looks for its
 * words before trying a number. No state is kept between calls.
 */
#include "shell/vb_convert.h"

#include "platform/runtime/numbers.h"

#include <cmath>
#include <limits>

namespace VbConvert {

namespace {

// Only these four count as blank. A non-breaking or full-width space stays in the text and makes
// CDbl report a mismatch.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// QChar::isDigit would also accept the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// Gives -1 for a character that is no digit in this base, which ends the scan: '9' is 9 in base 16
// but -1 in base 8.
int digitValue(QChar c, int base)
{
    int v = -1;
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    return v < base ? v : -1;
}

// "&H…" and "&O…" literals: up to 4 hex digits are a 16-bit value, up to 8 a 32-bit one,
// as the run time types them (so &HFFFF is -1).
std::optional<double> radixLiteral(const QString &s, qsizetype &pos, bool whole)
{
    if (pos + 1 >= s.size() || s.at(pos) != QLatin1Char('&'))
        return std::nullopt;
    const QChar kind = s.at(pos + 1).toUpper();
    const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
    if (base == 0)
        return std::nullopt;
    qsizetype i = pos + 2;
    quint64 value = 0;
    int digits = 0;
    while (i < s.size() && digitValue(s.at(i), base) >= 0) {
        // Checked before multiplying, so value * 16 + 15 still fits 64 bits. On this exit pos has
        // not moved; decimalAt then finds no number at the '&', and Val gives 0 while CDbl gives a
        // mismatch.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            return std::nullopt;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(digitValue(s.at(i), base));
        ++digits;
        ++i;
    }
    // A bare "&H" is 0 for Val but no number for CDbl.
    if (digits == 0 && whole)
        return std::nullopt;
    pos = i;
    // The width comes from the digits written, not from the value: &HFFFF has 16 bits and is -1,
    // while &H0FFFF has 20 and is 65535.
    const int bits = base == 16 ? digits * 4 : digits * 3;
    if (value <= 0xFFFFu && bits <= 16)
        return static_cast<double>(static_cast<qint16>(static_cast<quint16>(value)));
    if (value <= 0xFFFFFFFFu)
        return static_cast<double>(static_cast<qint32>(static_cast<quint32>(value)));
    return static_cast<double>(value);
}

// Reads a decimal number at pos: sign, digits (commas allowed when grouping), fraction,
// exponent E or D. Gives the text in C form, or "" when no digit was read.
QString decimalAt(const QString &s, qsizetype &pos, bool grouping)
{
    QString out;
    qsizetype i = pos;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        out += s.at(i++);
    bool any = false;
    // A comma needs a digit somewhere before it, but its position is not checked: "1,2,3" reads as
    // 123.
    while (i < s.size() && (isAsciiDigit(s.at(i)) || (grouping && any && s.at(i) == QLatin1Char(',')))) {
        if (s.at(i) != QLatin1Char(','))
            out += s.at(i);
        any = true;
        ++i;
    }
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        out += QLatin1Char('.');
        ++i;
        while (i < s.size() && isAsciiDigit(s.at(i))) {
            out += s.at(i++);
            any = true;
        }
    }
    if (!any)
        return QString();
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exp += s.at(j++);
        const qsizetype digitsFrom = j;
        while (j < s.size() && isAsciiDigit(s.at(j)))
            exp += s.at(j++);
        if (j > digitsFrom) {
            out += exp;
            i = j;
        }
    }
    pos = i;
    return out;
}

template <class T>
Converted<T> rounded(const Converted<double> &d, double lo, double hi)
{
    if (!d)
        return Converted<T>::failure(d.errorNumber, d.error);
    // Halves go to the even neighbour in the default rounding mode, and the range is tested on the
    // rounded value: for CInt 32767.4 passes as 32767, but 32767.5 becomes 32768 and overflows.
    const double r = std::nearbyint(*d.value);
    // Must come before the cast, since converting an out-of-range double to an integer is
    // undefined. The negated form also turns away NaN.
    if (!(r >= lo && r <= hi))
        return Converted<T>::failure(kOverflow, errorDescription(kOverflow));
    return Converted<T>::success(static_cast<T>(roundHalfEven(*d.value)));
}

} // namespace

QString errorDescription(int number)
{
    switch (number) {
    case kTypeMismatch: return QStringLiteral("类型不匹配");
    case kOverflow: return QStringLiteral("溢出");
    case kSubscriptOutOfRange: return QStringLiteral("下标越界");
    default: return QString();
    }
}

double Val(const QString &text)
{
    // Blanks are dropped inside the number as well, so "- 3 . 5x" reads as -3.5.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            s += c;
    qsizetype pos = 0;
    if (auto radix = radixLiteral(s, pos, false))
        return *radix;
    const QString dec = decimalAt(s, pos, false);
    if (dec.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = dec.toDouble(&ok);
    return ok ? v : 0.0;
}

Converted<double> CDbl(const QString &text)
{
    const QString s = trimBlanks(text);
    const auto mismatch = Converted<double>::failure(kTypeMismatch, errorDescription(kTypeMismatch));
    if (s.isEmpty())
        return mismatch;
    qsizetype pos = 0;
    if (auto radix = radixLiteral(s, pos, true))
        return pos == s.size() ? Converted<double>::success(*radix) : mismatch;
    const QString dec = decimalAt(s, pos, true);
    if (dec.isEmpty() || pos != s.size())
        return mismatch;
    bool ok = false;
    const double v = dec.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return Converted<double>::failure(kOverflow, errorDescription(kOverflow));
    return Converted<double>::success(v);
}

Converted<int> CInt(const QString &text)
{
    return rounded<int>(CDbl(text), -32768.0, 32767.0);
}

Converted<qint32> CLng(const QString &text)
{
    return rounded<qint32>(CDbl(text), -2147483648.0, 2147483647.0);
}

Converted<bool> CBool(const QString &text)
{
    const QString t = trimBlanks(text);
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("#TRUE#"), Qt::CaseInsensitive) == 0)
        return Converted<bool>::success(true);
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("#FALSE#"), Qt::CaseInsensitive) == 0)
        return Converted<bool>::success(false);
    const Converted<double> d = CDbl(text);
    if (!d)
        return Converted<bool>::failure(d.errorNumber, d.error);
    // The unrounded number is tested, so "0.4" is True although CInt would make it 0.
    return Converted<bool>::success(*d.value != 0.0);
}

QString CStr(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace VbConvert
