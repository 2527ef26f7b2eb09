// The shared main of every test program: an offscreen QApplication, the C numeric
// locale, and new temporary HOME and XDG folders for each test.
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <memory>
#include <sys/stat.h>

namespace {

void setFolder(const char *var, const QString &path, bool privateDir = false)
{
    QDir().mkpath(path);
    if (privateDir)
        ::chmod(QFile::encodeName(path).constData(), 0700);
    qputenv(var, QFile::encodeName(path));
}

// Points HOME and the XDG folders into a new temporary folder.
std::unique_ptr<QTemporaryDir> freshFolders()
{
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorbel-test-XXXXXX"));
    const QString root = dir->path();
    qputenv("QUORBEL_TEST_ROOT", QFile::encodeName(root));
    setFolder("HOME", root + QStringLiteral("/home"));
    setFolder("XDG_CONFIG_HOME", root + QStringLiteral("/home/.config"));
    setFolder("XDG_DATA_HOME", root + QStringLiteral("/home/.local/share"));
    setFolder("XDG_CACHE_HOME", root + QStringLiteral("/home/.cache"));
    setFolder("XDG_RUNTIME_DIR", root + QStringLiteral("/run"), true);
    setFolder("QUORBEL_HOME", root + QStringLiteral("/program"), true);
    return dir;
}

// True when the application was asked to end (a test ran the program's exit): every event
// loop, a modal window's included, then returns at once.
bool applicationEnding()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    return probe.exec() == -1;
}

class PerTestFolders : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_dir = freshFolders();
        MsgBoxTestHook::Install();
        MsgBoxTestHook::Clear();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        MsgBoxTestHook::Clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            w->deleteLater();
        Forms::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next test starts with a running application: one short turn of its own loop
        // clears the request to end.
        if (applicationEnding()) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        // Settings still on their way land in this test's folders, before they go.
        Settings::flush();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // Qt checks these folders at start-up; the first test replaces them.
    auto startFolders = freshFolders();

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestFolders);
    MsgBoxTestHook::Install();
    const int rc = RUN_ALL_TESTS();
    startFolders.reset();
    return rc;
}
