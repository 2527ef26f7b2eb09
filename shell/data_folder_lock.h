#pragma once

// One running program per data folder. The single-instance link lives in the runtime
// folder, so two login sessions of one user (or two runtime folders) would both reach the
// same music.dat, and at exit each would write its own album table over the other's.
//
//   DataFolderLock lock(App::Path());
//   if (lock.take() == DataFolderLock::Result::HeldElsewhere) ...say heldMessage() and end...
//
// The lock is a QLockFile ("Orvenda.lock") held until the object goes; one left by a
// program that died is taken over. A folder where no lock can be written is run unlocked.

#include <QString>

#include <memory>

class QLockFile;

class DataFolderLock {
public:
    enum class Result { Taken, HeldElsewhere, Unavailable };

    explicit DataFolderLock(const QString &folder);
    ~DataFolderLock();

    Result take();
    QString folder() const { return m_folder; }
    static QString heldMessage(const QString &folder);

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};
