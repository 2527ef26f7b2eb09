#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace TestEnv {

QString root() { return qEnvironmentVariable("QUORBEL_TEST_ROOT"); }
QString home() { return qEnvironmentVariable("HOME"); }
QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
QString dataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
QString runtimeDir() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }
QString programHome() { return qEnvironmentVariable("QUORBEL_HOME"); }

QString fixturesDir()
{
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
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

} // namespace TestEnv
