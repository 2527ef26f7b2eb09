#pragma once

// The quick check of music.dat on a thread of its own, started once the window is up:
// reading every page of a big file takes a while, and the window stays usable meanwhile.
//
//   m_check.start(this, [](const QString &path, bool whole) { ... });  // done on the UI thread
//
// A change to the database meanwhile waits for the answer (ModuleDataBase::WaitForCheck):
// on the receiver's thread the answer is then given at once, not later through the event loop.
// The destructor waits for a check still running; the answer of one that ends after its
// receiver is gone is dropped.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

class DatabaseCheck {
public:
    using Done = std::function<void(const QString &path, bool whole)>;
    DatabaseCheck();
    ~DatabaseCheck();
    DatabaseCheck(const DatabaseCheck &) = delete;
    DatabaseCheck &operator=(const DatabaseCheck &) = delete;

    // Checks the database the operations use now (DbPath, DbPassword).
    void start(QObject *receiver, Done done);
    // Waits for the running check, if any (its answer still arrives through the event loop).
    void wait();

private:
    struct Run;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<QObject> m_context;
};
