/*
 * Starts programs on a private X display and measures, on a clock started just before the spawn,
 * when their window maps, when a line is printed or a ping is answered. The constructor brings up
 * Xvfb, then a connection to it, then openbox, and sets m_name last, so an empty name stops a run
 * before it spawns anything. Both kinds of run share that one connection: each first drains the
 * events left in its queue, spawns, waits in waitForMap, and finally kills and reaps the child.
 * Process helpers work without xcb; the display class then becomes a stub that reports failure.
 */
#include "bench/startup/x_map_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef QUORBEL_BENCH_XCB
#include <xcb/xcb.h>
#endif

namespace StartupBench {

namespace {

// Builds the null-terminated pointer array that posix_spawn takes for arguments and environment.
// The pointers borrow the bytes of the given strings, so that vector must outlive the result and
// stay unchanged meanwhile.
std::vector<char *> cStrings(const std::vector<QByteArray> &strings)
{
    std::vector<char *> out;
    for (const QByteArray &s : strings)
        out.push_back(const_cast<char *>(s.constData()));
    out.push_back(nullptr);
    return out;
}

// Polls every 2 ms until the child has ended or ms have passed, and reaps it on the way. ECHILD
// counts as ended, so waiting again for a child already reaped returns true at once.
bool waitExit(pid_t pid, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        ::usleep(2000);
    }
    return false;
}

// The shared objects a process has mapped, by path, in the order of their first mapping.
QStringList mappedLibraries(pid_t pid)
{
    QStringList out;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    // Files under /proc report a size of zero, so the text is read whole and then split instead of
    // being read up to a known size.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The path is the last field and the first to hold a slash; anonymous mappings and entries
        // such as [heap] have none and are skipped.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        // A library has one line per mapped segment, so a path is kept only the first time.
        // Searching for ".so" anywhere also accepts versioned names such as libfoo.so.6.
        if (path.contains(QLatin1String(".so")) && !out.contains(path))
            out.append(path);
    }
    return out;
}

// The resident memory of a process in MB (VmRSS), or -1.
double residentMb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The kernel gives the figure in kB: "VmRSS:   204800 kB" is cut to "204800 kB", then
    // "204800", and divided by 1024 to give 200.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Milliseconds on the clock when the line arrives on fd; negative when it does not come
// before the clock reaches the limit or the writer ends.
double waitForLine(int fd, const QByteArray &line, const QElapsedTimer &clock, qint64 limitMs)
{
    QByteArray seen;
    pollfd p {fd, POLLIN, 0};
    char buf[256];
    while (clock.elapsed() < limitMs) {
        // Waits at most 100 ms at a time, so the limit is checked again even when the writer stays
        // silent.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return -1;
        // Output may arrive in pieces, so everything read so far is kept and split anew; a line
        // cut between two reads is still found. Surrounding white space is ignored, which also
        // drops a carriage return.
        seen.append(buf, qsizetype(n));
        for (const QByteArray &l : seen.split('\n'))
            if (l.trimmed() == line)
                return double(clock.nsecsElapsed()) / 1e6;
    }
    return -1;
}

} // namespace

