#pragma once

// Small Flash movies for tests, written byte by byte.
//
//   QByteArray swf = SwfWriter::vectorMovie(10, 20.0);   // 10 frames at 20 fps
//
// The movie is an uncompressed SWF 8: a blue stage and a red square that moves to the right
// by one step each frame.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace SwfWriter {

// urlsInFirstFrame: each becomes a getURL action of the first frame, as (url, target) pairs
// (target "_blank" opens a window, "_level1" loads a movie into the player).
QByteArray vectorMovie(int frames, double framesPerSecond, int width = 320, int height = 240,
                       const QList<QPair<QByteArray, QByteArray>> &urlsInFirstFrame = {});

} // namespace SwfWriter
