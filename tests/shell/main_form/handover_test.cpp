// Later starts of the real program hand their files to a main window that runs the real
// command path (add, engine choice, DoEvents), several at once.
#include "core/module1.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/database/sql_statement.h"
#include "platform/dde/dde_link.h"
#include "platform/media/media_control.h"
#include "platform/runtime/msg_box.h"
#include "playback/player_windows.h"
#include "shell/form_login.h"
#include "shell/main_form.h"
#include "shell/start_line.h"
#include "tests/shell/main_form/loaded_form.h"
#include "tests/support/silent_wav.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

int livePlayerWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += PlayerWindows::isPlayerWindow(w) ? 1 : 0;
    return n;
}

// The first instance as the program runs it: the main window loaded, the start-up window
// serving, command lines going to MainForm.命令行播放.
// Null audio for the engine before the window loads.
struct NullEngine {
    NullEngine()
    {
        MediaControl::Options o;
        o.audioOutput = QStringLiteral("null");
        o.video = MediaControl::Options::Video::Null;
        MediaControl::setDefaultOptions(o);
    }
};

struct RunningPlayer : NullEngine, MainFormTest::Loaded {
    std::unique_ptr<FormLogin> login = std::make_unique<FormLogin>();
    int handled = 0; // lines the receiver has run

    ~RunningPlayer()
    {
        form->卸载所有播放窗口();
        MediaControl::resetDefaultOptions();
    }
    bool serve()
    {
        if (login->Form_Load({}) != FormLogin::Role::First)
            return false;
        // As at a start: lines wait for the check of music.dat; these tests begin after it.
        if (!TestEnv::waitFor([] { return !ModuleDataBase::CheckPending(); }, 30000))
            return false;
        login->setReceiver([this](const QString &line) {
            StartLine::handle(*form, line);
            ++handled;
        });
        return true;
    }
};

std::unique_ptr<QProcess> laterStart(const QStringList &args, const QString &workingFolder = QString())
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    if (!workingFolder.isEmpty())
        p->setWorkingDirectory(workingFolder);
    p->start(QStringLiteral(QUORBEL_EXECUTABLE), args);
    return p;
}

bool allEnded(const std::vector<std::unique_ptr<QProcess>> &procs)
{
    for (const auto &p : procs)
        if (p->state() != QProcess::NotRunning)
            return false;
    return true;
}

QString statusText(MainForm &form)
{
    return form.StatusBar1->Panels().Item(2)->text();
}

// Fills music.dat up to a page limit: every later add fails as on a full disk.
bool fillDatabase()
{
    ModuleDataBase::DbConnection conn;
    if (!ModuleDataBase::OpenDatabase(conn))
        return false;
    qint64 pages = 0;
    {
        Sql::Statement count(conn.sql(), "PRAGMA page_count");
        pages = count.next() ? count.int64(0) : 0;
    }
    const QByteArray limit = "PRAGMA max_page_count = " + QByteArray::number(pages);
    Sql::Statement(conn.sql(), limit.constData()).next();
    auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
    // Ever smaller records until not even a short one fits in the pages there are.
    for (int bytes : {3000, 1000, 300, 100, 30, 8}) {
        for (int n = 0;; ++n) {
            if (n > 1000)
                return false;
            ModuleDataBase::MediaRecord r;
            r.专辑名 = QStringLiteral("填充");
            r.文件路径网址 = QStringLiteral("/fill/%1/%2").arg(bytes).arg(n) + QString(bytes, QLatin1Char('f'));
            r.文件名 = QStringLiteral("f");
            if (ModuleDataBase::InsertMediaRecord(cursor, r) <= 0)
                break;
        }
    }
    return true;
}

void liftPageLimit()
{
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn))
        Sql::Statement(conn.sql(), "PRAGMA max_page_count = 1073741823").next();
}