// posix_spawn does not search PATH, so program must be a path. env becomes the child's whole
// environment; nothing of the caller's is added to it.
pid_t spawn(const QString &program, const QStringList &args, const QStringList &env, int stdoutFd, int stderrFd)
{
    std::vector<QByteArray> argStrings {program.toLocal8Bit()};
    for (const QString &a : args)
        argStrings.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStrings;
    for (const QString &e : env)
        envStrings.push_back(e.toLocal8Bit());
    // argStrings and envStrings own the bytes these arrays point to and must live until the spawn
    // call has returned.
    std::vector<char *> argv = cStrings(argStrings), envp = cStrings(envStrings);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // dup2 runs in the child and the copy does not inherit close-on-exec, so a descriptor opened
    // with O_CLOEXEC still serves as its output while the original closes at exec.
    if (stdoutFd >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (stderrFd >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void end(pid_t pid)
{
    // A pid of -1 stands for a program that never started. Passed to kill it would signal every
    // process the user may signal, and 0 the caller's own process group.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!waitExit(pid, 10000)) {
        ::kill(pid, SIGKILL);
        waitExit(pid, 10000);
    }
}

#ifdef QUORBEL_BENCH_XCB

// The X side of a display: the connection, its root window and the queries on it. Queries wait for
// the server's reply, which the caller must free. The connection is opened and closed by XDisplay,
// and root and pidAtom must be set before waitForMap is used.
struct XDisplay::Watch {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;

    xcb_atom_t atom(const char *name)
    {
        // The 0 for only-if-exists makes the server create a missing atom, so a result of 0 means
        // that the request failed.
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }

    // A window manager that follows the EWMH convention sets this property on the root window once
    // it runs. One 32-bit value is asked for, so a length of 4 bytes means it is there with the
    // right type.
    bool hasWindowManager()
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool ok = r && xcb_get_property_value_length(r) == 4;
        free(r);
        return ok;
    }

    // Gives -1 when the window is already gone or carries no _NET_WM_PID, which matches no started
    // program.
    pid_t windowPid(xcb_window_t w)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(r)));
        free(r);
        return pid;
    }

    bool mapped(xcb_window_t w)
    {
        xcb_get_window_attributes_reply_t *r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and do
        // not count as the program's window.
        const bool m = r && r->map_state != XCB_MAP_STATE_UNMAPPED && !r->override_redirect;
        free(r);
        return m;
    }

    QByteArray title(xcb_window_t w)
    {
        // The length is in 32-bit units, so up to 1024 bytes are fetched. Any type is accepted
        // because programs store the name as STRING or as UTF8_STRING.
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray out;
        if (r)
            out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        free(r);
        return out;
    }

    // Milliseconds on the clock when a window of the process maps (with that title, when one
    // is given); negative when none does within a minute.
    double waitForMap(pid_t pid, const QElapsedTimer &t, const QByteArray &wanted, xcb_window_t *window)
    {
        double ms = -1;
        // Decides whether a mapped window is the one waited for, and stores it for the caller only
        // then. The pid is checked first, so the title is fetched only for the program's own
        // windows.
        auto ours = [&](xcb_window_t win) {
            if (windowPid(win) != pid || (!wanted.isEmpty() && title(win) != wanted))
                return false;
            if (window)
                *window = win;
            return true;
        };
        pollfd p {xcb_get_file_descriptor(c), POLLIN, 0};
        while (ms < 0 && t.elapsed() < 60000) {
            xcb_generic_event_t *e = xcb_poll_for_event(c);
            // The descriptor is polled only once xcb's queue is empty: waiting for a reply can
            // already have moved events from the socket into that queue, where poll would not see
            // them.
            if (!e) {
                if (xcb_connection_has_error(c))
                    break;
                ::poll(&p, 1, 100);
                continue;
            }
            // The top bit marks events sent by another client through SendEvent; masking it leaves
            // the plain event type.
            switch (e->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                // A new top-level window: follow it, and catch a map that came before we did.
                const auto *cr = reinterpret_cast<xcb_create_notify_event_t *>(e);
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                // The window manager may reparent the window into a frame, after which its map is
                // no longer reported to the root window. Listening on the window itself still gets
                // it. This must come before the mapped() query: the other way round, a map between
                // the two would be lost.
                xcb_change_window_attributes(c, cr->window, XCB_CW_EVENT_MASK, &mask);
                if (mapped(cr->window) && ours(cr->window))
                    ms = double(t.nsecsElapsed()) / 1e6;
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (!m->override_redirect && ours(m->window))
                    ms = double(t.nsecsElapsed()) / 1e6;
                break;
            }
            default:
                break;
            }
            free(e);
        }
        return ms;
    }

    // Pings the window as a window manager does, one ping at a time, every 5 ms, until the
    // clock reaches untilMs (and 200 ms after the first answer): the first answer's time on
    // the clock, and the longest a ping waited.
    void ping(xcb_window_t win, const QElapsedTimer &t, double untilMs, double *firstMs, double *longestMs)
    {
        // Both atoms are fetched before the loop, so no round trip for them falls inside a
        // measured wait.
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t netPing = atom("_NET_WM_PING");
        // Answers come back to the root window, for those who listen to its substructure
        // (as GTK sends them) or to its structure (as Qt does).
        const uint32_t listen = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Selecting events replaces this client's earlier mask on the root window, so substructure
        // has to be named again here.
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &listen);
        pollfd p {xcb_get_file_descriptor(c), POLLIN, 0};
        uint32_t stamp = 0;
        *firstMs = -1;
        *longestMs = 0;
        auto now = [&t] { return double(t.nsecsElapsed()) / 1e6; };
        // With untilMs at 1500, a first answer at 300 ends the loop at 1500, while one at 1400
        // keeps it going until 1600. Without an answer it goes on past untilMs, up to the limit of
        // a minute below.
        while (now() < untilMs || *firstMs < 0 || now() < *firstMs + 200) {
            if (t.elapsed() > 60000 + qint64(untilMs))
                break;
            xcb_client_message_event_t ev {};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = win;
            ev.type = protocols;
            ev.data.data32[0] = netPing;
            // Each ping carries a new number, which the program sends back, so an answer can be
            // matched to the ping it belongs to.
            ev.data.data32[1] = ++stamp;
            ev.data.data32[2] = win;
            // An empty event mask makes the server deliver the event to the client that created
            // the window.
            xcb_send_event(c, 0, win, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
            xcb_flush(c);
            const double sent = now();
            bool answered = false;
            while (!answered && t.elapsed() < 60000 + qint64(untilMs)) {
                xcb_generic_event_t *e = xcb_poll_for_event(c);
                if (!e) {
                    if (xcb_connection_has_error(c))
                        return;
                    ::poll(&p, 1, 10);
                    continue;
                }
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                    // Other client messages on the root window are passed over; only the answer
                    // with the current number ends the wait.
                    answered = m->format == 32 && m->data.data32[0] == netPing && m->data.data32[1] == stamp;
                }
                free(e);
            }
            if (!answered)
                break;
            const double at = now();
            *longestMs = std::max(*longestMs, at - sent);
            if (*firstMs < 0)
                *firstMs = at;
            // The 5 ms count from the sending: an answer after 2 ms leaves a pause of about 3, one
            // after 8 ms is followed by the next ping at once.
            while (now() < sent + 5)
                ::usleep(200);
        }
        // Back to the mask the constructor chose, which the next waitForMap needs to hear of new
        // top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
};

