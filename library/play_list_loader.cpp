#include "library/play_list_loader.h"

#include "core/module1.h"
#include "library/album_rows.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "library/progress_pacer.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <deque>
#include <malloc.h>

namespace {

// Records per read of the worker: the file is held only while they are read.
constexpr int kReadRecords = 2000;
// Parts read ahead of the checker at most: records waiting for the disk cost memory.
constexpr size_t kPartsAhead = 4;
// Rows handed to the window at once.
constexpr int kBatchRows = 128;
// The longest the window appends rows before it answers its events again: short, as on a
// busy machine the laying out and painting after it may take several times their own time.
constexpr qint64 kSliceMs = 15;
// The time between two slices: each slice makes the view lay out all its rows again, which
// costs in proportion to the rows, so the gap grows with the list (a millisecond per two
// thousand rows, within these bounds) and that cost stays a small share of the window's time.
constexpr int kSliceGapMs = 10;
constexpr int kLongestSliceGapMs = 40;

int sliceGapMs(int rows)
{
    return std::clamp(rows / 2000, kSliceGapMs, kLongestSliceGapMs);
}

const QString kLoading = QStringLiteral("正在加载播放列表...");

} // namespace

// One load past what is read within the call: the worker's side, and what it hands over.
struct PlayListLoader::Job {
    QString album;
    QString path;
    QString password;
    qint64 afterId = 0;
    // Records read within the call, and those left (-1 until the reader has counted them).
    int countedAtStart = 0;
    std::atomic<int> remaining{-1};
    // Carried on from the records read within the call; the worker's alone once it runs,
    // the window's again once it has ended.
    AlbumRows rows;
    std::atomic<bool> dropped{false};

    // From the reader to the checker: records read, in id order.
    QMutex partsMutex;
    QWaitCondition partsWaiting;
    std::deque<std::vector<ModuleDataBase::MediaRecord>> parts;
    bool readEnded = false;
    bool readWhole = false;
    bool readDamaged = false;

    // From the checker to the window: rows.
    QMutex mutex;
    std::deque<AlbumRowBatch> ready;
    // A turn of the window is on its way: the worker need not ask for another.
    bool turnComing = false;
    bool ended = false;
    bool whole = false;
    bool damaged = false;

    void read();
    void check(PlayListLoader *loader, const std::shared_ptr<Job> &self);
    // Stops both threads soon: the reader after its part, the checker after its file.
    void drop();
};

PlayListLoader::PlayListLoader(MainForm &form)
    : m_form(form)
{
}

PlayListLoader::~PlayListLoader()
{
    if (m_job)
        m_job->drop();
    joinAll(m_threads);
    joinAll(m_retired);
}

void PlayListLoader::joinAll(const std::vector<std::unique_ptr<QThread>> &threads)
{
    for (const auto &thread : threads)
        thread->wait();
}

void PlayListLoader::load(const QString &album, int atOnce)
{
    cancel();
    Module1::CurrentAlbum = album;
    m_form.StatusBar1->Panels().Item(1)->setText(QStringLiteral("当前专辑:") + album);
    m_form.StatusBar1->Panels().Item(2)->setText(kLoading);
    m_form.ListView1->ListItems().Clear();

    ModuleDataBase::DbConnection conn;
    bool whole = false;
    if (ModuleDataBase::OpenDatabase(conn)) {
        auto job = std::make_shared<Job>();
        AlbumRows &rows = job->rows;
        bool more = false;
        {
            ProgressPacer progress(m_form.ProgressBar1, 0);
            const int limit = atOnce >= kAllAtOnce ? -1 : atOnce + 1;
            int read = 0;
            whole = ModuleDataBase::SelectAlbumEntriesAfter(conn, album, 0, limit, [&](const ModuleDataBase::MediaRecord &r) {
                // One more than is loaded at once: the rest is the worker's.
                if (++read > atOnce) {
                    more = true;
                    return false;
                }
                rows.take(r);
                job->afterId = r.id;
                progress.advance(rows.counted());
                return true;
            });
        }
        AlbumRowBatch batch = rows.takeBatch();
        appendAlbumRows(m_form, batch);
        if (whole && more) {
            job->countedAtStart = rows.counted();
            job->album = album;
            job->path = ModuleDataBase::DbPath();
            job->password = ModuleDataBase::DbPassword();
            ModuleDataBase::CloseDatabase(conn);
            m_form.updateFileCountPanel();
            start(std::move(job));
            return;
        }
        // What was read stays in sight; records are dropped only after a whole read.
        if (whole)
            rows.gone().deleteAll(conn);
        else
            ModuleDataBase::NoteDamageIfAny(conn);
    }
    ModuleDataBase::CloseDatabase(conn);
    showEnd(whole);
}

