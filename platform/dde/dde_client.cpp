/*
 * Turns Qt strings into the bytes DdeWire sends: socket paths in the file system's encoding, the
 * message as UTF-8. With no socket path it fails at once, without waiting.
 */
#include "platform/dde/dde_client.h"

#include "platform/dde/dde_wire.h"

#include <QFile>

bool DdeClient::sendExecute(const QString &text, int timeoutMs)
{
    const std::string path = DdeWire::socketPath();
    if (path.empty())
        return false;
    return sendExecuteTo(QFile::decodeName(QByteArray::fromStdString(path)), text, timeoutMs);
}

bool DdeClient::sendExecuteTo(const QString &socketPath, const QString &text, int timeoutMs)
{
    const QByteArray utf8 = text.toUtf8();
    return DdeWire::sendExecute(QFile::encodeName(socketPath).toStdString(),
                                std::string_view(utf8.constData(), size_t(utf8.size())), timeoutMs);
}
