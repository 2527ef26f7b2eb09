#pragma once
// Start-up under a real X server: a private Xvfb display with openbox as window manager, and
// the time from starting a program to the X map event of its first managed window.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

namespace StartupBench {

// Starts a program with the given environment; gives its pid, or -1. With stdoutFd (and
// stderrFd), the program's standard output (and error) goes there.
pid_t spawn(const QString &program, const QStringList &args, const QStringList &env, int stdoutFd = -1,
            int stderrFd = -1);
// Ends a program: SIGTERM, then SIGKILL when it does not end within a few seconds.
void end(pid_t pid);

class XDisplay {
public:
    // Starts Xvfb and openbox; empty name() and a reason in error() when either is missing.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    QString name() const { return m_name; }
    QString error() const { return m_error; }
    // Milliseconds from exec to the map event of a window whose _NET_WM_PID is the program's;
    // negative when it never maps within a minute. The program is killed afterwards. With
    // libraries, the shared libraries it had mapped at that moment (from /proc/PID/maps). With
    // untilLine, also the milliseconds from exec to that line on its standard output (negative
    // when it never comes), for work the program does after its window is up.
    double timeToMap(const QString &program, const QStringList &env, QStringList *libraries = nullptr,
                     const QByteArray &untilLine = {}, double *lineMs = nullptr);

    // Another player, run as a black box: the time from exec to the map of its window with
    // that title (not a dialog or a second window of it), then the window pinged as a window
    // manager does (_NET_WM_PING, one at a time, every 5 ms) for watchMs after the map.
    struct PeerRun {
        double mapMs = -1;
        // Exec to its first answer after the map: whatever its loop did after the map first.
        double answeredMs = -1;
        double longestUnansweredMs = -1;
        // Resident memory at the end of the watch, at least 200 ms after the first answer.
        double residentMb = -1;
    };
    // Killed afterwards, unless quitArgs is given: then it is asked to quit, as a user would,
    // by a second start with those arguments (or SIGTERM when they are empty), so it keeps
    // what a first run writes.
    PeerRun runPeer(const QString &program, const QStringList &env, const QByteArray &title, int watchMs,
                    const QStringList *quitArgs = nullptr);

private:
    struct Watch;
    QString m_name;
    QString m_error;
    pid_t m_server = -1;
    pid_t m_wm = -1;
    std::unique_ptr<Watch> m_watch;
};

} // namespace StartupBench
