#include "tests/support/x_input.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace XInput {

bool available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
        && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Without --sync: the X server carries out one client's requests in order, and --sync
// would wait for a move to where the pointer already is.
bool moveTo(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

bool click(QPoint global, int button, int count)
{
    // 60 ms between the clicks: well inside any double-click time.
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QStringLiteral("60"), QString::number(button)});
}

bool doubleClick(QPoint global)
{
    return click(global, 1, 2);
}

bool key(const QString &name)
{
    return xdotool({QStringLiteral("key"), name});
}

} // namespace XInput
