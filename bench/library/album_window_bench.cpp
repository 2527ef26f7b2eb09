// Choosing an album of 100,000 records, timed in a real X window (a private Xvfb with openbox),
// against a reference measured in the same run: a minimal Qt window (a tree view over a plain
// table model) that reads the same records the same way, asks the disk about each local file
// and shows them all at once: the least work any player does for that list.
//  - the longest time the window's event loop left a ping unanswered while the album loads
//    (a ping every 5 ms from another thread, as a window manager's; target: at most 100 ms);
//  - the time from the click until every row is in the list (ratio against the reference);
//  - the memory the album takes: resident memory after the load less before it (ratio).
// Cases: local files that are there, network addresses (each chosen while a small album is
// shown), and the local album chosen again while it is shown. Each run is a process of its
// own, so memory and caches of one run do not reach the next.
// Other players, when installed, in the same rounds: started with the same entries as their
// stored play list (they read it before their window maps), timed from exec to the first
// answer of their mapped window to a window manager's ping, and weighed by their resident
// memory then; each also started with an empty list, so the list's share of time and memory
// compares with ours for the album.
#include "bench/library/album_fixture.h"
#include "bench/library/window_pinger.h"
#include "bench/startup/x_map_watch.h"
#include "bench/support/bench_env.h"
#include "bench/support/peer_players.h"
#include "core/module1.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 3;

struct Case {
    const char *id;
    const char *what;
    QString from;
    QString album;
};

std::vector<Case> cases()
{
    return {{"local", "album of local files, chosen while a small album is shown", BenchSupport::kSmallAlbum,
             BenchSupport::kLocalAlbum},
            {"addresses", "album of network addresses, chosen while a small album is shown", BenchSupport::kSmallAlbum,
             BenchSupport::kAddressAlbum},
            {"again", "album of local files, chosen again while it is shown", BenchSupport::kLocalAlbum,
             BenchSupport::kLocalAlbum}};
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void waitExposed(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    while ((!w.windowHandle() || !w.windowHandle()->isExposed()) && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pump(300);
}

// --- the reference: the same reads into a plain model, shown at once ---------------------

struct PlainRow {
    qint64 id = 0;
    QString name;
    QString path;
    QString size;
    QString type;
};

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 13; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const PlainRow &r = rows[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return r.name;
        case 1:
            return r.size;
        case 2:
            return r.type;
        default:
            return QVariant();
        }
    }
    void show(std::vector<PlainRow> &&taken)
    {
        beginResetModel();
        rows = std::move(taken);
        endResetModel();
    }
    std::vector<PlainRow> rows;
};

std::vector<PlainRow> readPlain(ModuleDataBase::AlbumEntryReader &reader, const QString &album)
{
    std::vector<PlainRow> rows;
    reader.readAfter(album, 0, -1, [&rows](const ModuleDataBase::MediaRecord &r) {
        if (!r.文件路径网址.contains(QLatin1String("://"))) {
            struct stat st {};
            if (::stat(QFile::encodeName(r.文件路径网址).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                return true;
        }
        rows.push_back({r.id, r.文件名, r.文件路径网址, r.文件大小, r.文件类型});
        return true;
    });
    return rows;
}

struct Figures {
    double stallMs = -1;
    double completeMs = -1;
    double memoryMb = 0;
};

// The click comes from a timer in the event loop, as a real one would; the figures are taken
// once the list is complete and a little later (its last painting counts too).
template <typename Click, typename Complete>
Figures measure(QWidget &window, Click click, Complete complete)
{
    Figures f;
    WindowPinger pinger(&window);
    pump(300);
    const double before = residentMb();
    pinger.reset();
    QElapsedTimer clock;
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        click();
    });
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.isValid() && complete()) {
            f.completeMs = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    pump(200);
    f.stallMs = pinger.longestMs();
    f.memoryMb = residentMb() - before;
    return f;
}

Figures runPlayer(const Case &c)
{
    MsgBoxTestHook::Install();
    auto *form = new MainForm;
    form->Form_Load();
    form->show();
    waitExposed(*form);
    PlayListLoader &loader = playListLoader(*form);
    form->加载数据库专辑到LV列表(c.from);
    loader.finish();
    ListViewModel *model = form->ListView1->listModel();
    bool finished = false;
    QObject::connect(&loader, &PlayListLoader::loadFinished, form, [&] { finished = true; });
    const Figures f = measure(
        *form, [&] { form->加载数据库专辑到LV列表(c.album); },
        [&] { return finished && !loader.isLoading() && model->rowCount() == model->count() && model->count() == BenchSupport::kLoaded; });
    std::fflush(stdout);
    // Killed by the caller after the figures: a clean exit would empty the album.
    return f;
}

