/*
 * Gives tests the folder paths found in the environment, a wait that keeps Qt's events running,
 * and openbox as a child process. The path getters read their variables at each call, so they
 * follow the folders from test to test. The window manager's constructor uses the same wait to
 * learn whether openbox has taken over.
 */
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace TestEnv {

QString root() { return qEnvironmentVariable("QUORBEL_TEST_ROOT"); }
QString home() { return qEnvironmentVariable("HOME"); }
QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
QString dataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
QString runtimeDir() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }
QString programHome() { return qEnvironmentVariable("QUORBEL_HOME"); }

QString fixturesDir()
{
    // An empty variable counts as unset and leaves the path built in at compile time.
    const QString env = qEnvironmentVariable("QUORBEL_FIXTURES");
    return env.isEmpty() ? QStringLiteral(QUORBEL_FIXTURES_DIR) : env;
}

QString fixture(const QString &name)
{
    return fixturesDir() + QLatin1Char('/') + name;
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // One last try, for a condition that came true during the final round.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() leaves deleteLater() deletions pending when no event loop runs, so they
        // are sent here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

bool WindowManager::available()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
        && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

WindowManager::WindowManager() : m_process(std::make_unique<QProcess>())
{
    m_process->start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
    if (!m_process->waitForStarted())
        return;
    // The manager has taken over once it puts a frame round a new window.
    m_started = waitFor([] {
        QWidget probe;
        probe.resize(100, 50);
        probe.show();
        // Without a frame both rectangles are equal. Each new probe gets 300 ms, so about 33 fit
        // into the 10000 ms.
        return waitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 300);
    }, 10000);
}

WindowManager::~WindowManager()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // If it outlasts these 3 seconds, QProcess's destructor kills it.
        m_process->waitForFinished(3000);
    }
}

} // namespace TestEnv
