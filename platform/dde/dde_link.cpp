#include "platform/dde/dde_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Dde {

namespace {

constexpr qsizetype kMaxSocketPathBytes = 107;

QString baseName()
{
    return QLatin1String(kApplication) + QLatin1Char('.') + QLatin1String(kTopic);
}

// The folder must be ours and private; a wider mode is narrowed, anything else refused.
bool makePrivateFolder(const QString &folder)
{
    const QByteArray enc = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(enc.constData(), &st) != 0) {
        if (::mkdir(enc.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(enc.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(enc.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString linkFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        folder = QDir::cleanPath(runtime) + QLatin1Char('/') + QLatin1String(kApplication);
    // A socket path must fit the kernel's address (108 bytes with its NUL).
    const qsizetype socketBytes = QFile::encodeName(folder).size() + 1 + baseName().size();
    if (folder.isEmpty() || socketBytes >= kMaxSocketPathBytes)
        folder = QDir::tempPath() + QStringLiteral("/orvenda-runtime-") + QString::number(::geteuid());
    return makePrivateFolder(folder) ? folder : QString();
}

QString socketPath()
{
    const QString folder = linkFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + baseName();
}

QString lockPath()
{
    const QString folder = linkFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + baseName() + QStringLiteral(".lock");
}

QByteArray encodeFrame(const QString &text)
{
    const QByteArray payload = text.toUtf8();
    if (payload.size() > kMaxMessageBytes)
        return QByteArray();
    QByteArray frame(kMagic, 4);
    char len[4];
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), len);
    frame.append(len, 4);
    frame.append(payload);
    return frame;
}

FrameParse parseFrame(const QByteArray &bytes)
{
    FrameParse out;
    auto invalid = [&out](const char *why) {
        out.state = FrameParse::State::Invalid;
        out.reason = QString::fromLatin1(why);
        return out;
    };
    const qsizetype magicSeen = std::min<qsizetype>(bytes.size(), 4);
    if (QByteArrayView(bytes).first(magicSeen) != QByteArrayView(kMagic, magicSeen))
        return invalid("bad magic");
    if (bytes.size() < kHeaderBytes)
        return out;
    const quint32 len = qFromBigEndian<quint32>(bytes.constData() + 4);
    if (len > static_cast<quint32>(kMaxMessageBytes))
        return invalid("message too long");
    const qsizetype total = kHeaderBytes + static_cast<qsizetype>(len);
    if (bytes.size() < total)
        return out;
    if (bytes.size() > total)
        return invalid("bytes after the message");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes).sliced(kHeaderBytes));
    if (utf8.hasError())
        return invalid("not UTF-8");
    out.state = FrameParse::State::Complete;
    out.text = std::move(text);
    return out;
}

} // namespace Dde
