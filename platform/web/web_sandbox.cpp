#include "platform/web/web_sandbox.h"

#include <QByteArray>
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

} // namespace WebSandbox
