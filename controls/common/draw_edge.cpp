/*
 * Draws a bevel as up to two nested one-pixel rings: drawEdge picks a colour pair for the outer
 * ring, then for the inner one, and drawRing fills the sides asked for. The colours are looked up
 * on each call, so a palette change shows at the next paint.
 */
#include "controls/common/draw_edge.h"

#include "controls/common/ole_color.h"

#include <QPainter>

namespace {

// One ring of the edge: top-left lines in one colour, bottom-right lines in another.
void drawRing(QPainter &p, int l, int t, int r, int b, const QColor &topLeft, const QColor &bottomRight, int sides)
{
    // An empty or inverted rectangle draws nothing. This also covers an inner ring whose inset
    // used up the space: a width of 2 leaves l = 1 and r = 1.
    if (r <= l || b <= t)
        return;
    if (sides & EdgeSide::Top)
        p.fillRect(l, t, r - l, 1, topLeft);
    if (sides & EdgeSide::Left)
        p.fillRect(l, t, 1, b - t, topLeft);
    // Filled after top and left, so the shared top-right and bottom-left corner pixels end in the
    // bottomRight colour.
    if (sides & EdgeSide::Bottom)
        p.fillRect(l, b - 1, r - l, 1, bottomRight);
    if (sides & EdgeSide::Right)
        p.fillRect(r - 1, t, 1, b - t, bottomRight);
}

} // namespace

void drawEdge(QPainter &painter, int left, int top, int right, int bottom, int edge, int sides)
{
    const QColor light = systemColor(22);     // 3D light
    const QColor dark = systemColor(21);      // 3D dark shadow
    const QColor highlight = systemColor(20); // button highlight
    const QColor shadow = systemColor(16);    // button shadow
    bool outer = false;
    // Raised wins when both outer flags are set; the inner pair works the same way.
    if (edge & Bdr::RaisedOuter) {
        drawRing(painter, left, top, right, bottom, light, dark, sides);
        outer = true;
    } else if (edge & Bdr::SunkenOuter) {
        drawRing(painter, left, top, right, bottom, shadow, highlight, sides);
        outer = true;
    }
    // Without an outer ring the inner one lies on the rectangle's own border pixels.
    const int inset = outer ? 1 : 0;
    const int l = left + inset, t = top + inset, r = right - inset, b = bottom - inset;
    if (edge & Bdr::RaisedInner)
        drawRing(painter, l, t, r, b, highlight, shadow, sides);
    else if (edge & Bdr::SunkenInner)
        drawRing(painter, l, t, r, b, dark, light, sides);
}