// What music.dat holds, read beside the player that writes it.
QStringList storedPaths()
{
    ModuleDataBase::DbConnection conn;
    if (!ModuleDataBase::OpenDatabase(conn))
        return {};
    QStringList out;
    Sql::Statement st(conn.sql(), "select 文件路径网址 from 多媒体表");
    while (st.next())
        out << st.text(0);
    return out;
}

} // namespace

TEST(HandOver, ManyLaterStartsAtOnceAllPlayAndNothingIsLost)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    constexpr int kStarts = 12;
    QStringList files;
    for (int i = 0; i < kStarts; ++i) {
        files << TestEnv::root() + QStringLiteral("/片段 %1.wav").arg(i);
        ASSERT_TRUE(TestMedia::writeSilentWav(files.last(), 400));
    }
    std::vector<std::unique_ptr<QProcess>> procs;
    for (const QString &f : files)
        procs.push_back(laterStart({f}));
    // The receiver pumps events while it plays: this is where a socket used to be freed
    // under its own handler.
    ASSERT_TRUE(TestEnv::waitFor([&] { return allEnded(procs); }, 30000));
    for (int i = 0; i < kStarts; ++i) {
        EXPECT_EQ(procs[size_t(i)]->exitStatus(), QProcess::NormalExit) << i;
        EXPECT_EQ(procs[size_t(i)]->exitCode(), 0) << i;
    }
    EXPECT_TRUE(TestEnv::waitFor([&] { return player.form->ListView1->ListItems().Count() == kStarts; }, 20000));
    for (const QString &f : files)
        EXPECT_TRUE(player.form->ListView1->ListItems().Exists(f)) << f.toStdString();
    // The last one handed over is the one playing.
    EXPECT_TRUE(TestEnv::waitFor([&] { return player.form->PlayIndex == kStarts; }, 5000));
}

TEST(HandOver, PlayerWindowsOfEarlierHandOversAreFreed)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString file = TestEnv::root() + QStringLiteral("/a.wav");
    const QString other = TestEnv::root() + QStringLiteral("/b.wav");
    ASSERT_TRUE(TestMedia::writeSilentWav(file, 2000));
    ASSERT_TRUE(TestMedia::writeSilentWav(other, 2000));
    for (int round = 0; round < 6; ++round) {
        auto p = laterStart({round % 2 ? other : file});
        ASSERT_TRUE(TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(p->exitCode(), 0);
        ASSERT_TRUE(TestEnv::waitFor([&] { return !PlayerWindows::loaded().isEmpty(); }, 10000)) << round;
        // Each hand-over unloads the window before; unloaded windows (and their engines) go.
        EXPECT_TRUE(TestEnv::waitFor([] { return livePlayerWindows() <= 1; }, 5000))
            << "round " << round << ": " << livePlayerWindows() << " player windows alive";
    }
    EXPECT_EQ(player.form->ListView1->ListItems().Count(), 2);
}

TEST(HandOver, RelativePathsAreTakenFromTheLaterStartsFolder)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString folder = TestEnv::root() + QStringLiteral("/elsewhere/sub");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(TestMedia::writeSilentWav(folder + QStringLiteral("/rel.wav"), 300));
    // The running player's own working folder is another one.
    ASSERT_NE(QDir::currentPath(), folder);
    auto p = laterStart({QStringLiteral("./sub/../sub/rel.wav")}, TestEnv::root() + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(p->exitCode(), 0);
    const QString expected = folder + QStringLiteral("/rel.wav");
    EXPECT_TRUE(TestEnv::waitFor([&] { return player.form->ListView1->ListItems().Exists(expected); }, 10000));
    EXPECT_EQ(player.form->PlayingKey, expected);
}

TEST(HandOver, LaterStartWithoutArgumentsBringsTheWindowBack)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    struct Row { const char *name; bool minimise; };
    for (const Row r : {Row{"hidden to the tray", false}, Row{"minimised", true}}) {
        SCOPED_TRACE(r.name);
        if (r.minimise)
            player.form->showMinimized();
        else
            player.form->hide();
        ASSERT_TRUE(TestEnv::waitFor([&] { return r.minimise ? player.form->isMinimized() : player.form->isHidden(); }));
        auto p = laterStart({});
        ASSERT_TRUE(TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_TRUE(TestEnv::waitFor([&] { return player.form->isVisible() && !player.form->isMinimized(); }, 5000));
        EXPECT_EQ(player.form->ListView1->ListItems().Count(), 0);
    }
}