void PlayListLoader::Job::drop()
{
    QMutexLocker lock(&partsMutex);
    dropped = true;
    partsWaiting.wakeAll();
}

void PlayListLoader::Job::read()
{
    ModuleDataBase::AlbumEntryReader reader(path, password);
    bool whole = reader.isOpen();
    qint64 after = afterId;
    // Counted first: the list makes room for the rows once, and the progress bar is true.
    if (whole)
        remaining = reader.countAfter(album, after);
    while (whole && !dropped) {
        std::vector<ModuleDataBase::MediaRecord> part;
        part.reserve(kReadRecords);
        whole = reader.readAfter(album, after, kReadRecords, [&part](const ModuleDataBase::MediaRecord &r) {
            part.push_back(r);
            return true;
        });
        const bool last = int(part.size()) < kReadRecords;
        if (!part.empty()) {
            after = part.back().id;
            QMutexLocker lock(&partsMutex);
            parts.push_back(std::move(part));
            partsWaiting.wakeAll();
            while (parts.size() >= kPartsAhead && !dropped)
                partsWaiting.wait(&partsMutex);
        }
        if (last)
            break;
    }
    QMutexLocker lock(&partsMutex);
    readEnded = true;
    readWhole = whole && !dropped;
    readDamaged = reader.damaged();
    partsWaiting.wakeAll();
}

void PlayListLoader::Job::check(PlayListLoader *loader, const std::shared_ptr<Job> &self)
{
    const auto handOver = [&](bool last) {
        AlbumRowBatch batch = rows.takeBatch();
        bool ask = false;
        {
            QMutexLocker lock(&mutex);
            if (!batch.rows.empty())
                ready.push_back(std::move(batch));
            ended = last;
            ask = !turnComing;
            turnComing = true;
        }
        // The loader outlives this thread: it joins it before it goes.
        if (ask && !dropped)
            QMetaObject::invokeMethod(loader, [loader, self] { loader->scheduleTurn(self); }, Qt::QueuedConnection);
    };
    for (;;) {
        std::vector<ModuleDataBase::MediaRecord> part;
        {
            QMutexLocker lock(&partsMutex);
            while (parts.empty() && !readEnded && !dropped)
                partsWaiting.wait(&partsMutex);
            if (dropped || parts.empty())
                break;
            part = std::move(parts.front());
            parts.pop_front();
            partsWaiting.wakeAll();
        }
        // The disk is asked about each file here, while the reader goes on with the next part.
        for (const ModuleDataBase::MediaRecord &r : part) {
            if (dropped)
                break;
            rows.take(r);
            if (rows.pending() >= kBatchRows)
                handOver(false);
        }
    }
    {
        QMutexLocker lock(&partsMutex);
        whole = readWhole && !dropped;
        damaged = readDamaged;
    }
    handOver(true);
}

void PlayListLoader::start(std::shared_ptr<Job> job)
{
    m_job = job;
    m_sized = false;
    m_progress = std::make_unique<ProgressPacer>(m_form.ProgressBar1, 0);
    // Two threads: reading the database and asking the disk about each file take about as
    // long as each other, and go on side by side.
    m_threads.emplace_back(QThread::create([job] { job->read(); }));
    m_threads.emplace_back(QThread::create([this, job] { job->check(this, job); }));
    for (const auto &thread : m_threads)
        thread->start();
}

