/*
 * Works out which applications the desktop uses for a MIME type by merging the [Default
 * Applications] groups of an ordered list of files, and edits single entries in the user's own
 * file. The constructor fixes the file order from the environment. defaults() parses those files
 * on first use into a hash and an order list, which both lookups share. The editing methods each
 * hand a function to rewrite(), which finds the entry, asks that function for the new value, drops
 * the cached table and saves the file.
 */
#include "shell/associations/mime_apps_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");
// A mimeapps.list of more than this is not one we should read whole or rewrite.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// An empty or relative value counts as unset, so the result does not come to depend on the working
// directory.
QString envDir(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? v : fallback;
}

// Keeps the order of the variable, since earlier folders take precedence, and drops relative
// entries: "/opt/a/:rel::/b" gives "/opt/a" and "/b".
QStringList envDirs(const char *name, const QString &fallback)
{
    QStringList out;
    for (const QString &d : qEnvironmentVariable(name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << QDir::cleanPath(d);
    return out;
}

// Files of one folder in the order the desktop reads them: desktop-specific ones first.
void addFolder(QStringList &files, const QString &dir)
{
    // With XDG_CURRENT_DESKTOP set to "ubuntu:GNOME" this adds ubuntu-mimeapps.list and
    // gnome-mimeapps.list before the plain mimeapps.list; unset, it adds nothing.
    for (const QString &desk : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        files << dir + QLatin1Char('/') + desk.toLower() + QStringLiteral("-mimeapps.list");
    files << dir + QStringLiteral("/mimeapps.list");
}

// A missing file is an empty list with ok true, so rewrite() can create it. ok turns false only
// when the file exists but cannot be opened or is too large.
QStringList readLines(const QString &path, bool *ok = nullptr)
{
    QFile f(path);
    if (ok)
        *ok = true;
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) {
        if (ok)
            *ok = false;
        return {};
    }
    QString text = QString::fromUtf8(f.readAll());
    // Drops the one final newline, which would otherwise split into an extra empty line; rewrite()
    // puts it back when saving.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

bool isGroup(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// The key of a "key=value" line, "" for anything else (comments, blanks).
QString keyOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return {};
    const int eq = t.indexOf(QLatin1Char('='));
    // A line that starts with "=" has no key, hence > 0 and not >= 0.
    return eq > 0 ? t.left(eq).trimmed() : QString();
}

// Meant for lines in which keyOf() found a key; without a "=" the whole line would come back.
QString valueOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return line.mid(eq + 1).trimmed();
}

} // namespace

MimeAppsList::MimeAppsList()
{
    const QString configHome = envDir("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    const QString dataHome = envDir("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    m_userFile = configHome + QStringLiteral("/mimeapps.list");
    // The order of these calls is the precedence, as defaults() keeps the first match: config
    // before data folders, and the user's folder before the system ones.
    addFolder(m_searchFiles, configHome);
    for (const QString &d : envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        addFolder(m_searchFiles, d);
    addFolder(m_searchFiles, dataHome + QStringLiteral("/applications"));
    for (const QString &d : envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        addFolder(m_searchFiles, d + QStringLiteral("/applications"));
}

QStringList MimeAppsList::ids(const QString &value)
{
    QStringList out;
    for (const QString &id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!id.trimmed().isEmpty())
            out << id.trimmed();
    return out;
}

// The reference points into the cached table, so it must not be held across a call that ends in
// rewrite(), which resets that table.
const QHash<QString, QString> &MimeAppsList::defaults() const
{
    if (m_defaults)
        return *m_defaults;
    m_defaults.emplace();
    m_order.clear();
    for (const QString &file : m_searchFiles) {
        // Starts false for each file, so a group left open at the end of one file does not run on
        // into the next.
        bool inDefaults = false;
        for (const QString &line : readLines(file)) {
            if (isGroup(line)) {
                inDefaults = line.trimmed() == kDefaultGroup;
                continue;
            }
            const QString key = keyOf(line);
            // The first file with a usable value wins. An entry without any id, such as
            // "audio/mpeg=;", is passed over, so a later file can still supply the default. The
            // contains() test also keeps each type in m_order once.
            if (!inDefaults || key.isEmpty() || m_defaults->contains(key) || ids(valueOf(line)).isEmpty())
                continue;
            m_defaults->insert(key, valueOf(line));
            m_order << key;
        }
    }
    return *m_defaults;
}

QString MimeAppsList::defaultFor(const QString &mime) const
{
    return defaults().value(mime);
}

QStringList MimeAppsList::typesWithDefaults() const
{
    defaults();
    return m_order;
}

// change receives the value from the user's file alone, "" when there is no entry, and returns the
// new one, where "" means no entry. It is called before this method returns, so the lambdas can
// capture locals by reference. True also covers the case where nothing had to be written.
bool MimeAppsList::rewrite(const QString &mime, const std::function<QString(const QString &)> &change)
{
    bool ok = false;
    QStringList lines = readLines(m_userFile, &ok);
    if (!ok)
        return false; // never replace a file we could not read
    // groupStart is the header's index, groupEnd is one past the group's last line, and at is the
    // entry's index; -1 means not found.
    qsizetype groupStart = -1, groupEnd = -1, at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isGroup(lines[i])) {
            if (groupStart >= 0 && groupEnd < 0)
                groupEnd = i;
            if (groupStart < 0 && lines[i].trimmed() == kDefaultGroup)
                groupStart = i;
        } else if (groupStart >= 0 && groupEnd < 0 && at < 0 && keyOf(lines[i]) == mime) {
            at = i;
        }
    }
    if (groupStart >= 0 && groupEnd < 0)
        groupEnd = lines.size();

    const QString old = at >= 0 ? valueOf(lines[at]) : QString();
    const QString now = change(old);
    // Both early returns leave the file and the cached table untouched.
    if (at >= 0 && now == old)
        return true;
    if (at < 0 && now.isEmpty())
        return true;
    if (at >= 0) {
        if (now.isEmpty())
            lines.removeAt(at);
        else
            lines[at] = mime + QLatin1Char('=') + now;
    } else if (groupStart >= 0) {
        // After the group's last entry, before the blank lines that part it from the next.
        qsizetype insertAt = groupEnd;
        // For the lines "[Default Applications]", "a/b=x;", "" and another header, groupStart is 0
        // and groupEnd is 3; the blank line at 2 moves insertAt to 2, right after the entry. The
        // bound keeps it below the header.
        while (insertAt > groupStart + 1 && lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        lines.insert(insertAt, mime + QLatin1Char('=') + now);
    } else {
        // Parts the new group from what comes before; in an empty or new file the header becomes
        // the first line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultGroup << mime + QLatin1Char('=') + now;
    }

    m_defaults.reset();
    QDir().mkpath(QFileInfo(m_userFile).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one in commit(), which also
    // reports an earlier failed write. Any return before that leaves the old file as it was.
    QSaveFile f(m_userFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

bool MimeAppsList::makeDefault(const QString &mime, const QString &desktopId)
{
    // What the desktop uses now stays behind ours, so taking ours out restores it.
    const QStringList before = ids(defaultFor(mime));
    // When only a system file names "x.desktop;", the user's entry becomes desktopId followed by
    // "x.desktop;". Removing desktopId before prepending it moves an id that was already listed to
    // the front instead of doubling it.
    return rewrite(mime, [&](const QString &old) {
        QStringList list = ids(old);
        for (const QString &id : before)
            if (!list.contains(id))
                list << id;
        list.removeAll(desktopId);
        list.prepend(desktopId);
        return list.join(QLatin1Char(';')) + QLatin1Char(';');
    });
}

// The old value is ignored and the new one normalised through ids(): "a.desktop" is stored as
// "a.desktop;", and a value without ids gives "", which deletes the entry.
bool MimeAppsList::setDefaultList(const QString &mime, const QString &value)
{
    const QStringList list = ids(value);
    return rewrite(mime, [&](const QString &) {
        return list.isEmpty() ? QString() : list.join(QLatin1Char(';')) + QLatin1Char(';');
    });
}

// Looks only at the user's own entry. Without one, old is "" and rewrite() returns true without
// writing.
bool MimeAppsList::removeDefault(const QString &mime, const QString &desktopId)
{
    return rewrite(mime, [&](const QString &old) {
        QStringList list = ids(old);
        list.removeAll(desktopId);
        return list.isEmpty() ? QString() : list.join(QLatin1Char(';')) + QLatin1Char(';');
    });
}
