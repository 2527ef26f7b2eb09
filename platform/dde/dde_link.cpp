/*
 * Converts paths and frames between Qt types and DdeWire, and adds parseFrame(), which keeps
 * nothing between calls: the caller passes everything received so far each time and reads on while
 * the state is NeedMore.
 */
#include "platform/dde/dde_link.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace Dde {

QString linkFolder()
{
    return QFile::decodeName(QByteArray::fromStdString(DdeWire::linkFolder()));
}

QString socketPath()
{
    return QFile::decodeName(QByteArray::fromStdString(DdeWire::socketPath()));
}

QString lockPath()
{
    return QFile::decodeName(QByteArray::fromStdString(DdeWire::lockPath()));
}

QByteArray encodeFrame(const QString &text)
{
    const QByteArray payload = text.toUtf8();
    return QByteArray::fromStdString(DdeWire::encodeFrame(std::string_view(payload.constData(), size_t(payload.size()))));
}

FrameParse parseFrame(const QByteArray &bytes)
{
    FrameParse out;
    auto invalid = [&out](const char *why) {
        out.state = FrameParse::State::Invalid;
        out.reason = QString::fromLatin1(why);
        return out;
    };
    // Comparing just the bytes at hand refuses a wrong start at once: "OD" may still grow into a
    // frame, "OX" cannot.
    const qsizetype magicSeen = std::min<qsizetype>(bytes.size(), 4);
    if (QByteArrayView(bytes).first(magicSeen) != QByteArrayView(kMagic, magicSeen))
        return invalid("bad magic");
    if (bytes.size() < kHeaderBytes)
        return out;
    const quint32 len = qFromBigEndian<quint32>(bytes.constData() + 4);
    // Checked before waiting for the payload, so an excessive length is refused on the header
    // alone.
    if (len > static_cast<quint32>(kMaxMessageBytes))
        return invalid("message too long");
    const qsizetype total = kHeaderBytes + static_cast<qsizetype>(len);
    if (bytes.size() < total)
        return out;
    if (bytes.size() > total)
        return invalid("bytes after the message");
    // Stateless makes a character cut off at the end count as an error instead of being held for
    // more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes).sliced(kHeaderBytes));
    if (utf8.hasError())
        return invalid("not UTF-8");
    out.state = FrameParse::State::Complete;
    out.text = std::move(text);
    return out;
}

} // namespace Dde
