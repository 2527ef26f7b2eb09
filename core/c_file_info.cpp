/*
 * Reads what the file system knows about one path into fields, and writes changed times or
 * permissions back to the file. Setting a path makes it absolute and runs Refresh, which resolves
 * a pattern, stats the file and either fills the fields or clears them. The fields are a snapshot,
 * so later changes on disk show only after another Refresh. The setters need a file found by the
 * last Refresh, and after a successful write they run it again, so the fields show what the file
 * system really kept.
 */
#include "core/c_file_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Longer paths cannot be opened on Linux; they are not found.
constexpr qsizetype kMaxPathBytes = 4095;

enum FileTime { kCreation, kAccess, kModify };

QDateTime wholeSecondsLocal(const QDateTime &d)
{
    // An invalid time, such as a birth time the file system does not keep, must stay invalid; the
    // way through seconds would turn it into a real date.
    if (!d.isValid())
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(d.toSecsSinceEpoch());
}

// The first entry of the folder matching a name with * or ?, hidden ones included.
QString firstMatch(const QString &folder, const QString &pattern)
{
    QString rx;
    for (QChar c : pattern)
        rx += c == QLatin1Char('*') ? QStringLiteral(".*")
            : c == QLatin1Char('?') ? QStringLiteral(".")
                                    : QRegularExpression::escape(QString(c));
    // Anchoring makes the pattern cover the whole name: "*.txt" matches "a.txt" but not
    // "a.txt.bak". The other characters were escaped, so the dot stands for itself.
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx));
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (re.match(name).hasMatch())
            return name;
    return QString();
}

