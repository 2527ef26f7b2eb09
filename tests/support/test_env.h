#pragma once

#include <QString>

#include <functional>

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
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

} // namespace TestEnv
