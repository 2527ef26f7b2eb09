#pragma once
// Counts how often a file is written anew from now on: made, or replaced by a rename (an
// atomic save, as QSettings and QSaveFile do). Watched through inotify on its folder.
//
//   FileReplacements writes(Settings::storeFile(QStringLiteral("Orvenda")));
//   ...
//   EXPECT_EQ(writes.count(), 1);

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

class FileReplacements {
public:
    explicit FileReplacements(const QString &file)
        : m_name(QFile::encodeName(QFileInfo(file).fileName()))
    {
        const QString folder = QFileInfo(file).absolutePath();
        QDir().mkpath(folder);
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE);
    }
    ~FileReplacements()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    bool isWatching() const { return m_fd >= 0; }
    // Writes seen so far (the events are already queued when the writer returns).
    int count()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->len > 0 && QByteArray(e->name) == m_name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};