TEST(HandOver, ALaterStartNamingNothingThatExistsSaysWhatWasNotFound)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString folder = TestEnv::root() + QStringLiteral("/here");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Row {
        QStringList args;
        QString told;
    } rows[] = {
        {{QStringLiteral("./nonexistent.mp3")}, folder + QStringLiteral("/nonexistent.mp3")},
        // Several names reach the player as one line.
        {{QStringLiteral("one.mp3"), QStringLiteral("two.mp3")}, folder + QStringLiteral("/one.mp3 two.mp3")},
        {{QStringLiteral("no-type-at-all")}, folder + QStringLiteral("/no-type-at-all")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.told.toStdString());
        player.form->StatusBar1->Panels().Item(2)->setText(QString());
        const int before = player.handled;
        auto p = laterStart(r.args, folder);
        ASSERT_TRUE(TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(p->exitCode(), 0);
        ASSERT_TRUE(TestEnv::waitFor([&] { return player.handled == before + 1; }, 10000));
        EXPECT_EQ(statusText(*player.form), QStringLiteral("找不到要播放的文件：") + r.told);
        EXPECT_EQ(player.form->ListView1->ListItems().Count(), 0);
    }
}

TEST(HandOver, ALaterStartsNameIsTakenAsGivenAndWhatStandsThereSaysWhyNot)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString folder = TestEnv::root() + QStringLiteral("/blanks");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(TestEnv::root() + QStringLiteral("/media")));
    // Legal names on Linux: the blank is part of the name, and no file stands without it.
    const QString blank = folder + QStringLiteral("/tb.wav ");
    const QString leading = folder + QStringLiteral("/ lead.wav");
    ASSERT_TRUE(TestMedia::writeSilentWav(blank, 300));
    ASSERT_TRUE(TestMedia::writeSilentWav(leading, 300));
    struct Row {
        const char *what;
        QStringList args;
        QString workingFolder;
        QString added;    // the row's key, "" when nothing is added
        QString told;     // a part of status panel 2 when nothing is added
    } rows[] = {
        {"absolute name ending in a blank", {blank}, QString(), blank, QString()},
        {"relative name with a leading blank", {QStringLiteral(" lead.wav")}, folder, leading, QString()},
        {"a folder without an extension", {QStringLiteral("../../media")}, folder + QStringLiteral("/sub"), QString(),
         QStringLiteral("这是一个文件夹")},
    };
    QStringList keys;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        player.form->StatusBar1->Panels().Item(2)->setText(QString());
        const int before = player.handled;
        const qsizetype boxes = MsgBoxTestHook::Records().size();
        auto p = laterStart(r.args, r.workingFolder);
        ASSERT_TRUE(TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(p->exitCode(), 0);
        ASSERT_TRUE(TestEnv::waitFor([&] { return player.handled == before + 1; }, 10000));
        if (!r.added.isEmpty())
            keys << r.added;
        QStringList rowKeys;
        for (int i = 1; i <= player.form->ListView1->ListItems().Count(); ++i)
            rowKeys << player.form->ListView1->ListItems().Item(i).Key();
        EXPECT_EQ(rowKeys, keys);
        if (r.added.isEmpty()) {
            // The first refusal of a burst is a box, the rest go to the status bar.
            const QString said = MsgBoxTestHook::Records().size() > boxes ? MsgBoxTestHook::Records().last().prompt
                                                                          : statusText(*player.form);
            EXPECT_TRUE(said.contains(r.told)) << said.toStdString();
            EXPECT_TRUE(said.contains(TestEnv::root() + QStringLiteral("/media"))) << said.toStdString();
        } else {
            EXPECT_EQ(player.form->PlayingKey, r.added);
        }
    }
    // music.dat holds the names as given.
    ModuleDataBase::DbConnection conn;
    ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
    QStringList stored;
    for (const auto &rec : ModuleDataBase::SelectAlbumEntries(conn, Module1::CurrentAlbum))
        stored << rec.文件路径网址;
    EXPECT_EQ(stored, keys);
}

