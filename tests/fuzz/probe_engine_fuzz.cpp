// libFuzzer target: the size probe's address parser and its reply engine over outside bytes.
// The first line is an address; the rest arrives in chunks cut at each 0xFF byte. Whatever
// comes in, a command the engine sends holds no line break but its own closing CR LF.
#include "network/probe/probe_engine.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkSent(const QByteArray &out)
{
    // Each command is one line: CR LF only at the end of a line (the HEAD request is several).
    for (qsizetype i = 0; i < out.size(); ++i)
        if ((out.at(i) == '\r' && (i + 1 >= out.size() || out.at(i + 1) != '\n'))
            || (out.at(i) == '\n' && (i == 0 || out.at(i - 1) != '\r')))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    const QString url = QString::fromUtf8(eol >= 0 ? input.left(eol) : input);
    const ProbeAddress address = ParseProbeUrl(url);
    ProbeEngine engine;
    engine.start(address, WithoutUserInfo(url), QStringLiteral("anonymous"), QStringLiteral("guest"));
    checkSent(engine.connected());
    if (eol >= 0)
        for (const QByteArray &chunk : input.mid(eol + 1).split('\xff'))
            checkSent(engine.received(chunk));
    engine.closed();
    if (!engine.finished())
        std::abort();
    engine.takeTranscript();
    return 0;
}
