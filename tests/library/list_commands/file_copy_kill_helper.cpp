// Copies one file into a folder over and over until it is killed:
//   file_copy_kill_helper <source> <folder> [named]
// Each round copies the source to <folder>/copy.bin, as 复制文件到 does, and removes the copy
// again; "named" takes the way of file systems without unnamed files. Once one round has run
// it prints "ready".
#include "library/file_copy.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    if (args.value(3) == QStringLiteral("named"))
        FileCopy::setUnnamedFilesAllowed(false);
    const QString source = args.at(1);
    const QString target = args.at(2) + QStringLiteral("/copy.bin");
    for (bool first = true;; first = false) {
        QString why;
        if (!FileCopy::copyNoReplace(source, target, &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 4;
        }
        if (!QFile::remove(target))
            return 5;
        if (first) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}
