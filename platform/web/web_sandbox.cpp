#include "platform/web/web_sandbox.h"

#include <QCoreApplication>

#include <unistd.h>

namespace WebSandbox {

void prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void prepare()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace WebSandbox
