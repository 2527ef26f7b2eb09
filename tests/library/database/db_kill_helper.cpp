// Runs one database operation over and over until it is killed:
//   db_kill_helper rewrite <music.dat> <album>...   rewrites the album list, forwards and backwards
//   db_kill_helper compact <music.dat>              compacts the file
// Once one round has run it prints "ready <milliseconds one round took>", so that the
// caller can spread its kills over whole rounds however fast this machine is.
#include "library/module_database.h"
#include "platform/runtime/msg_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

[[noreturn]] void loop(const std::function<bool()> &round)
{
    QElapsedTimer clock;
    clock.start();
    if (!round())
        std::exit(4);
    std::printf("ready %lld\n", static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);
    for (;;) {
        if (!round())
            std::exit(4);
    }
}

} // namespace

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
        const QStringList forwards = args.mid(3);
        QStringList backwards = forwards;
        std::reverse(backwards.begin(), backwards.end());
        ModuleDataBase::DbConnection conn;
        if (!ModuleDataBase::OpenDatabase(conn))
            return 3;
        loop([&] {
            return ModuleDataBase::RewriteAlbumTable(conn, backwards) && ModuleDataBase::RewriteAlbumTable(conn, forwards);
        });
    }
    if (mode == QStringLiteral("compact"))
        loop([&] { return ModuleDataBase::CompactDatabase(path, false, QString()); });
    return 2;
}
