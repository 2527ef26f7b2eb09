#pragma once
// A silent 16-bit mono PCM WAV file: playable by every engine, made where a test needs it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace TestMedia {

inline bool writeSilentWav(const QString &path, int milliseconds)
{
    const quint32 rate = 8000, data = rate * 2 * quint32(milliseconds) / 1000;
    QByteArray b;
    auto u32 = [&b](quint32 v) { char x[4]; qToLittleEndian(v, x); b.append(x, 4); };
    auto u16 = [&b](quint16 v) { char x[2]; qToLittleEndian(v, x); b.append(x, 2); };
    b.append("RIFF");
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    b.append("data");
    u32(data);
    b.append(QByteArray(qsizetype(data), '\0'));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

} // namespace TestMedia
