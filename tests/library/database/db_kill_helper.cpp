// Runs one database operation over and over until it is killed:
//   db_kill_helper rewrite <music.dat> <album>...   rewrites the album list, forwards and backwards
//   db_kill_helper compact <music.dat>              compacts the file
// Prints "ready" once the database is open and the loop is about to start.
#include "library/module_database.h"
#include "platform/runtime/msg_box.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MsgBoxTestHook::Install();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    const QString path = args.at(2);
    ModuleDataBase::SetDbPath(path);

    if (mode == QStringLiteral("rewrite")) {
        QStringList forwards = args.mid(3);
        QStringList backwards = forwards;
        std::reverse(backwards.begin(), backwards.end());
        ModuleDataBase::DbConnection conn;
        if (!ModuleDataBase::OpenDatabase(conn))
            return 3;
        std::puts("ready");
        std::fflush(stdout);
        for (;;) {
            if (!ModuleDataBase::RewriteAlbumTable(conn, backwards) || !ModuleDataBase::RewriteAlbumTable(conn, forwards))
                return 4;
        }
    }
    if (mode == QStringLiteral("compact")) {
        std::puts("ready");
        std::fflush(stdout);
        for (;;) {
            if (!ModuleDataBase::CompactDatabase(path, false, QString()))
                return 5;
        }
    }
    return 2;
}
