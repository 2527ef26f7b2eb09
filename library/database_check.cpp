#include "library/database_check.h"

#include "library/module_database.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

DatabaseCheck::DatabaseCheck() = default;

DatabaseCheck::~DatabaseCheck()
{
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
    const QString path = ModuleDataBase::DbPath();
    const QString password = ModuleDataBase::DbPassword();
    const QPointer<QObject> target(receiver);
    m_thread.reset(QThread::create([path, password, target, done = std::move(done)] {
        const bool whole = ModuleDataBase::CheckDatabaseFile(path, password);
        // Queued to the receiver's thread: dropped when the receiver is gone by then.
        if (target)
            QMetaObject::invokeMethod(target, [path, whole, done] { done(path, whole); }, Qt::QueuedConnection);
    }));
    m_thread->start(QThread::LowPriority);
}
