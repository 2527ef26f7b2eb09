#include "platform/web/web_sandbox.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>

#include <unistd.h>

// Qt's own setter of the context every OpenGL context of the application shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace WebSandbox {

void prepare()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Lives as long as the process: Chromium may still use it while the application shuts down.
    if (!QOpenGLContext::globalShareContext()) {
        auto *context = new QOpenGLContext;
        context->create();
        qt_gl_set_global_share_context(context);
    }
}

QStringList moduleCandidates(const char *envVar, const QString &fileName, const QString &builtPath)
{
    QStringList paths;
    const QString own = qEnvironmentVariable(envVar);
    if (!own.isEmpty())
        paths << own;
    const QDir exe(QCoreApplication::applicationDirPath());
    paths << exe.filePath(fileName) << exe.filePath(QStringLiteral("../lib/quorbel/") + fileName);
    if (!builtPath.isEmpty())
        paths << builtPath;
    return paths;
}

} // namespace WebSandbox
