/*
 * Claims a data folder for one process through a lock file inside it, and tells a folder held
 * elsewhere from one that cannot be locked.
 */
#include "shell/data_folder_lock.h"

#include <QDir>
#include <QLockFile>

DataFolderLock::DataFolderLock(const QString &folder) : m_folder(folder) {}

// Defined here because unique_ptr needs the complete QLockFile, which the header only declares.
DataFolderLock::~DataFolderLock() = default;

DataFolderLock::Result DataFolderLock::take()
{
    // A repeated call keeps the lock already held instead of replacing it.
    if (m_lock && m_lock->isLocked())
        return Result::Taken;
    if (m_folder.isEmpty() || !QDir(m_folder).exists())
        return Result::Unavailable;
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/Orvenda.lock"));
    // Held for the whole run: only a dead holder makes a lock stale, never its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Result::Taken;
    // LockFailedError means another holder; other errors, such as missing write permission, give
    // Unavailable.
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldElsewhere : Result::Unavailable;
}

QString DataFolderLock::heldMessage(const QString &folder)
{
    return QStringLiteral("数据文件夹“%1”正被另一个会话中运行的 Orvenda 使用，"
                          "同一个数据文件夹只能由一个 Orvenda 使用。本次启动将退出。")
        .arg(QDir::toNativeSeparators(folder));
}