void PlayListLoader::scheduleTurn(const std::shared_ptr<Job> &job)
{
    // A timer, not a posted call: the window's input and painting come first.
    bool ended = false;
    {
        QMutexLocker lock(&job->mutex);
        ended = job->ended;
    }
    // The last rows come at once: the list is complete as soon as the disk has answered.
    const int gap = ended ? 0 : sliceGapMs(m_form.ListView1->listModel()->count());
    const int wait = m_sinceTurn.isValid() ? int(std::max<qint64>(0, gap - m_sinceTurn.elapsed())) : 0;
    QTimer::singleShot(wait, this, [this, job] { turn(job, false); });
}

void PlayListLoader::turn(const std::shared_ptr<Job> &job, bool all)
{
    if (job != m_job)
        return;
    // The window is closing: what is left of the load is dropped.
    if (m_form.shutdownDone()) {
        cancel();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        AlbumRowBatch batch;
        bool have = false;
        bool ended = false;
        {
            QMutexLocker lock(&job->mutex);
            if (job->ready.empty()) {
                job->turnComing = false;
                ended = job->ended;
            } else {
                batch = std::move(job->ready.front());
                job->ready.pop_front();
                have = true;
            }
        }
        if (!have) {
            if (ended) {
                complete();
                return;
            }
            m_form.updateFileCountPanel();
            m_sinceTurn.start();
            return;
        }
        if (!m_sized)
            sizeList(*job);
        appendAlbumRows(m_form, batch);
        m_progress->advance(batch.counted);
        if (!all && clock.elapsed() >= kSliceMs) {
            m_form.updateFileCountPanel();
            m_sinceTurn.start();
            scheduleTurn(job);
            return;
        }
    }
}

void PlayListLoader::sizeList(Job &job)
{
    const int remaining = job.remaining.load();
    if (remaining < 0)
        return;
    m_sized = true;
    ListViewModel *model = m_form.ListView1->listModel();
    model->reserve(model->count() + remaining);
    m_progress->setTotal(job.countedAtStart + remaining);
}

void PlayListLoader::finish()
{
    if (!m_job)
        return;
    // Everything is read by then; the rest is appended at once.
    joinAll(m_threads);
    turn(m_job, true);
}

void PlayListLoader::cancel()
{
    if (!m_job)
        return;
    m_job->drop();
    m_job.reset();
    for (auto &thread : m_threads)
        m_retired.push_back(std::move(thread));
    m_threads.clear();
    m_progress.reset();
    reapRetired();
}

void PlayListLoader::reapRetired()
{
    std::erase_if(m_retired, [](const std::unique_ptr<QThread> &thread) { return thread->isFinished(); });
}

void PlayListLoader::complete()
{
    const std::shared_ptr<Job> job = std::move(m_job);
    joinAll(m_threads);
    m_threads.clear();
    m_progress.reset();
    // What the load's threads and batches held goes back to the system, not only to the heap.
    malloc_trim(0);
    if (job->whole) {
        // Quiet: no box from the end of a load that went on behind the window's back.
        ModuleDataBase::DbConnection conn;
        if (ModuleDataBase::OpenDatabase(conn, QString(), QString(), false))
            job->rows.gone().deleteAll(conn);
        ModuleDataBase::CloseDatabase(conn);
    } else if (job->damaged) {
        ModuleDataBase::NoteDatabaseDamaged(job->path);
    }
    showEnd(job->whole);
}

void PlayListLoader::showEnd(bool whole)
{
    m_form.ProgressBar1->setValue(0);
    m_form.ListView1->viewport()->update();
    m_form.updateFileCountPanel();
    m_form.StatusBar1->Panels().Item(2)->setText(whole ? QStringLiteral("加载播放列表完成.")
                                                       : QStringLiteral("加载播放列表出错：专辑没有全部读出。"));
    ModuleDataBase::TellDatabaseDamage();
    emit loadFinished();
}
