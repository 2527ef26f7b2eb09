// The first add of a run (a file manager starts the player with a file) comes while the
// background check of a big music.dat still runs. Measured in one run, offscreen or in a real
// X window (QT_QPA_PLATFORM=xcb), null audio: the longest time the window answers no event (a
// 1 ms timer's longest gap) from the add's arrival until the file plays,
//  - now: a line handed over while the check runs (the add waits for the answer, queued);
//  - as before: the add waiting for the answer inside the event that brought it;
//  - reference: the same first add and play on a file whose check has answered already, the
//    work the add itself costs.
// Usage: first_add_bench [rounds] [records]
#include "bench/support/bench_env.h"
#include "bench/support/null_media.h"
#include "bench/support/pump_clock.h"
#include "library/module_database.h"
#include "platform/controls/image_control.h"
#include "platform/controls/list_view.h"
#include "platform/database/sql_transaction.h"
#include "shell/main_form.h"
#include "shell/start_line.h"
#include "tests/support/silent_wav.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using BenchSupport::Clock;
using BenchSupport::median;
using BenchSupport::msSince;
using BenchSupport::pumpUntil;

namespace {

bool fillAlbum(int records)
{
    ModuleDataBase::DbConnection conn;
    if (!ModuleDataBase::OpenDatabase(conn))
        return false;
    if (!ModuleDataBase::RewriteAlbumTable(conn, {QStringLiteral("默认专辑"), QStringLiteral("大专辑")}))
        return false;
    Sql::Transaction tx(conn.sql());
    auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
    for (int i = 0; i < records; ++i) {
        ModuleDataBase::MediaRecord r;
        r.专辑名 = QStringLiteral("大专辑");
        r.文件路径网址 = QStringLiteral("http://host/album/%1/a long name for a song %1.mp3").arg(i);
        r.文件名 = QStringLiteral("a long name for a song %1.mp3").arg(i);
        r.文件类型 = QStringLiteral("mp3");
        if (ModuleDataBase::InsertMediaRecord(cursor, r) <= 0)
            return false;
    }
    cursor.close();
    return tx.commit();
}

// The longest gap between ticks of a 1 ms timer while the window works.
struct StallWatch {
    QTimer timer;
    Clock::time_point last = Clock::now();
    double longest = 0;
    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, msSince(last));
            last = Clock::now();
        });
    }
    void start()
    {
        longest = 0;
        last = Clock::now();
        timer.start();
    }
    double stop()
    {
        timer.stop();
        return std::max(longest, msSince(last));
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    const int records = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 200000;
    QTemporaryDir root;
    BenchSupport::useFoldersIn(root);
    QApplication app(argc, argv);
    BenchSupport::useNullMedia();

    auto *form = new MainForm;
    form->show();
    form->Form_Load();
    pumpUntil([] { return false; }, 300);
    const QString db = ModuleDataBase::DbPath();
    if (!fillAlbum(records)) {
        std::fprintf(stderr, "could not fill %s\n", qPrintable(db));
        return 1;
    }
    ModuleDataBase::ReleaseSharedConnection();
    const qint64 bytes = QFileInfo(db).size();

    auto playing = [form] { return form->Image1->Tag == QLatin1String("Playing"); };
    auto stop = [&] {
        form->卸载所有播放窗口();
        return pumpUntil([&] { return !playing(); });
    };
    StallWatch watch;
    // One add as it arrives from the link: in an event of its own; the window's longest
    // silence until it plays.
    auto timedAdd = [&](const QString &file, const std::function<void()> &add) {
        if (!stop())
            return -1.0;
        watch.start();
        QTimer::singleShot(0, form, add);
        if (!pumpUntil([&] { return form->ListView1->ListItems().Exists(file) && playing(); }))
            return -2.0;
        return watch.stop();
    };

    std::vector<double> now, before, reference, checkMs;
    int copy = 0;
    for (int i = 0; i < rounds + 1; ++i) {
        const bool count = i > 0; // the first round warms caches and the engine's library
        for (int mode = 0; mode < 3; ++mode) {
            // A file not yet checked nor opened in this run, as at a start.
            ModuleDataBase::ReleaseSharedConnection();
            const QString fresh = QFileInfo(db).path() + QStringLiteral("/music-%1.dat").arg(++copy);
            QFile::remove(fresh);
            if (!QFile::copy(db, fresh))
                return 2;
            ModuleDataBase::SetDbPath(fresh);
            const QString file = root.path() + QStringLiteral("/first-%1.wav").arg(copy);
            if (!TestMedia::writeSilentWav(file, 3000))
                return 3;
            const auto checkStarted = Clock::now();
            form->checkDatabaseAfterShow();
            double ms = 0;
            if (mode == 0) {
                ms = timedAdd(file, [form, file] { StartLine::handle(*form, file); });
            } else if (mode == 1) {
                ms = timedAdd(file, [form, file] {
                    ModuleDataBase::WaitForCheck();
                    form->命令行播放(file);
                });
            } else {
                if (!pumpUntil([] { return !ModuleDataBase::CheckPending(); }))
                    return 5;
                checkMs.push_back(msSince(checkStarted));
                ms = timedAdd(file, [form, file] { StartLine::handle(*form, file); });
            }
            if (ms < 0)
                return 4;
            if (!pumpUntil([] { return !ModuleDataBase::CheckPending(); }))
                return 5;
            if (count)
                (mode == 0 ? now : mode == 1 ? before : reference).push_back(ms);
        }
    }
    stop();
    const double n = median(now), b = median(before), r = median(reference);
    std::printf("music.dat: %lld bytes, %d records; rounds: %d (medians, ms); platform: %s\n", bytes, records, rounds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("check of the file until its answer (for scale):       %8.1f\n", median(checkMs));
    std::printf("window unanswered, add with the check answered (ref):  %8.1f\n", r);
    std::printf("window unanswered, first add as before (waits inside): %8.1f   ratio %.2f\n", b, b / r);
    std::printf("window unanswered, first add now (queued):             %8.1f   ratio %.2f (target <= 1.5)\n", n, n / r);
    delete form;
    return 0;
}
