#pragma once

// A movie cut short after its header: the movie's description (ftyp, moov) in full, then its
// data box with only 16 bytes of the data. It opens as a movie and has not one frame or sound
// to play.
//
//   const QByteArray bytes = CutMovie::afterItsHeader(dir.path());   // empty: ffmpeg failed

#include "tests/support/test_env.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtEndian>

namespace CutMovie {

inline QByteArray afterItsHeader(const QString &folder)
{
    // The description first, as a movie made for the web has it.
    const QString whole = folder + QStringLiteral("/whole.mov");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-i"), TestEnv::fixture(QStringLiteral("clip.mov")),
                                            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
                                            QStringLiteral("+faststart"), whole});
    QFile file(whole);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        if (bytes.mid(at + 4, 4) == "mdat")
            return bytes.left(at + 8 + 16);
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (size < 8)
            return {};
        at += size;
    }
    return {};
}

} // namespace CutMovie
