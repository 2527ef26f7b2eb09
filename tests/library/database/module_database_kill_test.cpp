// A process killed at any point of an album rewrite or a compaction leaves a database that
// opens with every album and every record.
#include "database_fixture.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace ModuleDataBase;

namespace {

constexpr int kRunsPerKind = 25;
constexpr int kAtOnce = 6;
constexpr int kRecordsPerAlbum = 20;

QStringList albumNames()
{
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names.append(QStringLiteral("专辑 %1 it's").arg(i));
    return names;
}

// The database every run starts from, with every album and its records; made once.
QString templateDatabase()
{
    static QString made;
    const QString path = TestEnv::root() + QStringLiteral("/template.dat");
    if (made == path)
        return path;
    EXPECT_TRUE(CreateEmptyDatabase(path, DbPassword()));
    DbConnection conn;
    EXPECT_TRUE(OpenDatabase(conn, path));
    const QStringList names = albumNames();
    EXPECT_TRUE(RewriteAlbumTable(conn, names));
    auto cursor = OpenEntryInsertCursor(conn);
    for (const QString &album : names) {
        for (int i = 0; i < kRecordsPerAlbum; ++i) {
            MediaRecord r;
            r.专辑名 = album;
            r.文件名 = QStringLiteral("%1.mp3").arg(i);
            r.文件路径网址 = QStringLiteral("/m/%1/%2.mp3").arg(album).arg(i);
            InsertMediaRecord(cursor, r);
        }
    }
    cursor.close();
    CloseDatabase(conn);
    ReleaseSharedConnection();
    made = path;
    return path;
}

QString makeDatabase(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/music.dat");
    EXPECT_TRUE(QFile::copy(templateDatabase(), path));
    return path;
}

struct Outcome {
    bool interrupted = false; // a copy or a journal showed the kill cut something short
};

// Opens the database as the next start would and checks every album and record.
void checkDatabase(const QString &path, bool compactAfter, Outcome &outcome)
{
    outcome.interrupted = QFileInfo::exists(path + QStringLiteral("DDD"))
        || QFileInfo::exists(path + QStringLiteral("-journal"));
    ReleaseSharedConnection();
    SetDbPath(path);
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn)) << path.toStdString();
    const QStringList names = albumNames();
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    const QStringList stored = SelectAlbumNames(conn);
    EXPECT_TRUE(stored == names || stored == reversed) << stored.join(QLatin1Char('|')).toStdString();
    for (const QString &album : names)
        ASSERT_EQ(SelectAlbumEntries(conn, album).size(), size_t(kRecordsPerAlbum)) << album.toStdString();
    CloseDatabase(conn);
    ReleaseSharedConnection();
    if (!compactAfter)
        return;
    // The next compaction after the crash succeeds and keeps everything.
    EXPECT_TRUE(CompactDatabase(path, false, QString()));
    ASSERT_TRUE(OpenDatabase(conn));
    EXPECT_EQ(SelectAlbumNames(conn).size(), names.size());
}

// Starts kRunsPerKind helpers, a few at a time, kills each at a random point of its next
// rounds, and checks what it left. Gives how many runs were cut short mid-write.
int killRuns(const QString &mode)
{
    int interrupted = 0;
    int run = 0;
    while (run < kRunsPerKind) {
        const int batch = std::min(kAtOnce, kRunsPerKind - run);
        std::vector<std::unique_ptr<QProcess>> children;
        std::vector<QString> paths;
        std::vector<qint64> killAt;
        for (int i = 0; i < batch; ++i) {
            const QString path = makeDatabase(TestEnv::root() + QStringLiteral("/%1-%2").arg(mode).arg(run + i));
            QStringList args = {mode, path};
            if (mode == QStringLiteral("rewrite"))
                args += albumNames();
            auto child = std::make_unique<QProcess>();
            child->start(QStringLiteral(DB_KILL_HELPER), args);
            paths.push_back(path);
            children.push_back(std::move(child));
        }
        QElapsedTimer clock;
        clock.start();
        for (auto &child : children) {
            EXPECT_TRUE(child->waitForReadyRead(30000));
            const QByteArray ready = child->readLine().trimmed();
            EXPECT_TRUE(ready.startsWith("ready ")) << ready.constData();
            const int roundMs = std::max(1, ready.mid(6).toInt());
            killAt.push_back(clock.elapsed() + QRandomGenerator::global()->bounded(2 * roundMs));
        }
        for (int i = 0; i < batch; ++i) {
            while (clock.elapsed() < killAt[size_t(i)])
                QThread::msleep(1);
            EXPECT_EQ(children[size_t(i)]->state(), QProcess::Running) << "the helper stopped by itself";
            children[size_t(i)]->kill();
        }
        for (int i = 0; i < batch; ++i) {
            children[size_t(i)]->waitForFinished(5000);
            Outcome outcome;
            // The follow-up compaction costs three key derivations: every third run.
            checkDatabase(paths[size_t(i)], (run + i) % 3 == 0, outcome);
            interrupted += outcome.interrupted ? 1 : 0;
        }
        run += batch;
    }
    return interrupted;
}

} // namespace

TEST_F(DatabaseTest, KilledDuringAlbumRewriteLosesNoAlbum)
{
    const int interrupted = killRuns(QStringLiteral("rewrite"));
    RecordProperty("interrupted", interrupted);
}

TEST_F(DatabaseTest, KilledDuringCompactionLosesNothing)
{
    const int interrupted = killRuns(QStringLiteral("compact"));
    RecordProperty("interrupted", interrupted);
    // Most kills land while the copy is being written; at least one must have.
    EXPECT_GT(interrupted, 0);
}
