// Handing a file to a running player, measured in one run (offscreen, null audio):
//  - a later start `quorbel <file>` until the file plays in the running player, against the
//    same open inside that process (MainForm.命令行播放 until playing) plus a bare process
//    start (spawn, exec and exit of an empty program), which any hand-over pays; target at
//    most 1.5x;
//  - the later start's whole process against a process that only connects and sends the
//    same string; target at most 3x;
//  - the later start's whole process against the bare process start: what the `quorbel`
//    command adds to any process.
// Both reference programs are linked whole, as the launcher is (no shared library to load),
// so they do the same work the simplest fast way and pay no runtime the launcher avoids.
// The running player is this process: the main window loaded, the start-up window serving.
// Usage: handover_bench [rounds]
#include "bench/support/null_media.h"
#include "bench/support/pump_clock.h"
#include "platform/controls/image_control.h"
#include "platform/dde/dde_link.h"
#include "platform/media/media_control.h"
#include "shell/form_login.h"
#include "shell/main_form.h"
#include "shell/start_line.h"
#include "tests/support/silent_wav.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <cstdio>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using BenchSupport::Clock;
using BenchSupport::median;
using BenchSupport::msSince;
using BenchSupport::pumpUntil;

namespace {

// A child process reaped on its own thread, so its end is timed exactly while this thread
// keeps serving the link.
class Child {
public:
    Child(const QString &program, const QStringList &args)
    {
        m_args.push_back(QFile::encodeName(program).toStdString());
        for (const QString &a : args)
            m_args.push_back(a.toUtf8().toStdString());
        std::vector<char *> argv;
        for (std::string &a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_start = Clock::now();
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            m_done = true;
            return;
        }
        m_reaper = std::thread([this] {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_ms = msSince(m_start);
            m_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            m_done = true;
        });
    }
    ~Child()
    {
        if (m_reaper.joinable())
            m_reaper.join();
    }
    Clock::time_point started() const { return m_start; }
    bool done() const { return m_done; }
    bool ok() const { return m_ok; }
    double ms() const { return m_ms; }

private:
    std::vector<std::string> m_args;
    pid_t m_pid = -1;
    Clock::time_point m_start;
    std::thread m_reaper;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_ok{false};
    double m_ms = -1;
};

void setFolders(const QString &root)
{
    for (const char *sub : {"home", "config", "data", "run", "program"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
    qputenv("QUORBEL_HOME", QFile::encodeName(root + QStringLiteral("/program")));
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QTemporaryDir root;
    setFolders(root.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSupport::useNullMedia();

    const QString file = root.path() + QStringLiteral("/片段.wav");
    if (!TestMedia::writeSilentWav(file, 20000))
        return 1;
    auto *form = new MainForm;
    form->show();
    form->Form_Load();
    FormLogin login;
    if (login.Form_Load({}) != FormLogin::Role::First) {
        std::fprintf(stderr, "no first instance\n");
        return 1;
    }
    login.setReceiver([form](const QString &line) { StartLine::handle(*form, line); });
    const QString socket = Dde::socketPath();

    auto playing = [form] { return form->Image1->Tag == QLatin1String("Playing"); };
    auto stop = [&] {
        form->卸载所有播放窗口();
        return pumpUntil([&] { return !playing(); });
    };

    std::vector<double> inProcess, handedOver, laterProcess, sendOnly, bareStart;
    for (int i = 0; i < rounds + 1; ++i) {
        // The first round warms caches and the engine's library; it is not counted.
        const bool count = i > 0;
        if (!stop())
            return 2;
        auto t0 = Clock::now();
        form->命令行播放(file);
        if (!pumpUntil(playing))
            return 3;
        if (count)
            inProcess.push_back(msSince(t0));

        if (!stop())
            return 2;
        {
            Child later(QStringLiteral(QUORBEL_EXE), {file});
            if (!pumpUntil(playing))
                return 4;
            if (count)
                handedOver.push_back(msSince(later.started()));
            if (!pumpUntil([&] { return later.done(); }) || !later.ok())
                return 5;
        }

        for (int pass = 0; pass < 2; ++pass) {
            if (!stop())
                return 2;
            auto child = pass == 0 ? std::make_unique<Child>(QStringLiteral(QUORBEL_EXE), QStringList{file})
                                   : std::make_unique<Child>(QStringLiteral(SEND_ONLY_EXE), QStringList{socket, file});
            if (!pumpUntil([&] { return child->done(); }) || !child->ok())
                return 6;
            pumpUntil(playing, 5000);
            if (count)
                (pass == 0 ? laterProcess : sendOnly).push_back(child->ms());
        }

        // Interleaved with the rest, so the machine's load falls on both sides alike; with
        // nothing playing, as for the other starts.
        if (!stop())
            return 2;
        Child bare(QStringLiteral(BARE_START_EXE), {});
        if (!pumpUntil([&] { return bare.done(); }) || !bare.ok())
            return 7;
        if (count)
            bareStart.push_back(bare.ms());
    }
    stop();
    const double a = median(handedOver), b = median(inProcess), e = median(bareStart);
    const double c = median(laterProcess), d = median(sendOnly);
    std::printf("rounds: %d (medians, ms)\n", rounds);
    std::printf("in-process open until playing: %7.2f   bare process start (spawn, exec, exit): %7.2f\n", b, e);
    std::printf("later start until playing:   %7.2f   in-process open + bare process start: %7.2f   ratio %.2f (target <= 1.5)\n",
                a, b + e, a / (b + e));
    std::printf("later start, whole process:  %7.2f   connect-and-send process:      %7.2f   ratio %.2f (target <= 3)\n", c, d, c / d);
    std::printf("later start, whole process:  %7.2f   bare process start:            %7.2f   ratio %.2f\n", c, e, c / e);
    delete form;
    return 0;
}
