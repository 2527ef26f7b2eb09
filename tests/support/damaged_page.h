#pragma once
// One page in the middle of a file zeroed in place, as a failing disk leaves it.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestMedia {

inline bool zeroPageInTheMiddle(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < 16384)
        return false;
    return f.seek(f.size() / 2 / 1024 * 1024) && f.write(QByteArray(1024, '\0')) == 1024;
}

} // namespace TestMedia
