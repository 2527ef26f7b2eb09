#include "library/main_form_library_state.h"
#include "library/play_list_loader.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "shell/data_folder_lock.h"
#include "shell/first_show.h"
#include "shell/form_login.h"
#include "shell/main_form.h"
#include "shell/start_line.h"
#include "shell/program_icon.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    // Only a write is safe here; the shutdown runs on the event loop.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// On SIGTERM or at the end of the desktop session the player saves what it must and ends.
void endWithSession(QApplication &app)
{
    auto finish = [] {
        if (MainForm *form = MainForm::instance())
            form->shutdown(true);
        QCoreApplication::exit(0);
    };
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [finish] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
            finish();
        });
        struct sigaction sa {};
        sa.sa_handler = onTerminate;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [finish](QSessionManager &) { finish(); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(App::Title());
    QApplication::setQuitOnLastWindowClosed(false);
    // What the first window does not need waits until it has painted (first_show.h).
    FirstShow::setDeferring(true);
    QApplication::setWindowIcon(ProgramIcon::forStart());
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");

    auto *login = new FormLogin;
    login->setObjectName(QStringLiteral("FormLogin"));
    switch (login->Form_Load(QCoreApplication::arguments().mid(1))) {
    case FormLogin::Role::Later: {
        const bool sent = login->SendToFirstInstance();
        delete login;
        if (!sent)
            std::fputs("quorbel: the running player did not take the command line\n", stderr);
        return sent ? 0 : 1;
    }
    case FormLogin::Role::Elsewhere: {
        const QString message = DataFolderLock::heldMessage(login->heldDataFolder());
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        MsgBox(message, Vb::vbOKOnly | Vb::vbExclamation);
        delete login;
        return 1;
    }
    case FormLogin::Role::First:
        break;
    }
    Forms::Load(login);

    auto *mainForm = new MainForm;
    // Before the load: a SIGTERM while a start-up message is open still saves.
    endWithSession(app);
    mainForm->show();
    mainForm->Form_Load();
    ProgramIcon::completeAfterFirstPaint(mainForm);
    if (mainForm->shutdownDone()) {
        delete mainForm;
        return 0;
    }
    // Command lines add to the play list: they wait until it is loaded.
    FirstShow::whenDone([login, mainForm] {
        login->setReceiver([mainForm](const QString &line) { StartLine::handle(*mainForm, line); });
    });
    // The start-up benchmark measures up to this point, or on to the end of the play list's
    // load, which waits for the first paint; a big album goes on loading after that, and the
    // line waits for its last row.
    if (qEnvironmentVariableIsSet("QUORBEL_EXIT_WHEN_LOADED"))
        FirstShow::whenDone([&app, mainForm] {
            auto sayLoaded = [&app] {
                std::fputs("loaded\n", stdout);
                std::fflush(stdout);
                QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
            };
            PlayListLoader &loader = playListLoader(*mainForm);
            if (loader.isLoading())
                QObject::connect(&loader, &PlayListLoader::loadFinished, &app, sayLoaded,
                                 Qt::SingleShotConnection);
            else
                sayLoaded();
        });
    if (qEnvironmentVariableIsSet("QUORBEL_EXIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            // exit(), not quit(): quit() first asks the windows to close, and the main
            // window only hides.
            QCoreApplication::exit(0);
        });
    const int rc = app.exec();
    delete mainForm;
    return rc;
}
