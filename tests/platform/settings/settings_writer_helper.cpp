// A later start of a program, for the settings tests. With "--read SECTION KEY" it prints the
// stored value (or "<absent>"); otherwise it saves the settings named on its command line
// (section key value ...) and ends at once, as a program ends after its last window unloads:
// what reaches the disk is what its end wrote.
#include "platform/settings/settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--read")) {
        const QString value = Settings::GetSetting(args[1], args[2], QStringLiteral("<absent>"));
        std::fputs(value.toUtf8().constData(), stdout);
        return 0;
    }
    for (qsizetype i = 0; i + 2 < args.size(); i += 3)
        Settings::SaveSettings(args[i], {{args[i + 1], args[i + 2]}});
    return 0;
}
