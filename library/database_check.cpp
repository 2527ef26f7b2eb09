#include "library/database_check.h"

#include "library/module_database.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// One check: its answer, given once, either through the event loop or to a change that
// could not wait for it.
struct DatabaseCheck::Run {
    QString path;
    // Read on the receiver's thread only.
    bool receiverGone = false;
    QThread *receiverThread = nullptr;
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
        if (!receiverGone)
            done(path, w);
    }
};

DatabaseCheck::DatabaseCheck() = default;

DatabaseCheck::~DatabaseCheck()
{
    if (m_run)
        ModuleDataBase::NoteCheckRunning(m_run->path, nullptr);
    wait();
    // Only now, with the thread joined: the thread posts to it. What it posted goes with it.
    m_context.reset();
}

void DatabaseCheck::wait()
{
    if (m_thread)
        m_thread->wait();
}

void DatabaseCheck::start(QObject *receiver, Done done)
{
    wait();
    // An earlier check's answer still on its way goes out now, before its context does.
    if (m_run && QThread::currentThread() == m_run->receiverThread)
        m_run->answer();
    const QString password = ModuleDataBase::DbPassword();
    auto run = std::make_shared<Run>();
    run->path = ModuleDataBase::DbPath();
    run->receiverThread = receiver->thread();
    run->done = std::move(done);
    // The thread answers through an object of this check's own, on the receiver's thread: it
    // lives until the thread is joined, so the thread never touches an object that may be
    // going meanwhile. The receiver's end is noted on its own thread, where the answer runs.
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(run->receiverThread);
    QObject::connect(receiver, &QObject::destroyed, m_context.get(), [run] { run->receiverGone = true; },
                     Qt::DirectConnection);
    QObject *context = m_context.get();
    m_thread.reset(QThread::create([run, password, context] {
        run->finish(ModuleDataBase::CheckDatabaseFile(run->path, password));
        QMetaObject::invokeMethod(context, [run] { run->answer(); }, Qt::QueuedConnection);
    }));
    m_run = run;
    const std::weak_ptr<Run> weak = run;
    ModuleDataBase::NoteCheckRunning(run->path, [weak] {
        const auto r = weak.lock();
        if (!r)
            return;
        r->waitUntilFinished();
        if (QThread::currentThread() == r->receiverThread)
            r->answer();
        else
            ModuleDataBase::NoteCheckAnswered(r->path, r->whole.load());
    });
    m_thread->start(QThread::LowPriority);
}
