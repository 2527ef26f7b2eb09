#pragma once

#include <QString>

#include <functional>
#include <memory>

class QProcess;

// The folders a test runs in. Each test gets new ones: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR (0700) and QUORBEL_HOME all point into a temporary folder.
namespace TestEnv {

QString root();        // the test's temporary folder
QString home();
QString configHome();
QString dataHome();
QString runtimeDir();
QString programHome(); // QUORBEL_HOME
// Where make-fixtures.sh put the media fixtures, and one of them by name.
QString fixturesDir();
QString fixture(const QString &name);
// Runs the event loop until pred() holds or the time runs out; gives pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 30000);

// openbox managing the windows of the test's X display while this lives. Start it only on
// the xcb platform with openbox installed; started() says whether it took over.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    bool started() const { return m_started; }
    static bool available(); // xcb and openbox on the path

private:
    std::unique_ptr<QProcess> m_process;
    bool m_started = false;
};

} // namespace TestEnv
