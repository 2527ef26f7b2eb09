// Start-up time of the player against a minimal Qt window, measured alternately in one run
// (two references: a bare window, and one that shows a line of Chinese text in the same font,
// as every window with text pays for fontconfig and a font):
//  - under Xvfb with openbox, from exec to the X map event of the program's window, with an
//    empty album selected (target: at most 1.5x the text window), and what the player had
//    mapped then beyond the minimal window: what it is linked against, and what it opened;
//  - offscreen, from exec to the first turn of the event loop;
//  - with an album of 100,000 entries selected, from exec to the end of its load (status
//    "加载播放列表完成."), which waits for the window's first paint: under Xvfb and offscreen;
//  - other players, when installed, started the same way in the same folders with an empty
//    play list, to the map of their main window, in the same rounds.
// Usage: startup_bench [rounds] [player executable]
#include "bench/startup/x_map_watch.h"
#include "bench/support/peer_players.h"
#include "library/module_database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from exec to the line the program prints when it has got that far.
double runUntil(const QString &program, const QProcessEnvironment &env, const QByteArray &line)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    QElapsedTimer t;
    t.start();
    p.start();
    // The clock stops when the program says it got there.
    while (!p.canReadLine() && p.state() != QProcess::NotRunning)
        p.waitForReadyRead(60000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool reached = p.readLine().trimmed() == line;
    p.waitForFinished(60000);
    if (!reached || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

double runUntilShown(const QString &program, const QProcessEnvironment &env)
{
    return runUntil(program, env, "shown");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

QProcessEnvironment folders(const QString &root, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"home", "config", "data", "run"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    QDir().mkpath(program);
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("QUORBEL_HOME"), program);
    return env;
}

// The first album of the tree, the one selected at start-up, gets 100,000 network entries.
bool fillFirstAlbum(const QString &program, int entries)
{
    ModuleDataBase::SetDbPath(program + QStringLiteral("/music.dat"));
    ModuleDataBase::DbConnection conn;
    if (!ModuleDataBase::OpenDatabase(conn))
        return false;
    const QString album = QStringLiteral("大专辑");
    if (!ModuleDataBase::RewriteAlbumTable(conn, {album}))
        return false;
    auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
    for (int i = 0; i < entries; ++i) {
        ModuleDataBase::MediaRecord r;
        r.专辑名 = album;
        r.文件名 = QStringLiteral("Track %1.mp3").arg(i);
        r.文件路径网址 = QStringLiteral("http://h/big/Track %1.mp3").arg(i);
        r.文件大小 = QStringLiteral("3,456.789");
        r.文件类型 = QStringLiteral("mp3");
        if (ModuleDataBase::InsertMediaRecord(cursor, r) <= 0)
            return false;
    }
    cursor.close();
    ModuleDataBase::CloseDatabase(conn);
    return true;
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A library's own file, whatever link names lead to it.
QString realName(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return fileName(real.isEmpty() ? path : real);
}

// The shared libraries a program is linked against, all the way down (as ldd lists them).
QStringList linkedLibraries(const QString &program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    QStringList out;
    if (!ldd.waitForFinished(30000))
        return out;
    for (const QByteArray &raw : ldd.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const qsizetype arrow = line.indexOf(QLatin1String("=> "));
        const QString path = (arrow >= 0 ? line.mid(arrow + 3) : line).section(QLatin1Char(' '), 0, 0);
        if (path.startsWith(QLatin1Char('/')))
            out.append(realName(path));
    }
    return out;
}

// What the player had mapped when its window came up beyond the minimal window's, in two
// lists: what the program is linked against (the dynamic loader's share), and what the start
// opened while it ran (plug-ins, a sound server's client, codecs). Nothing the first window
// does not show belongs in the second.
void printLibraries(const QStringList &player, const QStringList &minimal, const QStringList &linked)
{
    QStringList minimalNames, extraLinked, opened;
    for (const QString &path : minimal)
        minimalNames.append(realName(path));
    for (const QString &path : player) {
        const QString name = realName(path);
        if (minimalNames.contains(name))
            continue;
        (linked.contains(name) ? extraLinked : opened).append(name);
    }
    std::printf("  shared libraries mapped when the window came up: player %lld, minimal Qt window %lld\n",
                static_cast<long long>(player.size()), static_cast<long long>(minimal.size()));
    std::printf("  beyond the minimal window's, linked by the player (%lld): %s\n",
                static_cast<long long>(extraLinked.size()), qPrintable(extraLinked.join(QLatin1Char(' '))));
    std::printf("  beyond the minimal window's, opened while it started (%lld): %s\n",
                static_cast<long long>(opened.size()),
                opened.isEmpty() ? "none" : qPrintable(opened.join(QLatin1Char(' '))));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    const QString player = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUORBEL_EXE);
    const QString minimal = QStringLiteral(MINIMAL_EXE);
    QTemporaryDir root;
    QProcessEnvironment env = folders(root.path(), root.filePath(QStringLiteral("program")));
    QProcessEnvironment bigEnv = folders(root.path(), root.filePath(QStringLiteral("program-big")));
    env.insert(QStringLiteral("QUORBEL_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    QProcessEnvironment minimalEnv = env;
    QProcessEnvironment textEnv = env;
    textEnv.insert(QStringLiteral("QUORBEL_MINIMAL_TEXT"), QStringLiteral("1"));
    // The big album is timed to the end of its load: the program says "loaded" and ends then.
    bigEnv.insert(QStringLiteral("QUORBEL_EXIT_WHEN_LOADED"), QStringLiteral("1"));
    auto runUntilLoaded = [&player, &bigEnv] { return runUntil(player, bigEnv, "loaded"); };

    // The first starts set up the data folders; they are not measured.
    if (runUntilShown(player, env) < 0 || runUntilLoaded() < 0 || runUntilShown(minimal, env) < 0 ||
        runUntilShown(minimal, textEnv) < 0)
        return 1;
    if (!fillFirstAlbum(root.filePath(QStringLiteral("program-big")), 100000)) {
        std::fprintf(stderr, "could not fill the big album\n");
        return 1;
    }
    if (runUntilLoaded() < 0)
        return 1;

    StartupBench::XDisplay x;
    auto xEnv = [&x](QProcessEnvironment e) {
        e.remove(QStringLiteral("QUORBEL_EXIT_WHEN_SHOWN"));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("DISPLAY"), x.name());
        return e.toStringList();
    };
    std::vector<double> xPlayer, xBig, xBigLoaded, xMinimal, xText, player0, big0, minimal0, text0;
    QStringList playerLibraries, minimalLibraries;
    // A peer's first start, ended as a user ends it, writes its settings and an empty play
    // list: the later starts are the plain ones a user sees. Not measured.
    std::vector<BenchSupport::PeerPlayer> peers = BenchSupport::peerPlayers();
    std::vector<std::vector<double>> xPeers(peers.size());
    for (BenchSupport::PeerPlayer &peer : peers) {
        if (!peer.executable.isEmpty() && !x.name().isEmpty() &&
            x.runPeer(peer.executable, xEnv(env), peer.title, 0, &peer.quitArgs).mapMs < 0)
            xPeers[size_t(&peer - peers.data())].push_back(-1);
    }
    for (int i = 0; i < rounds; ++i) {
        if (!x.name().isEmpty()) {
            // The first round also records what each had mapped when its window came up.
            xPlayer.push_back(x.timeToMap(player, xEnv(env), i == 0 ? &playerLibraries : nullptr));
            double loaded = -1;
            xBig.push_back(x.timeToMap(player, xEnv(bigEnv), nullptr, "loaded", &loaded));
            xBigLoaded.push_back(loaded);
            xMinimal.push_back(x.timeToMap(minimal, xEnv(minimalEnv), i == 0 ? &minimalLibraries : nullptr));
            xText.push_back(x.timeToMap(minimal, xEnv(textEnv)));
            for (size_t k = 0; k < peers.size(); ++k) {
                if (!peers[k].executable.isEmpty())
                    xPeers[k].push_back(x.runPeer(peers[k].executable, xEnv(env), peers[k].title, 0).mapMs);
            }
        }
        player0.push_back(runUntilShown(player, env));
        big0.push_back(runUntilLoaded());
        minimal0.push_back(runUntilShown(minimal, minimalEnv));
        text0.push_back(runUntilShown(minimal, textEnv));
    }
    if (x.name().isEmpty()) {
        std::printf("start-up to the mapped window under Xvfb with openbox: not measured (%s)\n", qPrintable(x.error()));
    } else if (std::count(xPlayer.begin(), xPlayer.end(), -1.0) + std::count(xBig.begin(), xBig.end(), -1.0) +
                   std::count(xMinimal.begin(), xMinimal.end(), -1.0) +
                   std::count(xText.begin(), xText.end(), -1.0) > 0) {
        std::printf("start-up to the mapped window under Xvfb with openbox: a window never mapped\n");
    } else if (std::count_if(xBigLoaded.begin(), xBigLoaded.end(), [](double ms) { return ms < 0; }) > 0) {
        std::printf("start-up under Xvfb with openbox: the album of 100,000 entries never finished loading\n");
    } else {
        const double a = median(xPlayer), b = median(xMinimal), t = median(xText), c = median(xBigLoaded);
        std::printf("start-up to the mapped window, Xvfb with openbox (median of %d): player %.1f ms, minimal Qt window "
                    "%.1f ms, ratio %.2fx\n",
                    rounds, a, b, a / b);
        std::printf("  minimal Qt window with a line of Chinese text %.1f ms: player ratio %.2fx (target <= 1.5x; the "
                    "text window is %.2fx the bare one)\n",
                    t, a / t, t / b);
        std::printf("  with an album of 100,000 entries selected, to the end of its load: player %.1f ms, ratio %.2fx "
                    "against the bare window, %.2fx against the text window (its window mapped at %.1f ms)\n",
                    c, c / b, c / t, median(xBig));
        for (size_t k = 0; k < peers.size(); ++k) {
            const BenchSupport::PeerPlayer &peer = peers[k];
            if (peer.executable.isEmpty()) {
                std::printf("  %s: not installed\n", qPrintable(peer.name));
            } else if (std::count(xPeers[k].begin(), xPeers[k].end(), -1.0) > 0) {
                std::printf("  %s: its main window never mapped\n", qPrintable(peer.name));
            } else {
                const double m = median(xPeers[k]);
                std::printf("  %s (%s), same folders, empty play list: main window mapped at %.1f ms; player ratio %.2fx "
                            "(target < 1)\n",
                            qPrintable(peer.name), qPrintable(BenchSupport::peerVersion(peer, xEnv(env))), m, a / m);
            }
        }
        printLibraries(playerLibraries, minimalLibraries, linkedLibraries(QStringLiteral(QUORBEL_APP_EXE)));
    }
    const double a = median(player0), b = median(minimal0), t = median(text0);
    std::printf("start-up to the first event-loop turn, offscreen (median of %d): player %.1f ms, minimal Qt program "
                "%.1f ms, ratio %.2fx\n",
                rounds, a, b, a / b);
    std::printf("  minimal Qt program with a line of Chinese text %.1f ms: player ratio %.2fx (the text window is "
                "%.2fx the bare one)\n",
                t, a / t, t / b);
    std::printf("  with an album of 100,000 entries selected, to the end of its load: player %.1f ms, ratio %.2fx "
                "against the bare window, %.2fx against the text window\n",
                median(big0), median(big0) / b, median(big0) / t);
    return 0;
}
