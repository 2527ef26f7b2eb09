#include "core/module1_files.h"

#include "core/module1_globals.h"
#include "core/module1_paths.h"
#include "core/module1_wildcard.h"
#include "platform/runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUrl>

#include <sys/stat.h>

namespace Module1 {

QString wildcardExpression(const QString &pattern)
{
    QString rx;
    for (QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return rx;
}

namespace {

bool hasWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QRegularExpression wildcardPattern(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(wildcardExpression(pattern)));
}

bool hasVisibleEntry(const QString &folder, const QString &pattern)
{
    const QRegularExpression rx = wildcardPattern(pattern);
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (rx.match(name).hasMatch())
            return true;
    return false;
}

// The file test of the numbering: anything but a folder takes the name.
bool nameTaken(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.isSymLink() && !fi.exists())
        return true;
    return fi.exists() && !fi.isDir();
}

// "0003", "12", "-1", "2.5", " 7 ": a number as the numbering suffix may hold one.
bool looksNumeric(const QString &text)
{
    static const QRegularExpression rx(QStringLiteral("^ *[+-]? *(\\d[\\d,]*(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)? *$"));
    return rx.match(text).hasMatch();
}

constexpr int kMaxNumbering = 1000000;

} // namespace

bool PathExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (path.endsWith(QLatin1Char('/'))) {
        const QFileInfo fi(path);
        if (!fi.isDir())
            return false;
        const QString folder = QDir::cleanPath(fi.absoluteFilePath());
        const QStorageInfo volume(folder);
        if (volume.isValid() && QDir::cleanPath(volume.rootPath()) == folder)
            return hasVisibleEntry(folder, QStringLiteral("*"));
        return true;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? path.left(slash + 1) : QStringLiteral(".");
    const QString name = path.mid(slash + 1);
    if (name.startsWith(QLatin1Char('.')))
        return false;
    if (hasWildcard(name))
        return QFileInfo(folder).isDir() && hasVisibleEntry(folder, name);
    return QFileInfo::exists(path);
}

bool LocalFileExists(const QString &path)
{
    QString p = path;
    // The rest of the address is the path itself: a "#" or "?" in it is a character of the
    // file name, not the start of a fragment or a query.
    if (p.left(8).toLower() == QLatin1String("file:///"))
        p = QUrl::fromPercentEncoding(p.mid(7).toUtf8());
    if (Text::Trim(p).isEmpty())
        return false;
    return QFileInfo(p).isFile();
}

QString MakeFolderPath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QString result = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool last = i + 1 == parts.size();
        // "." and ".." name no new level (and must not climb out of the folder).
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            if (last)
                result += QLatin1Char('/');
            continue;
        }
        // Existing levels stay as they are: ".local" must not turn into "local".
        const bool keep = !part.isEmpty() && QFileInfo(result + QLatin1Char('/') + part).isDir();
        const QString level = keep ? part : SanitizeFileName(part);
        // A name that cleans to nothing makes no level either; only the last keeps its "/".
        if (level.isEmpty() && !last)
            continue;
        result += QLatin1Char('/') + level;
        if (!PathExists(result))
            QDir().mkdir(result); // a level that cannot be made shows in the final test
    }
    if (PathExists(result) || (!result.isEmpty() && QFileInfo(result).isDir()))
        return result;
    return QString();
}

QString trimUnlessNamed(const QString &path)
{
    if (!path.startsWith(QLatin1Char(' ')) && !path.endsWith(QLatin1Char(' ')))
        return path;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return path;
    return Text::Trim(path);
}

QString GetUniqueFileName(const QString &path)
{
    return GetUniqueFileName(path, QString());
}

QString GetUniqueFileName(const QString &path, const QString &companionSuffix)
{
    // The companion file is made too: any entry there, a folder included, stands in its way.
    const auto taken = [&companionSuffix](const QString &candidate) {
        if (nameTaken(candidate))
            return true;
        if (companionSuffix.isEmpty())
            return false;
        const QFileInfo companion(candidate + companionSuffix);
        return companion.exists() || companion.isSymLink();
    };
    if (!taken(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return path;
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? QLatin1Char('.') + name.mid(dot + 1) : QString();

    if (base.endsWith(QLatin1Char(']'))) {
        const qsizetype open = base.lastIndexOf(QLatin1Char('['));
        if (open >= 0 && looksNumeric(base.mid(open + 1, base.size() - open - 2)))
            base = base.left(open);
    }
    QString candidate = folder + base + ext;
    for (int n = 1; taken(candidate); ++n) {
        if (n > kMaxNumbering)
            return QString();
        candidate = folder + base + QLatin1Char('[') + QString::number(n).rightJustified(4, QLatin1Char('0'))
                    + QLatin1Char(']') + ext;
    }
    return candidate;
}

static QString &sysfsRootSetting()
{
    static QString root = QStringLiteral("/sys");
    return root;
}

void setSysfsRoot(const QString &root)
{
    sysfsRootSetting() = root;
}

QStringList cdRomRoots(const QString &cdromInfo, const QList<QPair<QString, QString>> &mounts,
                       const QString &sysfsRoot)
{
    QStringList names;
    for (const QString &line : cdromInfo.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("drive name:")))
            continue;
        names = line.mid(11).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        break;
    }
    // The block devices know drives the cdrom driver's text may miss (its module not loaded).
    if (!sysfsRoot.isEmpty())
        for (const QString &name : QDir(sysfsRoot + QStringLiteral("/block")).entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System))
            if (!names.contains(name))
                names.append(name);
    // The kernel lists the newest drive first; we list them in device order, sr2 before sr10.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });

    QStringList roots;
    for (const QString &name : names) {
        const QString device = QStringLiteral("/dev/") + name;
        // Without a mounted disc the drive is known by its device.
        QString root = device;
        for (const auto &[mountDevice, mountPoint] : mounts) {
            const QString canonical = QFileInfo(mountDevice).canonicalFilePath();
            if (mountDevice != device && (canonical.isEmpty() || canonical != QFileInfo(device).canonicalFilePath()))
                continue;
            root = mountPoint.endsWith(QLatin1Char('/')) ? mountPoint : mountPoint + QLatin1Char('/');
            break;
        }
        roots.append(root);
    }
    return roots;
}

void ListCdRomDrives()
{
    QString info;
    QFile f(QStringLiteral("/proc/sys/dev/cdrom/info"));
    if (f.open(QIODevice::ReadOnly))
        info = QString::fromLocal8Bit(f.read(64 * 1024));
    QList<QPair<QString, QString>> mounts;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        mounts.append({QString::fromLocal8Bit(volume.device()), volume.rootPath()});
    CdRomDrives = cdRomRoots(info, mounts, sysfsRootSetting());
    CdRomDrives.append(QString());
}

} // namespace Module1