XDisplay::XDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        m_error = QStringLiteral("Xvfb or openbox not installed");
        return;
    }
    // A plain pipe without close-on-exec, since Xvfb must inherit the write end under the same
    // number it is told on its command line.
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QStringLiteral("no pipe");
        return;
    }
    // Xvfb writes the display number it took to the descriptor we hand it.
    m_server = spawn(xvfb, {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                     QProcessEnvironment::systemEnvironment().toStringList());
    ::close(fds[1]);
    QByteArray number;
    pollfd p {fds[0], POLLIN, 0};
    char buf[16];
    // Reads until the newline, as the number may come in pieces: "99" and a newline become the
    // display ":99". End of file or 20 seconds of silence leaves the loop too.
    while (::poll(&p, 1, 20000) > 0) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, int(n));
        if (number.contains('\n'))
            break;
    }
    ::close(fds[0]);
    if (m_server < 0 || number.trimmed().isEmpty()) {
        m_error = QStringLiteral("Xvfb did not start");
        return;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    m_watch = std::make_unique<Watch>();
    m_watch->c = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(m_watch->c)) {
        m_error = QStringLiteral("cannot connect to ") + display;
        return;
    }
    m_watch->root = xcb_setup_roots_iterator(xcb_get_setup(m_watch->c)).data->root;
    m_watch->pidAtom = m_watch->atom("_NET_WM_PID");

    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    env.append(QStringLiteral("DISPLAY=") + display);
    m_wm = spawn(openbox, {QStringLiteral("--sm-disable")}, env);
    QElapsedTimer t;
    t.start();
    // Programs must not start before openbox manages windows, or their map would be timed without
    // a window manager.
    while (!m_watch->hasWindowManager() && t.elapsed() < 20000)
        ::usleep(20000);
    if (!m_watch->hasWindowManager()) {
        m_error = QStringLiteral("openbox did not start");
        return;
    }
    // Substructure notification, unlike redirection, may be selected by several clients, so this
    // works beside openbox. No reply is awaited afterwards, hence the explicit flush.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_watch->c, m_watch->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_watch->c);
    // Set only after everything above has succeeded; timeToMap and runPeer take an empty name as
    // "no display".
    m_name = display;
}

XDisplay::~XDisplay()
{
    // xcb_connect gives an object even when connecting fails, and that must be released as well.
    // The clients go before the server they depend on.
    if (m_watch && m_watch->c)
        xcb_disconnect(m_watch->c);
    end(m_wm);
    end(m_server);
}

