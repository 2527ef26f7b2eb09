// Test helper: a start of the program reduced to its start-up window.
//   form_login_helper <outfile> <arguments...>
// First instance: writes "FIRST", then after a short "load" takes lines as MainForm would,
// writing "MSG:<line>" for each; ends when <outfile>.quit appears (or after 20 s).
// Later instance: hands its command line over; exit 0 when acknowledged, 3 otherwise.
#include "shell/form_login.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

void appendLine(const QString &file, const QString &line)
{
    QFile f(file);
    if (f.open(QIODevice::Append))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 64;
    const QString out = args.first();
    FormLogin login;
    if (login.Form_Load(args.mid(1)) == FormLogin::Role::Later)
        return login.SendToFirstInstance() ? 0 : 3;
    appendLine(out, QStringLiteral("FIRST"));
    // Lines that arrive during the slow load wait in the queue.
    QTimer::singleShot(300, &login, [&login, out] {
        login.setReceiver([out](const QString &line) { appendLine(out, QStringLiteral("MSG:") + line); });
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [out] {
        if (QFileInfo::exists(out + QStringLiteral(".quit")))
            QCoreApplication::quit();
    });
    poll.start(20);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