QMimeType mimeTypeFor(const QFileInfo &fi)
{
    static const QMimeDatabase db;
    return fi.isDir() ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                      : db.mimeTypeForFile(fi.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

void CFileInfo::setFullPathName(const QString &path)
{
    if (path.isEmpty()) {
        // Nothing to describe: a reused object must not go on describing the last file.
        m_fullPathName.clear();
        clearFileFields();
        return;
    }
    m_fullPathName = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // cleanPath drops a trailing slash, so it is put back: "docs/" under "/data" becomes
    // "/data/docs/". Refresh then finds an empty name and clears the fields. The second test keeps
    // "/" from becoming "//".
    if (path.endsWith(QLatin1Char('/')) && !m_fullPathName.endsWith(QLatin1Char('/')))
        m_fullPathName += QLatin1Char('/');
    Refresh();
}

void CFileInfo::clearFileFields()
{
    m_filename.clear();
    m_filePath.clear();
    m_fileExtension.clear();
    m_displayName.clear();
    m_typeName.clear();
    m_icon = QIcon();
    m_shortPathName.clear();
    m_shortName.clear();
    m_shortPath.clear();
    m_fileExists = false;
    m_fileSize = 0;
    m_compressedSize = 0;
    m_attributes = 0;
    m_creationTime = QDateTime();
    m_lastAccessTime = QDateTime();
    m_modifyTime = QDateTime();
}

void CFileInfo::Refresh()
{
    QString path = m_fullPathName;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    // Only the last part of the path can be a pattern; * and ? in the folder are taken literally.
    // No match leaves the name empty, which the test below treats as not found.
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        name = firstMatch(folder, name);
        path = name.isEmpty() ? QString() : folder + name;
    }
    // A folder path ending in "/" names no entry; neither does a path Linux cannot take.
    const QFileInfo fi(path);
    struct stat st {};
    if (name.isEmpty() || QFile::encodeName(path).size() > kMaxPathBytes
        || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A link whose target is gone describes no file.
        clearFileFields();
        return;
    }
    m_fileExists = true;
    m_pathExists = true;
    m_fileSize = fi.isDir() ? 0 : fi.size();
    // st_blocks counts units of 512 bytes whatever the file system's block size, so this is the
    // space taken on disk: a 100-byte file held in 8 blocks gives 4096, and a sparse file can give
    // less than its size.
    m_compressedSize = qint64(st.st_blocks) * 512;

    m_attributes = 0;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        m_attributes |= kAttrReadOnly;
    if (name.startsWith(QLatin1Char('.')))
        m_attributes |= kAttrHidden;
    if (fi.isDir())
        m_attributes |= kAttrDirectory;
    if (m_attributes == 0)
        m_attributes = kAttrNormal;

    m_creationTime = wholeSecondsLocal(fi.birthTime());
    m_lastAccessTime = wholeSecondsLocal(fi.lastRead());
    m_modifyTime = wholeSecondsLocal(fi.lastModified());

    m_filename = name;
    m_filePath = folder.isEmpty() ? QStringLiteral("/") : folder;
    // A pattern is replaced here by the entry it matched, so later refreshes and the setters stay
    // with that file.
    m_fullPathName = m_filePath + m_filename;
    const qsizetype dot = m_filename.lastIndexOf(QLatin1Char('.'));
    m_fileExtension = dot >= 0 ? m_filename.mid(dot + 1) : QString();

    m_shortName = m_filename.toUpper();
    m_shortPathName = m_fullPathName;
    m_shortPath = m_shortPathName.left(m_shortPathName.size() - m_shortName.size());

    m_displayName = m_filename;
    const QMimeType mime = mimeTypeFor(QFileInfo(m_fullPathName));
    m_icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    m_typeName = mime.isValid() && !mime.isDefault() ? mime.comment() : QString();
    // Unknown types are named by extension: "xyz" gives "XYZ File", and a name without a dot gives
    // " File", trimmed to "File".
    if (m_typeName.trimmed().isEmpty())
        m_typeName = (m_fileExtension.toUpper() + QStringLiteral(" File")).trimmed();
}

bool CFileInfo::setFileTime(int which, const QDateTime &d)
{
    if (!m_fileExists || !d.isValid() || which == kCreation)
        return false;
    struct timespec times[2];
    // Both stamps start as "leave alone"; the chosen one, access in slot 0 or modification in slot
    // 1, then has its marker overwritten by the 0 nanoseconds below.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    timespec &t = times[which == kAccess ? 0 : 1];
    t.tv_sec = time_t(d.toSecsSinceEpoch());
    t.tv_nsec = 0;
    if (::utimensat(AT_FDCWD, QFile::encodeName(m_fullPathName).constData(), times, 0) != 0)
        return false;
    Refresh();
    return true;
}

void CFileInfo::setCreationTime(const QDateTime &d)
{
    setFileTime(kCreation, d); // Linux cannot set a birth time: nothing changes
}

void CFileInfo::setLastAccessTime(const QDateTime &d)
{
    setFileTime(kAccess, d);
}

void CFileInfo::setModifyTime(const QDateTime &d)
{
    setFileTime(kModify, d);
}

void CFileInfo::setAttributes(qint32 a)
{
    if (a == m_attributes || !m_fileExists)
        return;
    struct stat st {};
    const QByteArray native = QFile::encodeName(m_fullPathName);
    if (::stat(native.constData(), &st) != 0)
        return;
    mode_t mode = st.st_mode & 07777;
    // Only the read-only bit of a counts. Setting it turns 0664 into 0444; clearing it gives write
    // permission back to the owner alone, so 0444 becomes 0644 and the group's is not restored. A
    // mode that already has a write bit is left as it is.
    if (a & kAttrReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!(mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(native.constData(), mode) != 0)
        return;
    Refresh();
}

void CFileInfo::setAttributeBit(qint32 bit, bool on)
{
    setAttributes(on ? (m_attributes | bit) : (m_attributes & ~bit));
}

QString CFileInfo::FormatFileDate(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CFileInfo::FormatFileSize(qint64 bytes)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(double(bytes) / 1024.0, 'f', 3);
}