TEST(HandOver, ABurstIntoAFullDatabaseIsToldOnceAndTheRestGoesToTheStatusBar)
{
    // Boxes are answered by the test hook the shared test main installs.
    auto lift = qScopeGuard([] { liftPageLimit(); });
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    constexpr int kStarts = 20;
    QStringList files;
    for (int i = 0; i < kStarts + 2; ++i) {
        files << TestEnv::root() + QStringLiteral("/满 %1.wav").arg(i);
        ASSERT_TRUE(TestMedia::writeSilentWav(files.last(), 200));
    }
    const auto prompts = [] {
        QStringList out;
        for (const MsgBoxRecord &r : MsgBoxTestHook::Records())
            out << r.prompt;
        return out;
    };
    ASSERT_TRUE(fillDatabase());

    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < kStarts; ++i)
        procs.push_back(laterStart({files[i]}));
    ASSERT_TRUE(TestEnv::waitFor([&] { return allEnded(procs); }, 30000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return player.handled == kStarts; }, 20000));
    ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("磁盘已满"))) << prompts().first().toStdString();
    // The status bar holds the same reason on one line, with the file of its own add.
    const QString reason = prompts().first().section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_TRUE(statusText(*player.form).startsWith(reason + QLatin1Char(' '))) << statusText(*player.form).toStdString();
    EXPECT_TRUE(std::any_of(files.begin(), files.begin() + kStarts, [&](const QString &f) {
        return statusText(*player.form).endsWith(QLatin1Char(' ') + f);
    })) << statusText(*player.form).toStdString();
    EXPECT_EQ(player.form->ListView1->ListItems().Count(), 0);

    // Room again: the next add is stored, and a later failure is told by a box again.
    liftPageLimit();
    auto p = laterStart({files[kStarts]});
    ASSERT_TRUE(TestEnv::waitFor([&] { return player.handled == kStarts + 1; }, 20000));
    EXPECT_EQ(player.form->ListView1->ListItems().Count(), 1);
    ASSERT_TRUE(fillDatabase());
    p = laterStart({files[kStarts + 1]});
    ASSERT_TRUE(TestEnv::waitFor([&] { return player.handled == kStarts + 2; }, 20000));
    EXPECT_EQ(prompts().size(), 2) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(player.form->ListView1->ListItems().Count(), 1);
}

