// Test helper for the single-instance link.
//   dde_test_helper instance <text> <outfile> <lifeMs> <readyDelayMs>
//     First instance: writes "FIRST", then "MSG:<text>" for its own text and for every
//     string received; ends when <outfile>.quit appears or after lifeMs.
//     Later instance: sends <text>, writes "LATER ACK" or "LATER FAIL"; exit 0 on ACK, 3 otherwise.
//   dde_test_helper send <socketPath> <text> <timeoutMs>
//     Sends one string; exit 0 when acknowledged, 1 otherwise.
#include "platform/dde/dde_client.h"
#include "platform/dde/dde_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

void appendLine(const QString &file, const QString &line)
{
    QFile f(file);
    if (f.open(QIODevice::Append)) {
        f.write((line + QLatin1Char('\n')).toUtf8());
        f.flush();
    }
}

int runInstance(const QStringList &args)
{
    const QString text = args.value(0), out = args.value(1);
    const int lifeMs = args.value(2).toInt(), readyDelayMs = args.value(3).toInt();
    DdeServer server;
    switch (server.start()) {
    case DdeServer::Start::Failed:
        appendLine(out, QStringLiteral("FAILED"));
        return 4;
    case DdeServer::Start::Later: {
        const bool ok = DdeClient::sendExecute(text, 5000);
        appendLine(out, ok ? QStringLiteral("LATER ACK") : QStringLiteral("LATER FAIL"));
        return ok ? 0 : 3;
    }
    case DdeServer::Start::First:
        break;
    }
    appendLine(out, QStringLiteral("FIRST"));
    appendLine(out, QStringLiteral("MSG:") + text);
    QObject::connect(&server, &DdeServer::executeReceived, [out](const QString &s) {
        appendLine(out, QStringLiteral("MSG:") + s);
    });
    QTimer::singleShot(readyDelayMs, &server, [&server] { server.setReady(); });
    QTimer::singleShot(lifeMs, qApp, &QCoreApplication::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [out] {
        if (QFileInfo::exists(out + QStringLiteral(".quit")))
            QCoreApplication::quit();
    });
    poll.start(20);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("instance") && args.size() == 5)
        return runInstance(args.mid(1));
    if (mode == QLatin1String("send") && args.size() == 4)
        return DdeClient::sendExecuteTo(args.at(1), args.at(2), args.at(3).toInt()) ? 0 : 1;
    return 64;
}
