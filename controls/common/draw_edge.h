#pragma once

// Bevelled edges as the system draws them round buttons, grooves and panels.
//   drawEdge(painter, rect, edge, sides)  rect right and bottom exclusive (pixels);
//   edge is a mix of the Bdr flags, sides a mix of the EdgeSide flags.

#include <QRect>

class QPainter;

namespace Bdr {
constexpr int RaisedOuter = 1;
constexpr int SunkenOuter = 2;
constexpr int RaisedInner = 4;
constexpr int SunkenInner = 8;
constexpr int EdgeRaised = RaisedOuter | RaisedInner;   // 5
constexpr int EdgeSunken = SunkenOuter | SunkenInner;   // 10
} // namespace Bdr

namespace EdgeSide {
constexpr int Left = 1;
constexpr int Top = 2;
constexpr int Right = 4;
constexpr int Bottom = 8;
constexpr int Rect = Left | Top | Right | Bottom;
} // namespace EdgeSide

// left, top, right, bottom as the system's rectangles hold them (right and bottom exclusive).
void drawEdge(QPainter &painter, int left, int top, int right, int bottom, int edge, int sides = EdgeSide::Rect);