Figures runReference(const Case &c)
{
    QTreeView view;
    PlainModel model;
    view.setModel(&model);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.resize(1000, 700);
    view.show();
    waitExposed(view);
    ModuleDataBase::AlbumEntryReader reader(ModuleDataBase::DbPath(), ModuleDataBase::DbPassword());
    model.show(readPlain(reader, c.from));
    pump(100);
    return measure(
        view, [&] { model.show(readPlain(reader, c.album)); },
        [&] { return model.rowCount() == BenchSupport::kLoaded; });
}

int child(const QString &kind, const QString &caseId, int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    for (const Case &c : cases()) {
        if (caseId != QLatin1String(c.id))
            continue;
        const Figures f = kind == QLatin1String("player") ? runPlayer(c) : runReference(c);
        std::printf("FIGURES %.3f %.3f %.3f\n", f.stallMs, f.completeMs, f.memoryMb);
        std::fflush(stdout);
        ::_exit(0);
    }
    return 1;
}

// --- the runs -----------------------------------------------------------------------------

Figures runChild(const QString &self, const QStringList &env, const QString &kind, const char *caseId)
{
    int out[2];
    Figures f;
    if (::pipe(out) != 0)
        return f;
    const pid_t pid = StartupBench::spawn(self, {QStringLiteral("--child"), kind, QString::fromLatin1(caseId)}, env, out[1]);
    ::close(out[1]);
    QByteArray text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, qsizetype(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("FIGURES "))
            continue;
        const QList<QByteArray> v = line.mid(8).split(' ');
        if (v.size() == 3) {
            f.stallMs = v[0].toDouble();
            f.completeMs = v[1].toDouble();
            f.memoryMb = v[2].toDouble();
        }
    }
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// --- other players ------------------------------------------------------------------------

// How long a peer's window is watched after its map (pinged, then weighed).
constexpr int kPeerWatchMs = 1000;

struct Peer {
    BenchSupport::PeerPlayer player;
    QStringList env;
    QString version;
    bool ready = false;
};

QStringList albumEntries(const QString &album)
{
    QStringList out;
    ModuleDataBase::AlbumEntryReader reader(ModuleDataBase::DbPath(), ModuleDataBase::DbPassword());
    reader.readAfter(album, 0, -1, [&out](const ModuleDataBase::MediaRecord &r) {
        out.append(r.文件路径网址);
        return true;
    });
    return out;
}

// One start of a peer with the given entries as its stored play list (none: an empty list).
StartupBench::XDisplay::PeerRun runPeer(StartupBench::XDisplay &display, const Peer &peer, const QStringList &entries)
{
    if (!BenchSupport::writePeerList(peer.player, peer.env, QStringLiteral("专辑"), entries))
        return {};
    return display.runPeer(peer.player.executable, peer.env, peer.player.title, kPeerWatchMs);
}

