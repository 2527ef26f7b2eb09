#pragma once

// Other players measured beside ours when they are installed (they are not part of the build):
// started as black boxes in folders of their own, with their play list stored in the format
// each writes itself when it quits.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace BenchSupport {

struct PeerPlayer {
    QString name;
    QByteArray title; // its main window's title when nothing plays
    // A second start with these asks the running one to quit (empty: SIGTERM does).
    QStringList quitArgs;
    QString executable; // empty when not installed
};

inline std::vector<PeerPlayer> peerPlayers()
{
    std::vector<PeerPlayer> peers {{QStringLiteral("audacious"), "Audacious", {}, {}},
                                   {QStringLiteral("qmmp"), "Qmmp", {QStringLiteral("--quit")}, {}}};
    for (PeerPlayer &p : peers)
        p.executable = QStandardPaths::findExecutable(p.name);
    return peers;
}

// "Audacious 4.2 (Debian package)", "QMMP version: 1.6.2": the first line it prints.
inline QString peerVersion(const PeerPlayer &peer, const QStringList &env)
{
    QProcess p;
    p.setEnvironment(env);
    p.start(peer.executable, {QStringLiteral("--version")});
    if (!p.waitForFinished(20000))
        return peer.name;
    const QString line = QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.isEmpty() ? peer.name : line;
}

// Fresh HOME and XDG folders under root for a peer, in the given environment.
inline QStringList peerEnvironment(QStringList env, const QString &root)
{
    const QStringList vars {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
                            QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_RUNTIME_DIR")};
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&vars](const QString &e) { return vars.contains(e.section(QLatin1Char('='), 0, 0)); }),
              env.end());
    for (const QString &var : vars) {
        const QString path = root + QLatin1Char('/') + var.toLower();
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.append(var + QLatin1Char('=') + path);
    }
    return env;
}

inline QString peerFolder(const QStringList &env, const QString &var)
{
    for (const QString &e : env) {
        if (e.startsWith(var + QLatin1Char('=')))
            return e.mid(var.size() + 1);
    }
    return {};
}

// Stores a play list of the given entries (local paths or network addresses) as the one the
// peer shows when it starts, each entry described as an MP3 the way the peer describes a file
// it has read, so that it need not open the files, as our album's records need not be.
inline bool writePeerList(const PeerPlayer &peer, const QStringList &env, const QString &listName,
                          const QStringList &entries)
{
    auto isAddress = [](const QString &e) { return e.contains(QLatin1String("://")); };
    QByteArray text;
    QString path;
    if (peer.name == QLatin1String("audacious")) {
        const QString folder = peerFolder(env, QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/audacious/playlists");
        QDir().mkpath(folder);
        QFile order(folder + QStringLiteral("/order"));
        if (!order.open(QIODevice::WriteOnly | QIODevice::Truncate) || order.write("1000") != 4)
            return false;
        path = folder + QStringLiteral("/1000.audpl");
        text = "title=" + QUrl::toPercentEncoding(listName) + '\n';
        for (const QString &e : entries) {
            text += "uri=" + (isAddress(e) ? QUrl(e).toEncoded() : QUrl::fromLocalFile(e).toEncoded()) + '\n';
            text += "codec=MPEG-1%20layer%203\n";
        }
    } else if (peer.name == QLatin1String("qmmp")) {
        const QString folder = peerFolder(env, QStringLiteral("HOME")) + QStringLiteral("/.qmmp");
        QDir().mkpath(folder);
        path = folder + QStringLiteral("/playlist.txt");
        text = "current_playlist=0\nplaylist=" + listName.toUtf8() + "\ncurrent=0\n";
        for (const QString &e : entries)
            text += "file=" + e.toUtf8() + "\ndecoder=mpeg\nformat_name=MPEG-1 layer 3\n";
    } else {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace BenchSupport
