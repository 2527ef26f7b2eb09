/*
 * Finds or writes the desktop entry that associations point to, and lists the MIME types it
 * covers. ensure() is the entry point for association changes: it prefers an installed entry on
 * the XDG data path and otherwise keeps a user-level one up to date, built by localEntryText()
 * around programPath(). Nothing is cached, so each call looks at the environment and the disk
 * again.
 */
#include "shell/associations/desktop_entry.h"

#include "shell/associations/flies_link.h"
#include "shell/program_icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QSaveFile>

namespace {

// A relative XDG_DATA_HOME is treated as unset, and the usual folder under the home directory is
// used.
QString dataHome()
{
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? v : QDir::homePath() + QStringLiteral("/.local/share");
}

// The paths are cleaned because ensure() compares them as text: "/usr/share/" has to equal
// "/usr/share".
QStringList dataDirs()
{
    QStringList out{QDir::cleanPath(dataHome())};
    for (const QString &d : qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                                .split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << QDir::cleanPath(d);
    return out;
}

// Exec arguments: a path with blanks or quotes is quoted as the desktop entry format asks.
QString execArgument(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : path)
        quote = quote || reserved.contains(c);
    if (!quote)
        return path;
    QString out = path;
    // Backslashes are doubled first; done last, this would also double those added before quotes,
    // backticks and dollar signs.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const char *c : {"\"", "`", "$"})
        out.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

namespace ProgramDesktopEntry {

QString programPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString launcher = dir + QStringLiteral("/quorbel");
    if (QFileInfo(launcher).isExecutable())
        return launcher;
    return QCoreApplication::applicationFilePath();
}

QByteArray localEntryText(const QString &executable)
{
    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Orvenda\n"
        "Name[zh_CN]=Orvenda 媒体播放器\n"
        "Exec=%1 %u\n"
        "Icon=quorbel\n"
        "Terminal=false\n"
        "NoDisplay=true\n"
        "Categories=AudioVideo;Player;\n");
    // %u is the only field code; a % in the path must be doubled.
    QString exec = execArgument(executable);
    exec.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // arg() fills %1 and leaves %u alone. The inserted path is not scanned again, so a "%%1"
    // within it survives.
    return text.arg(exec).toUtf8();
}

QStringList mimeTypes(const QList<TypeRow> &rows)
{
    const QMimeDatabase db;
    QStringList out;
    for (const TypeRow &row : rows) {
        const QString ext = FliesLink::normalizedExtension(row.ext);
        if (ext.isEmpty())
            continue;
        // One suffix can belong to several types, and several suffixes to one type, hence the
        // check for names already listed.
        for (const QMimeType &type : db.mimeTypesForFileName(QStringLiteral("x") + ext))
            if (!out.contains(type.name()))
                out << type.name();
    }
    for (const QString &scheme : FliesLink::kSchemes)
        out << QStringLiteral("x-scheme-handler/") + scheme;
    return out;
}

QString ensure()
{
    // An installed entry counts only where the desktop looks for it.
    const QString share = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share"));
    if (QFileInfo::exists(share + QStringLiteral("/applications/") + kInstalledId) && dataDirs().contains(share))
        return kInstalledId;

    // The icon the entry names, in the user's own theme folder, unless one is there already.
    const QString icon = dataHome() + QStringLiteral("/icons/hicolor/256x256/apps/quorbel.png");
    // A failure here is not reported: the entry is still written, just without its icon in place.
    if (!QFileInfo::exists(icon) && QDir().mkpath(QFileInfo(icon).absolutePath()))
        ProgramIcon::icon().pixmap(256, 256).save(icon, "PNG");

    const QString path = dataHome() + QStringLiteral("/applications/") + kLocalId;
    const QByteArray want = localEntryText(programPath());
    QFile existing(path);
    // An entry that already matches is left untouched. When the program has moved, its Exec line
    // differs and the entry is rewritten.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == want)
        return kLocalId;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(want);
    // QSaveFile puts the new file in place at commit(), which also reports an earlier failed
    // write, so the old entry survives a failure.
    return f.commit() ? kLocalId : QString();
}

} // namespace ProgramDesktopEntry