// env is handed on as it stands, so it must itself contain DISPLAY set to name().
double XDisplay::timeToMap(const QString &program, const QStringList &env, QStringList *libraries,
                           const QByteArray &untilLine, double *lineMs)
{
    if (m_name.isEmpty())
        return -1;
    Watch &w = *m_watch;
    // Events of an earlier run must not count for this one.
    while (xcb_generic_event_t *e = xcb_poll_for_event(w.c))
        free(e);
    // Stays at -1 when no line is wanted, and spawn then leaves the program's standard output
    // alone.
    int out[2] = {-1, -1};
    if (lineMs && ::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    QElapsedTimer t;
    t.start();
    const pid_t pid = spawn(program, {}, env, out[1]);
    // With our copy of the write end closed, reading meets end of file once the program ends,
    // instead of waiting for the limit.
    if (out[1] >= 0)
        ::close(out[1]);
    if (pid < 0) {
        if (out[0] >= 0)
            ::close(out[0]);
        return -1;
    }
    const double ms = w.waitForMap(pid, t, {}, nullptr);
    // Reading starts only after the map, on the same clock, so a line printed earlier is given the
    // time at which it is read here.
    if (lineMs) {
        *lineMs = ms >= 0 ? waitForLine(out[0], untilLine, t, 60000) : -1;
        ::close(out[0]);
    }
    // Stopped first, so that what it maps after its window came up does not count.
    if (libraries && ms >= 0) {
        ::kill(pid, SIGSTOP);
        *libraries = mappedLibraries(pid);
    }
    // Killed, not asked to end: a player that ends cleanly empties its first album, the one
    // the next start shows.
    ::kill(pid, SIGKILL);
    // SIGKILL ends a stopped process too, so no SIGCONT is needed. Waiting reaps the child and has
    // it gone before the next run.
    waitExit(pid, 10000);
    return ms;
}

XDisplay::PeerRun XDisplay::runPeer(const QString &program, const QStringList &env, const QByteArray &title, int watchMs,
                                    const QStringList *quitArgs)
{
    PeerRun run;
    if (m_name.isEmpty())
        return run;
    Watch &w = *m_watch;
    while (xcb_generic_event_t *e = xcb_poll_for_event(w.c))
        free(e);
    // What another player says on its way (no sound server, no session bus) is not ours to show.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    QElapsedTimer t;
    t.start();
    const pid_t pid = spawn(program, {}, env, quiet, quiet);
    if (pid < 0) {
        ::close(quiet);
        return run;
    }
    xcb_window_t window = 0;
    run.mapMs = w.waitForMap(pid, t, title, &window);
    // Without a window, or with watchMs at 0, the ping figures and the memory keep their -1.
    if (run.mapMs >= 0 && watchMs > 0) {
        w.ping(window, t, run.mapMs + watchMs, &run.answeredMs, &run.longestUnansweredMs);
        run.residentMb = residentMb(pid);
    }
    if (quitArgs && run.mapMs >= 0) {
        if (quitArgs->isEmpty()) {
            ::kill(pid, SIGTERM);
        } else {
            // The second start is a process of its own and is waited for first; the running
            // program then gets up to 20 seconds to leave before it is killed.
            const pid_t quit = spawn(program, *quitArgs, env, quiet, quiet);
            waitExit(quit, 20000);
        }
        if (!waitExit(pid, 20000))
            std::fprintf(stderr, "%s did not quit when asked\n", qPrintable(program));
    }
    ::kill(pid, SIGKILL);
    // Returns at once when the program has quit and was reaped above.
    waitExit(pid, 10000);
    ::close(quiet);
    return run;
}

#else

// An empty type is enough here, but it must be complete where the destructor is defined, because
// unique_ptr deletes it there.
struct XDisplay::Watch {};

XDisplay::XDisplay() : m_error(QStringLiteral("built without xcb")) {}
XDisplay::~XDisplay() = default;
// Gives the same failure values as a real display that did not start a program, so callers need no
// case for this build.
double XDisplay::timeToMap(const QString &, const QStringList &, QStringList *, const QByteArray &, double *lineMs)
{
    if (lineMs)
        *lineMs = -1;
    return -1;
}
XDisplay::PeerRun XDisplay::runPeer(const QString &, const QStringList &, const QByteArray &, int, const QStringList *)
{
    return {};
}

#endif

} // namespace StartupBench
