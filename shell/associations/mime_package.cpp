/*
 * Gives a file extension a MIME type of its own by writing a small XML package into the user's
 * data folder and running update-mime-database on it. The package file is the only record of an
 * installed type: typeFor() goes by its existence, so install() deletes it again when the update
 * fails. Extensions are lower-cased throughout, so "XYZ" and "xyz" share one package.
 */
#include "shell/associations/mime_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString mimeFolder()
{
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = (!v.isEmpty() && QDir::isAbsolutePath(v)) ? v : QDir::homePath() + QStringLiteral("/.local/share");
    return home + QStringLiteral("/mime");
}

// Recompiles the user's MIME database; false when the tool is missing or fails.
bool updateDatabase()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {mimeFolder()});
    // Blocks the caller for up to 30 seconds. After kill() the second wait lets the process end
    // before the QProcess is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, so both are tested.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

namespace OwnMimePackage {

QString typeName(const QString &extension)
{
    return QStringLiteral("application/x-orvenda-") + extension.toLower();
}

QString packageFile(const QString &extension)
{
    return mimeFolder() + QStringLiteral("/packages/orvenda-") + extension.toLower() + QStringLiteral(".xml");
}

QString typeFor(const QString &extension)
{
    return QFileInfo::exists(packageFile(extension)) ? typeName(extension) : QString();
}

bool install(const QString &extension)
{
    const QString ext = extension.toLower();
    // The extension goes into the XML unescaped, which relies on the character set the header
    // demands. "xyz" gives the type application/x-orvenda-xyz and the pattern *.xyz.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"%1\">\n"
        "    <comment>%2 文件</comment>\n"
        "    <glob pattern=\"*.%2\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n").arg(typeName(ext), ext);
    QDir().mkpath(QFileInfo(packageFile(ext)).absolutePath());
    QSaveFile f(packageFile(ext));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(xml.toUtf8());
    // The package has to be on disk under its final name before the tool scans the folder.
    if (!f.commit())
        return false;
    if (updateDatabase())
        return true;
    // A package the desktop's database never took in would make the type look known to us.
    QFile::remove(packageFile(ext));
    return false;
}

bool remove(const QString &extension)
{
    // Nothing installed counts as success, and the database is not rebuilt.
    if (!QFileInfo::exists(packageFile(extension)))
        return true;
    if (!QFile::remove(packageFile(extension)))
        return false;
    return updateDatabase();
}

} // namespace OwnMimePackage
