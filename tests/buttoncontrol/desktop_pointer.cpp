/*
 * Forwards pointer actions to XInput and runs a helper process with a button to click. The helper
 * reports in lines on its standard output, which readOutput turns into the window id, button
 * rectangle and click count. Both wait functions poll through it, and waitReady must succeed
 * before the window or button is used.
 */
#include "desktop_pointer.h"

#include "tests/support/test_env.h"
#include "tests/support/x_input.h"

#include <QProcess>

namespace DesktopPointer {

bool available()
{
    return XInput::available();
}

bool xdotool(const QStringList &args)
{
    return XInput::xdotool(args);
}

bool moveTo(QPoint global)
{
    return XInput::moveTo(global);
}

bool clickAt(QPoint global)
{
    return XInput::click(global);
}

quint64 activeWindow()
{
    // Gives 0 on a timeout and also when the output is no number, as toULongLong then returns 0.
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
    // A read may end mid-line, so the tail waits in m_pending: "clicked\ncli" counts one click and
    // keeps "cli".
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QList<QByteArray> words = m_pending.left(end).split(' ');
        m_pending.remove(0, end + 1);
        if (words.value(0) == "clicked") {
            ++m_clicks;
        } else if (words.value(0) == "ready" && words.size() == 6) {
            // "ready 77 10 20 80 30" gives window 77 and an 80 by 30 button at (10, 20).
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

// count is the running total, not clicks since this call.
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
