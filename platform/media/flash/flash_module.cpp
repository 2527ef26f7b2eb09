#include "platform/media/flash/flash_module.h"

#include "platform/media/flash/flash_engine.h"
#include "platform/web/web_sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace FlashModule {

namespace {

const QString kPackage = QStringLiteral("node_modules/@ruffle-rs/ruffle");

// A folder that holds ruffle.js itself or as the npm package below it.
QString ruffleIn(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QDir d(folder);
    if (QFileInfo::exists(d.filePath(QStringLiteral("ruffle.js"))))
        return d.absolutePath();
    if (QFileInfo::exists(d.filePath(kPackage + QStringLiteral("/ruffle.js"))))
        return QDir(d.filePath(kPackage)).absolutePath();
    return {};
}

} // namespace

namespace {

// Where a program in this folder looks, in order. An installed program (share/quorbel beside
// its bin/, where its seed files are) looks only where it was installed: the build tree it
// came from may be gone, or hold another version.
QStringList ruffleCandidates(const QString &programDir)
{
    const QDir exe(programDir);
    const QString share = QDir::cleanPath(exe.filePath(QStringLiteral("../share/quorbel")));
    if (QFileInfo(share + QStringLiteral("/seed")).isDir())
        return {share + QStringLiteral("/ruffle"), exe.filePath(QStringLiteral("ruffle"))};
    return {QStringLiteral(QUORBEL_BUILD_RUFFLE_DIR), exe.filePath(QStringLiteral("ruffle"))};
}

} // namespace

QString findRuffle()
{
    return findRuffleFor(QCoreApplication::applicationDirPath());
}

QString findRuffleFor(const QString &programDir)
{
    // A folder named by the environment is the only place looked at, so a test or a user can
    // take Ruffle away from the program.
    if (qEnvironmentVariableIsSet("QUORBEL_RUFFLE_DIR"))
        return ruffleIn(qEnvironmentVariable("QUORBEL_RUFFLE_DIR"));
    for (const QString &c : ruffleCandidates(programDir))
        if (const QString found = ruffleIn(c); !found.isEmpty())
            return found;
    return {};
}

QString ruffleDir()
{
    return ruffleDirFor(QCoreApplication::applicationDirPath());
}

QString ruffleDirFor(const QString &programDir)
{
    if (const QString found = findRuffleFor(programDir); !found.isEmpty())
        return found;
    // Nowhere: the page names the first place looked at, which holds no Ruffle. Falling back
    // to another place would play where the component check says Ruffle is missing.
    if (qEnvironmentVariableIsSet("QUORBEL_RUFFLE_DIR"))
        return QDir(qEnvironmentVariable("QUORBEL_RUFFLE_DIR")).absolutePath();
    const QString first = ruffleCandidates(programDir).first();
    return first == QLatin1String(QUORBEL_BUILD_RUFFLE_DIR) ? first + QLatin1Char('/') + kPackage : first;
}

QString modulePath()
{
    const QStringList candidates = WebSandbox::moduleCandidates(
        "QUORBEL_FLASH_MODULE", QStringLiteral(QUORBEL_FLASH_MODULE_NAME), QStringLiteral(QUORBEL_BUILD_FLASH_MODULE));
    // A file named by the environment is taken as it is; else the first that exists.
    if (!qEnvironmentVariableIsEmpty("QUORBEL_FLASH_MODULE"))
        return candidates.first();
    for (const QString &file : candidates)
        if (QFileInfo::exists(file))
            return file;
    return candidates.last();
}

namespace {
std::function<FlashEngine *(QWidget *)> &engineFactory()
{
    static std::function<FlashEngine *(QWidget *)> f;
    return f;
}
} // namespace

void setEngineFactory(std::function<FlashEngine *(QWidget *parent)> factory)
{
    engineFactory() = std::move(factory);
}

FlashEngine *createEngine(QWidget *parent, QString *error)
{
    if (engineFactory())
        return engineFactory()(parent);
    static QLibrary library;
    if (!library.isLoaded()) {
        WebSandbox::prepare();
        library.setFileName(modulePath());
        if (!library.load()) {
            if (error)
                *error = library.errorString();
            return nullptr;
        }
    }
    auto create = reinterpret_cast<QuorbelCreateFlashEngine>(library.resolve(QUORBEL_FLASH_ENGINE_ENTRY));
    if (!create) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    FlashEngine::Config config;
    config.ruffleDir = ruffleDir();
    return create(parent, &config);
}

} // namespace FlashModule