TEST(HandOver, APausedPlayerPlaysExactlyTheFilesItsLaterStartsWereToldItTook)
{
    // The real program, started as a user starts it, with this test's folders.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORBEL_MEDIA_AO"), QStringLiteral("null"));
    env.insert(QStringLiteral("QUORBEL_MEDIA_VO"), QStringLiteral("null"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const pid_t pid = pid_t(program.processId());
    ASSERT_GT(pid, 0);
    // Only ever this process, and only while it runs: a signal to pid 0 would reach the
    // whole process group, the test runner included.
    const auto signal = [&](int sig) { return program.state() != QProcess::NotRunning && ::kill(pid, sig) == 0; };
    auto end = qScopeGuard([&] {
        signal(SIGCONT);
        signal(SIGTERM);
        program.waitForFinished(20000);
    });
    const auto wav = [](const QString &name) {
        const QString path = TestEnv::root() + QLatin1Char('/') + name + QStringLiteral(".wav");
        return TestMedia::writeSilentWav(path, 300) ? path : QString();
    };
    // It is the first instance once it listens; a start before that could race it for the lock.
    ASSERT_TRUE(TestEnv::waitFor([] { return QFileInfo::exists(Dde::socketPath()); }, 30000));
    const QString warm = wav(QStringLiteral("warm"));
    auto p = laterStart({warm});
    ASSERT_TRUE(TestEnv::waitFor([&] { return storedPaths().contains(warm); }, 30000));
    ASSERT_EQ(program.state(), QProcess::Running) << "the player ended with " << program.exitCode();

    struct Start {
        QString file;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Start> starts;
    const auto startGroup = [&](const QString &group, int count) {
        for (int i = 0; i < count; ++i) {
            const QString file = wav(group + QString::number(i));
            starts.push_back({file, laterStart({file})});
        }
    };
    const auto ended = [&] {
        for (const Start &s : starts)
            if (s.process->state() != QProcess::NotRunning)
                return false;
        return true;
    };
    // Paused for longer than a later start waits: those give up and must never play.
    ASSERT_TRUE(signal(SIGSTOP));
    startGroup(QStringLiteral("gave-up "), 4);
    ASSERT_TRUE(TestEnv::waitFor(ended, 30000));
    // These hand over while it is paused and are still waiting when it goes on.
    startGroup(QStringLiteral("waited "), 3);
    TestEnv::waitFor([] { return false; }, 300);
    ASSERT_TRUE(signal(SIGCONT));
    startGroup(QStringLiteral("after "), 2);
    ASSERT_TRUE(TestEnv::waitFor(ended, 30000));

    // Lines are played in order: once this one is stored, every one taken before it is.
    const QString last = wav(QStringLiteral("last"));
    p = laterStart({last});
    ASSERT_TRUE(TestEnv::waitFor([&] { return storedPaths().contains(last); }, 30000));
    const QStringList stored = storedPaths();
    for (const Start &s : starts) {
        SCOPED_TRACE(s.file.toStdString());
        ASSERT_EQ(s.process->exitStatus(), QProcess::NormalExit);
        const bool told = s.process->exitCode() == 0;
        EXPECT_EQ(stored.count(s.file), told ? 1 : 0) << (told ? "exited 0" : "exited 1");
        EXPECT_EQ(told, !s.file.contains(QLatin1String("/gave-up ")));
    }
}

TEST(HandOver, ALineArrivingWhileABoxIsOpenBringsTheBoxToTheFront)
{
    auto lift = qScopeGuard([] { liftPageLimit(); });
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString full = TestEnv::root() + QStringLiteral("/满.wav");
    const QString next = TestEnv::root() + QStringLiteral("/下一个.wav");
    ASSERT_TRUE(TestMedia::writeSilentWav(full, 300));
    ASSERT_TRUE(TestMedia::writeSilentWav(next, 300));
    ASSERT_TRUE(fillDatabase());
    // A real box this time: the add that fails opens it and waits in its own event loop.
    MsgBoxTestHook::Uninstall();
    auto reinstall = qScopeGuard([] { MsgBoxTestHook::Install(); });
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();

    // The test goes on from a timer, since the box's loop runs while it is open.
    enum class Stage { WaitForBox, WaitForOther, HandOver, WaitForFront, Closed } stage = Stage::WaitForBox;
    QPointer<QWidget> box;
    std::unique_ptr<QProcess> second;
    int secondExit = -1;
    bool cameToFront = false;
    QElapsedTimer clock;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        switch (stage) {
        case Stage::WaitForBox:
            if (!modal)
                return;
            box = modal;
            other.raise();
            other.activateWindow();
            stage = Stage::WaitForOther;
            return;
        case Stage::WaitForOther:
            if (QApplication::activeWindow() != &other)
                return;
            second = laterStart({next});
            stage = Stage::HandOver;
            return;
        case Stage::HandOver:
            if (second->state() != QProcess::NotRunning)
                return;
            secondExit = second->exitCode();
            clock.start();
            stage = Stage::WaitForFront;
            return;
        case Stage::WaitForFront:
            cameToFront = box && QApplication::activeWindow() == box;
            if (!cameToFront && clock.elapsed() < 10000)
                return;
            // Room again, so the line held back is stored once the box is answered.
            liftPageLimit();
            stage = Stage::Closed;
            if (box)
                box->close();
            return;
        case Stage::Closed:
            if (modal)
                modal->close();
            return;
        }
    });
    step.start(20);
    auto first = laterStart({full});
    ASSERT_TRUE(TestEnv::waitFor([&] { return stage == Stage::Closed && player.handled == 2; }, 60000));
    EXPECT_EQ(secondExit, 0);
    EXPECT_TRUE(cameToFront);
    // Nothing was lost behind the box.
    EXPECT_TRUE(TestEnv::waitFor([&] { return player.form->ListView1->ListItems().Exists(next); }, 10000));
}

TEST(HandOver, TheLaterStartLoadsNoCppRuntime)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral(QUORBEL_EXECUTABLE)});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().constData();
    const QString dynamic = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    QStringList libraries;
    for (const QRegularExpressionMatch &m : needed.globalMatch(dynamic))
        libraries << m.captured(1);
    for (const QString &lib : libraries) {
        EXPECT_FALSE(lib.startsWith(QLatin1String("libstdc++"))) << lib.toStdString();
        EXPECT_FALSE(lib.startsWith(QLatin1String("libgcc_s"))) << lib.toStdString();
    }
}

