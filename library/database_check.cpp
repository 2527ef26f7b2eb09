#include "library/database_check.h"

#include "library/module_database.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// One check: its answer, given once, either through the event loop or to a change that
// could not wait for it.
struct DatabaseCheck::Run {
    QString path;
    QPointer<QObject> receiver;
    Done done;
    std::atomic<bool> whole{true};
    std::atomic<bool> answered{false};
    QMutex mutex;
    QWaitCondition ended;
    bool finished = false;

    void finish(bool w)
    {
        whole = w;
        QMutexLocker lock(&mutex);
        finished = true;
        ended.wakeAll();
    }
    void waitUntilFinished()
    {
        QMutexLocker lock(&mutex);
        while (!finished)
            ended.wait(&mutex);
    }

    // On the receiver's thread only.
    void answer()
    {
        if (answered.exchange(true))
            return;
        const bool w = whole.load();
        ModuleDataBase::NoteCheckAnswered(path, w);
        if (receiver)
            done(path, w);
    }
};

DatabaseCheck::DatabaseCheck() = default;

DatabaseCheck::~DatabaseCheck()
{
    if (m_run)
        ModuleDataBase::NoteCheckRunning(m_run->path, nullptr);
    wait();
}

void DatabaseCheck::wait()
{
    if (m_thread)
        m_thread->wait();
}

void DatabaseCheck::start(QObject *receiver, Done done)
{
    wait();
    const QString password = ModuleDataBase::DbPassword();
    auto run = std::make_shared<Run>();
    run->path = ModuleDataBase::DbPath();
    run->receiver = receiver;
    run->done = std::move(done);
    m_thread.reset(QThread::create([run, password] {
        run->finish(ModuleDataBase::CheckDatabaseFile(run->path, password));
        // Queued to the receiver's thread: dropped when the receiver is gone by then.
        if (run->receiver)
            QMetaObject::invokeMethod(run->receiver, [run] { run->answer(); }, Qt::QueuedConnection);
    }));
    m_run = run;
    const std::weak_ptr<Run> weak = run;
    ModuleDataBase::NoteCheckRunning(run->path, [weak] {
        const auto r = weak.lock();
        if (!r)
            return;
        r->waitUntilFinished();
        if (r->receiver && QThread::currentThread() == r->receiver->thread())
            r->answer();
        else
            ModuleDataBase::NoteCheckAnswered(r->path, r->whole.load());
    });
    m_thread->start(QThread::LowPriority);
}
