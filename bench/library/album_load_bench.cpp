// Loading an album of 100,000 records into the main window's play list while the window
// keeps answering, against the whole album loaded within one call (the way it was done
// before), both measured in this run:
//  - the longest stall of the window's event loop while the album loads, as a 1 ms timer
//    on it sees it (target: at most 100 ms);
//  - the time until every row is in the list and shown (target: no later than in one call).
// For an album of local files that are there and for one of network addresses, each chosen
// while a small album is shown; and the album of local files chosen again while it is shown
// (its 100,000 rows leave the list first).
#include "bench/library/album_fixture.h"
#include "bench/support/bench_env.h"
#include "bench/support/raw_reference.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

using namespace ModuleDataBase;

namespace {

const QString kLocal = BenchSupport::kLocalAlbum;
const QString kAddresses = BenchSupport::kAddressAlbum;
const QString kSmall = BenchSupport::kSmallAlbum;
constexpr int kRounds = 3;

struct Figures {
    double stallMs = 0;
    double completeMs = 0;
};

// One click on the album from within the event loop, a 1 ms timer beating beside it.
Figures measureLoad(MainForm &form, const QString &from, const QString &album, int atOnce)
{
    PlayListLoader &loader = playListLoader(form);
    loader.load(from);
    loader.finish();
    QCoreApplication::processEvents();

    ListViewModel *model = form.ListView1->listModel();
    QEventLoop loop;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceBeat;
    Figures f;
    bool started = false;
    bool finished = false;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        f.stallMs = std::max(f.stallMs, double(sinceBeat.nsecsElapsed()) / 1e6);
        sinceBeat.restart();
        // Complete: the load has ended and the view has every row.
        if (started && finished && model->rowCount() == model->count() && model->count() == BenchSupport::kLoaded) {
            f.completeMs = double(sinceStart.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QMetaObject::Connection done = QObject::connect(&loader, &PlayListLoader::loadFinished, &loop, [&] { finished = true; });
    QTimer::singleShot(20, &loop, [&] {
        started = true;
        sinceStart.start();
        loader.load(album, atOnce);
    });
    sinceBeat.start();
    beat.start();
    loop.exec();
    QObject::disconnect(done);
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(MainForm &form, const char *what, const QString &from, const QString &album)
{
    std::vector<double> stallSliced, stallOneCall, completeSliced, completeOneCall;
    for (int round = 0; round < kRounds; ++round) {
        const Figures sliced = measureLoad(form, from, album, PlayListLoader::kAtOnceRecords);
        const Figures oneCall = measureLoad(form, from, album, PlayListLoader::kAllAtOnce);
        stallSliced.push_back(sliced.stallMs);
        stallOneCall.push_back(oneCall.stallMs);
        completeSliced.push_back(sliced.completeMs);
        completeOneCall.push_back(oneCall.completeMs);
    }
    std::printf("%s (%d records, median of %d):\n", what, BenchSupport::kLoaded, kRounds);
    std::printf("  longest stall of the window: %.1f ms (worst %.1f ms) against %.1f ms in one call (target <= 100 ms)\n",
                median(stallSliced), *std::max_element(stallSliced.begin(), stallSliced.end()), median(stallOneCall));
    std::printf("  list complete after:         %.1f ms against %.1f ms in one call, ratio %.2f (target <= 1.00)\n",
                median(completeSliced), median(completeOneCall), median(completeSliced) / median(completeOneCall));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    BenchSupport::useFoldersIn(dir);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    MsgBoxTestHook::Install();
    auto *form = new MainForm;
    form->Form_Load();
    form->show();
    BenchSupport::fillLoadAlbums(dir.path());
    // The files' metadata is read once before anything is timed, as a user's disk has it cached.
    playListLoader(*form).load(kLocal, PlayListLoader::kAllAtOnce);

    report(*form, "album of local files, chosen while a small album is shown", kSmall, kLocal);
    report(*form, "album of network addresses, chosen while a small album is shown", kSmall, kAddresses);
    report(*form, "album of local files, chosen again while it is shown", kLocal, kLocal);
    delete form;
    ReleaseSharedConnection();
    return 0;
}
