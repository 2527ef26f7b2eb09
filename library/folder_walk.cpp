/*
 * Turns a root folder into a flat list of its subfolders, and a list of folders into the full
 * paths of the files whose names match a pattern. walkFolders keeps the stack and leaves the
 * reading of each directory to subfoldersOf; collectFiles leaves it to listFiles. Both passes call
 * the owner's handlers as they go and look at one stop flag, which stays set across calls until
 * reset() clears it. The set of visited folders belongs to a single walk.
 */
#include "library/folder_walk.h"

#include "core/module1_wildcard.h"

#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A directory stream closed on every way out.
struct Dir {
    // d is null when the folder cannot be opened; both callers then return an empty list, so an
    // unreadable folder does not end the walk.
    explicit Dir(const QString &path) : d(::opendir(QFile::encodeName(path).constData())) {}
    ~Dir()
    {
        if (d)
            ::closedir(d);
    }
    Dir(const Dir &) = delete;
    Dir &operator=(const Dir &) = delete;
    DIR *d;
};

bool isDotOrDotDot(const char *n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

} // namespace

FolderWalk::FolderWalk()
{
    setPattern(QStringLiteral("*.*"));
    // The volumes are read once, here; one mounted later counts as a root only after
    // setVolumeRoots().
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        m_volumeRoots.insert(withSeparator(v.rootPath()));
}

// Items are split at ";" and trimmed. A pattern without items, such as "" or ";;", ends in an
// expression that can match no name.
void FolderWalk::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    QStringList alternatives;
    m_matchAll = false;
    for (const QString &item : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = item.trimmed();
        if (p == QLatin1String("*") || p == QLatin1String("*.*"))
            m_matchAll = true;
        alternatives.append(Module1::wildcardExpression(p));
    }
    // The group makes "^" and "$" hold for each alternative; without it they would bind only to
    // the first and the last one.
    m_match = QRegularExpression(QStringLiteral("^(?:") + alternatives.join(QLatin1Char('|')) + QStringLiteral(")$"),
                                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    m_match.optimize();
    if (alternatives.isEmpty())
        m_match = QRegularExpression(QStringLiteral("(?!)"));
}

void FolderWalk::setVolumeRoots(const QStringList &roots)
{
    m_volumeRoots.clear();
    for (const QString &r : roots)
        m_volumeRoots.insert(withSeparator(r));
}

bool FolderWalk::nameMatches(const QString &name) const
{
    // "*.*" lists every file, with or without a dot, as the file list always did.
    return m_matchAll || m_match.match(name).hasMatch();
}

QString FolderWalk::joinPath(const QString &folder, const QString &name)
{
    return withSeparator(folder) + name;
}

QString FolderWalk::withSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool FolderWalk::isSystemTree(const QString &path)
{
    for (const char *top : {"/proc", "/sys", "/dev"}) {
        const QLatin1String t(top);
        // The character after the prefix decides: "/proc" and "/proc/1" are inside, "/process" is
        // not.
        if (path.startsWith(t) && (path.size() == t.size() || path.at(t.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}

bool FolderWalk::firstVisit(unsigned long long device, unsigned long long inode)
{
    return m_visited.insert({device, inode}).second;
}

void FolderWalk::yield()
{
    if (onYield)
        onYield();
}

// Adds the full paths to out as one unbroken group and returns the bare names in the same order,
// for walkFolders to descend into. A stop midway leaves both with what was found so far.
QStringList FolderWalk::subfoldersOf(const QString &folder, QStringList &out)
{
    QStringList found;
    Dir dir(folder);
    if (!dir.d)
        return found;
    const QString base = withSeparator(folder);
    const bool volumeRoot = m_volumeRoots.contains(base);
    const int fd = ::dirfd(dir.d);
    while (!m_stopped) {
        const dirent *e = ::readdir(dir.d);
        if (!e)
            break;
        if (isDotOrDotDot(e->d_name))
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (onEntry)
            onEntry(name);
        if (name.compare(QLatin1String("pagefile.sys"), Qt::CaseInsensitive) == 0)
            continue;
        if (volumeRoot && name.compare(QLatin1String("RECYCLER"), Qt::CaseInsensitive) == 0)
            continue;
        // Links are never followed: a link to an ancestor would be walked without end.
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)
            continue;
        // Some file systems report no entry type, so DT_UNKNOWN gets this far and is settled here;
        // the call also yields the device and inode that firstVisit needs.
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const QString path = base + name;
        // A bind mount can bring an ancestor back without any link.
        if (isSystemTree(path) || !firstVisit(st.st_dev, st.st_ino))
            continue;
        found.append(name);
        out.append(path);
    }
    return found;
}

QStringList FolderWalk::walkFolders(const QString &root)
{
    // Without this, a second walk would take every subfolder for one already entered.
    m_visited.clear();
    QStringList out;
    out.append(root);
    struct stat st {};
    // The root is in the result even when it cannot be walked. It is checked with stat, so a root
    // that is itself a link is followed, unlike the links below it.
    if (root.isEmpty() || isSystemTree(root) ||
        ::stat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return out;
    firstVisit(st.st_dev, st.st_ino);

    // An explicit stack: a deep tree must not use up the thread's stack.
    struct Frame {
        QString folder;
        QStringList children;
        qsizetype next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({root, subfoldersOf(root, out), 0});
    while (!stack.empty() && !m_stopped) {
        Frame &top = stack.back();
        if (top.next >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        // Both strings are copies, since the push_back below may move the frames and leave top
        // dangling. next moves on first, so the walk resumes at the following sibling when the
        // child's frame is popped.
        const QString name = top.children.at(top.next++);
        const QString child = joinPath(top.folder, name);
        if (onEntry)
            onEntry(name);
        yield();
        if (m_stopped)
            break;
        // Reading the child adds its whole group to out before any of its subfolders is entered: R
        // gives R/A and R/B, then entering R/A adds R/A/A1 ahead of anything from R/B.
        QStringList grandChildren = subfoldersOf(child, out);
        stack.push_back({child, std::move(grandChildren), 0});
    }
    return out;
}

QStringList FolderWalk::listFiles(const QString &folder)
{
    QStringList names;
    Dir dir(folder);
    if (!dir.d)
        return names;
    const int fd = ::dirfd(dir.d);
    while (const dirent *e = ::readdir(dir.d)) {
        if (isDotOrDotDot(e->d_name))
            continue;
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!nameMatches(name))
            continue;
        if (e->d_type != DT_REG) {
            // A link counts when it leads to a regular file; stat never opens a pipe.
            struct stat st {};
            // Flag 0 follows the link, so a dangling one fails here and is left out.
            if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.append(name);
    }
    // Names that differ only in case, such as "A.mp3" and "a.mp3", fall back to the exact
    // comparison, so their order does not depend on the directory's.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    const QString base = withSeparator(folder);
    for (QString &n : names)
        n.prepend(base);
    return names;
}

QStringList FolderWalk::collectFiles(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        if (m_stopped)
            break;
        if (onFolderLoad)
            onFolderLoad(folder);
        // A folder is read and sorted whole before its first yield. The file just added stays in
        // the result when a stop arrives, and the check in the outer loop then ends the pass.
        for (const QString &f : listFiles(folder)) {
            files.append(f);
            yield();
            if (m_stopped)
                break;
        }
    }
    return files;
}
