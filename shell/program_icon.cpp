#include "shell/program_icon.h"

namespace ProgramIcon {

QList<int> sizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon icon()
{
    static const QIcon cached = [] {
        QIcon out;
        for (int s : sizes())
            out.addFile(QStringLiteral(":/icons/quorbel-%1.png").arg(s), QSize(s, s));
        return out;
    }();
    return cached;
}

} // namespace ProgramIcon
