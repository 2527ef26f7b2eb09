#include "desktop_pointer.h"

#include "tests/support/test_env.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace DesktopPointer {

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

bool clickAt(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

quint64 activeWindow()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!p.waitForFinished(30000))
        return 0;
    return p.readAllStandardOutput().trimmed().toULongLong();
}

ClickTarget::ClickTarget(const QRect &place) : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setReadChannel(QProcess::StandardOutput);
    m_process->start(QStringLiteral(CORVATILE_CLICK_TARGET),
                     {QString::number(place.x()), QString::number(place.y()), QString::number(place.width()),
                      QString::number(place.height())});
}

ClickTarget::~ClickTarget()
{
    // It quits when its input closes.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

void ClickTarget::readOutput()
{
    m_pending += m_process->readAllStandardOutput();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QList<QByteArray> words = m_pending.left(end).split(' ');
        m_pending.remove(0, end + 1);
        if (words.value(0) == "clicked") {
            ++m_clicks;
        } else if (words.value(0) == "ready" && words.size() == 6) {
            m_window = words[1].toULongLong();
            m_button = QRect(words[2].toInt(), words[3].toInt(), words[4].toInt(), words[5].toInt());
        }
    }
}

bool ClickTarget::waitReady()
{
    return TestEnv::waitFor(
        [this] {
            readOutput();
            return m_window != 0;
        },
        30000);
}

bool ClickTarget::waitClicks(int count)
{
    return TestEnv::waitFor([this, count] { return clicks() >= count; }, 15000);
}

int ClickTarget::clicks()
{
    readOutput();
    return m_clicks;
}

} // namespace DesktopPointer