void printPeer(const Peer &peer, const std::vector<StartupBench::XDisplay::PeerRun> &full,
               const std::vector<StartupBench::XDisplay::PeerRun> &empty, double playerComplete, double playerMemory)
{
    const auto figure = [](const std::vector<StartupBench::XDisplay::PeerRun> &runs,
                           double StartupBench::XDisplay::PeerRun::*field) {
        std::vector<double> v;
        for (const auto &r : runs)
            v.push_back(r.*field);
        return v;
    };
    using Run = StartupBench::XDisplay::PeerRun;
    for (const auto *runs : {&full, &empty}) {
        const std::vector<double> answered = figure(*runs, &Run::answeredMs);
        if (std::count_if(answered.begin(), answered.end(), [](double ms) { return ms < 0; }) > 0) {
            std::printf("  %s: its main window never mapped or never answered\n", qPrintable(peer.player.name));
            return;
        }
    }
    const double whole = median(figure(full, &Run::answeredMs));
    const double share = whole - median(figure(empty, &Run::answeredMs));
    const double memory = median(figure(full, &Run::residentMb)) - median(figure(empty, &Run::residentMb));
    std::printf("  %s (%s), the same entries as its stored play list:\n", qPrintable(peer.player.name),
                qPrintable(peer.version));
    std::printf("    exec to its window answering: %.1f ms (mapped at %.1f ms), with an empty list %.1f ms: the list's "
                "share %.1f ms; player ratio %.2f against the share, %.2f against its whole start\n",
                whole, median(figure(full, &Run::mapMs)), whole - share, share, share > 0 ? playerComplete / share : 0.0,
                playerComplete / whole);
    std::printf("    memory for the list: %.1f MB (resident with it less with an empty list); player ratio %.2f\n", memory,
                memory > 0 ? playerMemory / memory : 0.0);
    std::printf("    longest unanswered ping in the %d ms after its map: %.1f ms\n", kPeerWatchMs,
                median(figure(full, &Run::longestUnansweredMs)));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);

    QTemporaryDir dir;
    BenchSupport::useFoldersIn(dir);
    std::map<QString, QStringList> entries;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        MsgBoxTestHook::Install();
        BenchSupport::fillLoadAlbums(dir.path());
        ModuleDataBase::ReleaseSharedConnection();
        for (const QString &album : {BenchSupport::kLocalAlbum, BenchSupport::kAddressAlbum})
            entries[album] = albumEntries(album);
    }
    StartupBench::XDisplay display;
    if (display.name().isEmpty()) {
        std::printf("no X display: %s\n", qPrintable(display.error()));
        return 1;
    }
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const QString &e) { return e.startsWith(QLatin1String("DISPLAY=")) || e.startsWith(QLatin1String("QT_QPA_PLATFORM=")); }),
              env.end());
    env << QStringLiteral("DISPLAY=") + display.name() << QStringLiteral("QT_QPA_PLATFORM=xcb");
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));

    // The files' metadata is read once before anything is timed, as a user's disk has it cached.
    runChild(self, env, QStringLiteral("reference"), "local");
    // Each peer's first start, ended as a user ends it, writes its settings: not measured.
    std::vector<Peer> peers;
    for (const BenchSupport::PeerPlayer &player : BenchSupport::peerPlayers()) {
        Peer peer {player, BenchSupport::peerEnvironment(env, dir.filePath(QStringLiteral("peer-") + player.name)), {}};
        if (!player.executable.isEmpty()) {
            peer.version = BenchSupport::peerVersion(player, peer.env);
            peer.ready = display.runPeer(player.executable, peer.env, player.title, 0, &player.quitArgs).mapMs >= 0;
        }
        peers.push_back(peer);
    }
    std::printf("Choosing an album of %d records in a real X window (Xvfb, openbox), median of %d runs each;\n"
                "reference: a minimal Qt window reading the same records into a plain model at once.\n",
                BenchSupport::kLoaded, kRounds);
    for (const Case &c : cases()) {
        std::map<QString, std::vector<Figures>> runs;
        // A peer starts with its list: the album chosen again has no like there.
        const bool withPeers = c.from != c.album;
        std::vector<std::vector<StartupBench::XDisplay::PeerRun>> peerFull(peers.size()), peerEmpty(peers.size());
        for (int round = 0; round < kRounds; ++round) {
            for (const QString &kind : {QStringLiteral("player"), QStringLiteral("reference")})
                runs[kind].push_back(runChild(self, env, kind, c.id));
            for (size_t k = 0; withPeers && k < peers.size(); ++k) {
                if (!peers[k].ready)
                    continue;
                peerFull[k].push_back(runPeer(display, peers[k], entries[c.album]));
                peerEmpty[k].push_back(runPeer(display, peers[k], {}));
            }
        }
        const auto figure = [&](const QString &kind, double Figures::*field) {
            std::vector<double> v;
            for (const Figures &f : runs[kind])
                v.push_back(f.*field);
            return v;
        };
        const std::vector<double> stalls = figure(QStringLiteral("player"), &Figures::stallMs);
        const double stall = median(stalls);
        const double worst = *std::max_element(stalls.begin(), stalls.end());
        const double refStall = median(figure(QStringLiteral("reference"), &Figures::stallMs));
        const double complete = median(figure(QStringLiteral("player"), &Figures::completeMs));
        const double refComplete = median(figure(QStringLiteral("reference"), &Figures::completeMs));
        const double memory = median(figure(QStringLiteral("player"), &Figures::memoryMb));
        const double refMemory = median(figure(QStringLiteral("reference"), &Figures::memoryMb));
        std::printf("%s:\n", c.what);
        std::printf("  longest unanswered ping: %.1f ms (worst %.1f ms; target <= 100 ms); reference, all at once: %.1f ms\n",
                    stall, worst, refStall);
        std::printf("  list complete after:     %.1f ms against %.1f ms, ratio %.2f\n", complete, refComplete,
                    refComplete > 0 ? complete / refComplete : 0.0);
        // Chosen again, the album takes the room its first load left: nothing to weigh.
        if (c.from != c.album)
            std::printf("  memory for the album:    %.1f MB against %.1f MB, ratio %.2f\n", memory, refMemory,
                        refMemory > 0 ? memory / refMemory : 0.0);
        for (size_t k = 0; withPeers && k < peers.size(); ++k) {
            if (peers[k].player.executable.isEmpty())
                std::printf("  %s: not installed\n", qPrintable(peers[k].player.name));
            else if (!peers[k].ready)
                std::printf("  %s: its main window never mapped\n", qPrintable(peers[k].player.name));
            else
                printPeer(peers[k], peerFull[k], peerEmpty[k], complete, memory);
        }
        std::fflush(stdout);
    }
    return 0;
}
