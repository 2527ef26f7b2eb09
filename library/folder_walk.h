#pragma once

// FolderWalk: the folder search's walk, without a window.
//
//   FolderWalk walk;
//   walk.setPattern(Module1::SearchPattern);          // "*.mp3;*.r*": no regard to case
//   walk.onEntry = [&](const QString &name) { ... };  // each entry met (a progress line)
//   walk.onYield = [] { DoEvents(); };                // before each subfolder, after each file
//   QStringList folders = walk.walkFolders(root);     // root first, then the subfolders
//   QStringList files = walk.collectFiles(folders);   // full paths, folder by folder
//   walk.stop();                                      // from a handler run inside onYield
//
// Folder order: the searched folder, then each folder's subfolders as one group, the groups
// in depth-first order (R, R/A, R/B, R/A/A1, R/A/A2, R/B/B1). The walk follows no link to a
// folder, never enters a folder twice (device and inode), and stays out of /proc, /sys and
// /dev. Only regular files are listed (a link to one counts); pipes, sockets and devices with
// media names do not. The object must outlive any call running on it: owners that may go
// away inside onYield hold it through a shared_ptr and call stop() first.

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <utility>

class FolderWalk {
public:
    FolderWalk();

    std::function<void(const QString &name)> onEntry;
    std::function<void(const QString &folder)> onFolderLoad;
    std::function<void()> onYield;

    void setPattern(const QString &pattern);
    QString pattern() const { return m_pattern; }

    void stop() { m_stopped = true; }
    void reset() { m_stopped = false; }
    bool stopped() const { return m_stopped; }

    // Mount points (with a closing "/") under which RECYCLER is passed over; the mounted
    // volumes by default.
    void setVolumeRoots(const QStringList &roots);

    QStringList walkFolders(const QString &root);
    QStringList collectFiles(const QStringList &folders);
    // The folder's regular files that match the pattern, sorted by name without regard to case.
    QStringList listFiles(const QString &folder);
    bool nameMatches(const QString &name) const;

    // folder + "/" + name, with one separator whatever folder ends with.
    static QString joinPath(const QString &folder, const QString &name);
    // The folder with one closing "/".
    static QString withSeparator(const QString &folder);
    // True for /proc, /sys, /dev and everything below them.
    static bool isSystemTree(const QString &path);

private:
    QStringList subfoldersOf(const QString &folder, QStringList &out);
    bool firstVisit(unsigned long long device, unsigned long long inode);
    void yield();

    QString m_pattern;
    QRegularExpression m_match;
    bool m_matchAll = false;
    bool m_stopped = false;
    QSet<QString> m_volumeRoots;
    std::set<std::pair<unsigned long long, unsigned long long>> m_visited;
};
