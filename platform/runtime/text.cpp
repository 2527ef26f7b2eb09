/*
 * Trims spaces and moves text between QString and files. Reading goes through decode, which copes
 * with several encodings, while writing produces UTF-8 without a BOM.
 */
#include "platform/runtime/text.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace Text {

QString LTrim(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return RTrim(LTrim(s));
}

QString decode(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(view);
    // Reached when this Qt has no GB18030 converter; Latin-1 gives every byte a character, so
    // decoding cannot fail.
    return QString::fromLatin1(view);
}

QString readTextFile(const QString &path, bool *ok, qint64 maxBytes)
{
    if (ok)
        *ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    if (f.size() > maxBytes)
        return QString();
    // The file may grow after the size check, so one byte beyond the limit is asked for to notice
    // it.
    const QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return QString();
    if (ok)
        *ok = true;
    return decode(bytes);
}

bool writeTextFile(const QString &path, const QString &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        // The bytes went to a temporary file so far; cancelling leaves the old file as it was.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace Text
