#include "platform/web/web_sandbox.h"

#include <QtGlobal>

#include <unistd.h>

namespace WebSandbox {

void prepare()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace WebSandbox