TEST(HandOver, AnAbsolutePathWithDotsNamesTheFileAlreadyInTheAlbum)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString folder = TestEnv::root() + QStringLiteral("/dots");
    const QString file = folder + QStringLiteral("/w.wav");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(TestMedia::writeSilentWav(file, 200));
    const QStringList spellings{file, folder + QStringLiteral("/../dots/./w.wav"),
                                QStringLiteral("/") + folder + QStringLiteral("//w.wav")};
    for (const QString &spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        const int before = player.handled;
        auto p = laterStart({spelling});
        ASSERT_TRUE(TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(p->exitCode(), 0);
        ASSERT_TRUE(TestEnv::waitFor([&] { return player.handled == before + 1; }, 10000));
        ASSERT_EQ(player.form->ListView1->ListItems().Count(), 1);
        EXPECT_EQ(player.form->ListView1->ListItems().Item(1).Key(), file);
    }
    ModuleDataBase::DbConnection conn;
    ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
    Sql::Statement count(conn.sql(), "SELECT count(*) FROM 多媒体表 WHERE 文件路径网址 LIKE '%w.wav'");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.int64(0), 1);
}

TEST(HandOver, AFileHandedOverAgainAfterASortIsFoundWhereTheSortPutIt)
{
    RunningPlayer player;
    ASSERT_TRUE(player.serve());
    const QString folder = TestEnv::root() + QStringLiteral("/sorted");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList files{folder + QStringLiteral("/a.wav"), folder + QStringLiteral("/b.wav"),
                            folder + QStringLiteral("/c.wav")};
    auto handOver = [&](const QString &file) {
        const int before = player.handled;
        auto p = laterStart({file});
        return TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; })
               && TestEnv::waitFor([&] { return player.handled == before + 1; });
    };
    for (const QString &file : files) {
        ASSERT_TRUE(TestMedia::writeSilentWav(file, 200));
        ASSERT_TRUE(handOver(file));
    }
    // Two clicks on the name column's header: the last file comes first.
    player.form->ListView1_ColumnClick(1);
    player.form->ListView1_ColumnClick(1);
    ListItemCollection items = player.form->ListView1->ListItems();
    ASSERT_EQ(items.Count(), 3);
    ASSERT_EQ(items.Item(1).Key(), files[2]);

    // The list's index of files moved with the rows: each is found, not added twice.
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(handOver(file));
        EXPECT_EQ(items.Count(), 3);
        const ListItem selected = player.form->ListView1->SelectedItem();
        ASSERT_FALSE(selected.isNull());
        EXPECT_EQ(selected.Key(), file);
    }
}
