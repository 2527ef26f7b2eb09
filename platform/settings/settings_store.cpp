#include "platform/settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace SettingsStore {

namespace {

// What the file on the disk was when we last read or wrote it.
struct Stamp {
    bool known = false;
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;

    bool operator==(const Stamp &o) const
    {
        return known && o.known && exists == o.exists && size == o.size && mtimeNs == o.mtimeNs && inode == o.inode;
    }
};

Stamp stampOf(const QString &file)
{
    Stamp s;
    s.known = true;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    return s;
}

struct FileState {
    bool loaded = false;
    Stamp stamp;
    QHash<QString, QVariant> values;  // the file, with the writes below over it
    QHash<QString, QString> writing;  // on their way to the disk
    QHash<QString, QString> pending;  // not yet taken by the writer
};

class Store {
public:
    static Store &instance()
    {
        static Store store;
        return store;
    }

    ~Store()
    {
        {
            std::unique_lock lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    QVariant value(const QString &file, const QString &path)
    {
        std::unique_lock lock(m_mutex);
        return current(file).values.value(path);
    }

    bool write(const QString &file, const PathValues &values)
    {
        std::unique_lock lock(m_mutex);
        FileState &state = current(file);
        bool changed = false;
        for (const auto &[path, text] : values) {
            const QVariant stored = state.values.value(path);
            if (stored.isValid() && stored.toString() == text)
                continue;
            state.values.insert(path, text);
            state.pending.insert(path, text);
            changed = true;
        }
        if (changed) {
            startThread();
            m_wake.notify_all();
        }
        return changed;
    }

    void flush()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_busy && !hasPending(); });
    }

private:
    Store() = default;

    // The file's values, read again when something else changed the file since.
    FileState &current(const QString &file)
    {
        FileState &state = m_files[file];
        const Stamp now = stampOf(file);
        if (state.loaded && state.stamp == now)
            return state;
        state.values.clear();
        if (now.exists) {
            QSettings store(file, QSettings::IniFormat);
            const QStringList keys = store.allKeys();
            for (const QString &key : keys)
                state.values.insert(key, store.value(key));
        }
        for (const auto *over : {&state.writing, &state.pending})
            for (auto it = over->cbegin(); it != over->cend(); ++it)
                state.values.insert(it.key(), it.value());
        state.loaded = true;
        state.stamp = now;
        return state;
    }

    bool hasPending() const
    {
        for (const FileState &state : m_files)
            if (!state.pending.isEmpty())
                return true;
        return false;
    }

    void startThread()
    {
        if (m_thread.joinable())
            return;
        m_thread = std::thread([this] { run(); });
        // The application's end comes before the static objects': what is pending is
        // written while Qt is still whole.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { Store::instance().flush(); });
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || hasPending(); });
            if (!hasPending())
                break;
            QString file;
            for (auto it = m_files.begin(); it != m_files.end(); ++it)
                if (!it->pending.isEmpty()) {
                    file = it.key();
                    break;
                }
            FileState &state = m_files[file];
            state.writing = std::exchange(state.pending, {});
            const QHash<QString, QString> batch = state.writing;
            const Stamp known = state.stamp;
            m_busy = true;
            lock.unlock();

            const Stamp before = stampOf(file);
            const bool ok = writeToDisk(file, batch);
            const Stamp after = stampOf(file);

            lock.lock();
            m_busy = false;
            FileState &written = m_files[file];
            written.writing.clear();
            // Our own write is no reason to read the file again; a change by someone else
            // before it, a read of ours meanwhile, or a write that failed is.
            if (ok && before == known && written.stamp == known)
                written.stamp = after;
            else
                written.stamp = Stamp();
            m_idle.notify_all();
        }
        m_idle.notify_all();
    }

    static bool writeToDisk(const QString &file, const QHash<QString, QString> &batch)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSettings store(file, QSettings::IniFormat);
        for (auto it = batch.cbegin(); it != batch.cend(); ++it)
            store.setValue(it.key(), it.value());
        // Replaces the whole file and waits for the disk; a failure leaves the old file, as
        // a failed save always did.
        store.sync();
        return store.status() == QSettings::NoError;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QHash<QString, FileState> m_files;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

QVariant value(const QString &file, const QString &path)
{
    return Store::instance().value(file, path);
}

bool write(const QString &file, const PathValues &values)
{
    return Store::instance().write(file, values);
}

void flush()
{
    Store::instance().flush();
}

} // namespace SettingsStore
