#include "tests/platform/sound/sound_test_util.h"

#include "tests/support/test_env.h"

#include <QFile>
#include <QProcess>

#include <cstring>

namespace SoundTest {

namespace {

std::vector<int16_t> toSamples(const QByteArray &bytes)
{
    std::vector<int16_t> out(static_cast<size_t>(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

uint32_t le32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

} // namespace

std::vector<int16_t> wavSamples(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return {};
    qsizetype at = 12;
    while (at + 8 <= all.size()) {
        const QByteArray id = all.mid(at, 4);
        const qsizetype size = le32(all.constData() + at + 4);
        if (id == "data")
            return toSamples(all.mid(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return {};
}

std::vector<int16_t> readAll(IDecoderStream &stream, int blockSamples)
{
    std::vector<int16_t> out;
    std::vector<int16_t> block(static_cast<size_t>(blockSamples));
    for (;;) {
        const int n = stream.ReadBlock(block.data(), blockSamples);
        if (n <= 0)
            break;
        out.insert(out.end(), block.begin(), block.begin() + n);
    }
    return out;
}

std::vector<int16_t> ffmpegDecode(const QString &path, const QString &decoder)
{
    QStringList args {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-nostdin")};
    if (!decoder.isEmpty())
        args << QStringLiteral("-c:a") << decoder;
    args << QStringLiteral("-i") << path << QStringLiteral("-f") << QStringLiteral("s16le") << QStringLiteral("-acodec")
         << QStringLiteral("pcm_s16le") << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return toSamples(p.readAllStandardOutput());
}

std::vector<int16_t> fileSamples(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return toSamples(f.readAll());
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::root() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name)
    , m_old(qgetenv(name))
    , m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace SoundTest
