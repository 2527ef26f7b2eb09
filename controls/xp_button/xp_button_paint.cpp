// The looks of the drawn button, pixel by pixel.
#include "controls/xp_button/xp_button.h"

#include "platform/runtime/numbers.h"

#include <QPainter>

namespace {

// A running colour of a gradient.
struct Rgb {
    int r, g, b;
    QColor color() const { return QColor(r, g, b); }
    // Changed only while blue is at or above the threshold.
    void step(int threshold, int dr, int dg, int db)
    {
        // Blue is tested before the change, so the last step lands below the threshold and the
        // colour then stays put. From blue 253 with threshold 230 and steps of -1, 24 steps run
        // and blue rests at 229.
        if (b >= threshold) {
            r += dr;
            g += dg;
            b += db;
        }
    }
};

// A one-pixel line from x1 up to x2, the end point not drawn.
void hline(QPainter &p, int x1, int x2, int y, const QColor &c)
{
    if (x2 > x1)
        p.fillRect(x1, y, x2 - x1, 1, c);
}

void pixel(QPainter &p, int x, int y, const QColor &c)
{
    p.fillRect(x, y, 1, 1, c);
}

void frame(QPainter &p, const QRect &r, const QColor &c)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.fillRect(r.left(), r.top(), r.width(), 1, c);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, c);
    p.fillRect(r.left(), r.top(), 1, r.height(), c);
    p.fillRect(r.right(), r.top(), 1, r.height(), c);
}

} // namespace

void XPButton::prelude(QPainter &p)
{
    // Covers the whole surface first: RedrawButton reuses the image while the size holds, and a
    // newly made QImage has undefined contents, so pixels a face leaves out would otherwise show
    // old or random colours.
    p.fillRect(m_surface.rect(), oleColorToQColor(SysColor::Window));
}

void XPButton::DrawNormalFace(QPainter &p)
{
    const int L = m_faceLeft, T = m_faceTop, R = m_faceRight, B = m_faceBottom;
    prelude(p);
    Rgb c{255, 255, 253};
    for (int y = T + 3; y <= B - 3; ++y) {
        hline(p, L, R, y, c.color());
        c.step(230, -1, -1, -1);
    }
    // These shadow rows come after the gradient because B - 3 and B - 4 overwrite rows the loop
    // has already painted; B - 2 lies just below its last row.
    hline(p, L, R, B - 2, QColor(214, 208, 197));
    hline(p, L, R, B - 3, QColor(226, 223, 214));
    hline(p, L, R, B - 4, QColor(236, 235, 230));
}

void XPButton::DrawPressedFace(QPainter &p)
{
    const int L = m_faceLeft, T = m_faceTop, R = m_faceRight, B = m_faceBottom;
    prelude(p);
    Rgb c{226, 225, 218};
    // A pen four pixels wide covers the two rows above its line and the one below.
    for (int y = T + 3; y <= B - 2; y += 4) {
        if (R > L)
            p.fillRect(L, y - 2, R - L, 4, c.color());
        c.step(218, -1, -1, -1);
    }
    // The first band, at y = T + 3, reaches up to T + 1, so these edge lines must follow the bands
    // or they would be covered.
    hline(p, L, R, T + 1, QColor(209, 204, 192));
    hline(p, L, R, T + 2, QColor(220, 216, 207));
    hline(p, L, R, B - 3, QColor(234, 233, 227));
    hline(p, L, R, B - 2, QColor(242, 241, 238));
}

void XPButton::DrawDisabledFace(QPainter &p)
{
    const int L = m_faceLeft, T = m_faceTop, R = m_faceRight, B = m_faceBottom;
    prelude(p);
    p.fillRect(m_clientRect, QColor(245, 244, 234));
    frame(p, m_clientRect, QColor(201, 199, 186));
    const QColor outer(216, 213, 199), inner(234, 233, 222);
    const QPoint outerPixels[] = {{L, T + 1}, {L + 1, T + 1}, {L + 1, T},
                                  {R - 1, T}, {R - 1, T + 1}, {R, T + 1},
                                  {L, B - 2}, {L + 1, B - 2}, {L + 1, B - 1},
                                  {R, B - 2}, {R - 1, B - 2}, {R - 1, B - 1}};
    const QPoint innerPixels[] = {{L + 1, T + 2}, {L + 2, T + 1}, {R - 2, T + 1}, {R - 1, T + 2},
                                  {L + 1, B - 3}, {L + 2, B - 2}, {R - 1, B - 3}, {R - 2, B - 2}};
    for (const QPoint &pt : outerPixels)
        pixel(p, pt.x(), pt.y(), outer);
    for (const QPoint &pt : innerPixels)
        pixel(p, pt.x(), pt.y(), inner);
}

void XPButton::DrawButtonBorder(QPainter &p)
{
    const int L = m_faceLeft, T = m_faceTop, R = m_faceRight, B = m_faceBottom;
    // Goes over a finished face: the face lines at B - 2 start at column L and would wipe out the
    // corner pixel at (L, B - 2) if drawn later.
    frame(p, m_clientRect, QColor(0, 60, 116));
    const QColor outer(122, 149, 168), inner(37, 87, 131);
    const QPoint outerPixels[] = {{L, T + 1}, {L + 1, T}, {R - 1, T}, {R, T + 1},
                                  {L, B - 2}, {L + 1, B - 1}, {R, B - 2}, {R - 1, B - 1}};
    for (const QPoint &pt : outerPixels)
        pixel(p, pt.x(), pt.y(), outer);
    pixel(p, L + 1, T + 1, inner);
    pixel(p, R - 1, T + 1, inner);
    pixel(p, L + 1, B - 2, inner);
    pixel(p, R - 1, B - 2, inner);
}

void XPButton::DrawFocusHighlight(QPainter &p)
{
    const int L = m_faceLeft, T = m_faceTop, R = m_faceRight, B = m_faceBottom;
    hline(p, L + 2, R - 1, T + 1, QColor(206, 231, 251));
    hline(p, L + 1, R, T + 2, QColor(188, 212, 246));
    Rgb c{186, 211, 246};
    // A pen two pixels wide covers its own column and the one to its left.
    for (int y = T + 3; y <= B - 4; ++y) {
        p.fillRect(L + 1, y, 2, 1, c.color());
        p.fillRect(R - 2, y, 2, 1, c.color());
        // Blue falls from 246 to 227 in 19 steps, after which the sides keep 110, 154, 227. On a
        // short button the loop ends earlier, and the bottom line below takes whatever shade was
        // reached.
        c.step(228, -4, -3, -1);
    }
    hline(p, L + 1, R - 1, B - 3, c.color());
    pixel(p, L + 2, B - 2, QColor(77, 125, 193));
    hline(p, L + 3, R - 2, B - 2, QColor(97, 125, 229));
    pixel(p, R - 2, B - 2, QColor(77, 125, 193));
}

void XPButton::DrawHoverHighlight(QPainter &p)
{
    const int L = m_faceLeft, T = m_faceTop, R = m_faceRight, B = m_faceBottom;
    hline(p, L + 2, R - 1, T + 1, QColor(255, 240, 207));
    hline(p, L + 1, R, T + 2, QColor(253, 216, 137));
    Rgb c1{254, 223, 154};
    // The outer columns start at T + 2 and so repaint both ends of the line just drawn there. Blue
    // drops by 7 a row from 154 and rests at 42 after 16 steps.
    for (int y = T + 2; y <= B - 3; ++y) {
        pixel(p, L + 1, y, c1.color());
        pixel(p, R - 1, y, c1.color());
        c1.step(49, -1, -3, -7);
    }
    Rgb c2{252, 210, 121};
    for (int y = T + 3; y <= B - 3; ++y) {
        pixel(p, L + 2, y, c2.color());
        pixel(p, R - 2, y, c2.color());
        c2.step(57, -1, -4, -8);
    }
    hline(p, L + 3, R, B - 3, c2.color());
    hline(p, L + 2, R - 1, B - 2, QColor(229, 151, 0));
}

void XPButton::DrawCaption(QPainter &p)
{
    const QRect client = rect();
    QColor color;
    // Disabled is tested first, so a hover flag still set cannot colour a disabled caption.
    if (!m_enabled)
        color = QColor(161, 161, 146);
    else if (m_hoverOn)
        color = oleColorToQColor(m_foreHover);
    else
        color = oleColorToQColor(m_foreColor);
    p.setFont(font());
    p.setPen(color);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::TextShowMnemonic;
    // Measured with the same flags as the drawing, so both wrap alike. A 16-pixel text in a
    // 30-pixel button runs from 7 to 23; a 40-pixel text gives -5 to 35 and loses as much at the
    // top as at the bottom.
    const int h = p.boundingRect(client, flags | Qt::AlignTop, m_caption).height();
    const double sw = client.width(), sh = client.height();
    const int top = static_cast<int>(roundHalfEven(sh / 2 - h / 2.0));
    const int bottom = static_cast<int>(roundHalfEven(sh / 2 + h / 2.0));
    const QRect target(0, top, static_cast<int>(roundHalfEven(sw)), bottom - top);
    p.save();
    p.setClipRect(target);
    p.drawText(target, flags | Qt::AlignTop, m_caption);  // transparent text cells
    p.restore();
}

void XPButton::SetCornerRegion()
{
    const int w = m_regionWidth, h = m_regionHeight;
    QRegion region(0, 0, w, h);
    // Columns and rows count from 0, so the last ones are w - 1 and h - 1. Leaving the four corner
    // pixels out of the mask rounds the outline.
    region -= QRegion(0, 0, 1, 1);
    region -= QRegion(0, h - 1, 1, 1);
    region -= QRegion(w - 1, 0, 1, 1);
    region -= QRegion(w - 1, h - 1, 1, 1);
    m_windowRegion = region;
    setMask(region);
}

// Draws the current state into m_surface, then asks Qt for a paint event; the image itself is not
// put on the screen here. Disabled comes before pressed, pressed before hover and hover before
// focus: the first that holds decides the look.
void XPButton::RedrawButton(int pressed)
{
    if (m_clientRect.size() != size())
        readClientRect();
    if (width() <= 0 || height() <= 0)
        return;
    if (m_surface.size() != size())
        m_surface = QImage(size(), QImage::Format_RGB32);
    QPainter p(&m_surface);
    if (!m_enabled) {
        DrawDisabledFace(p);
    } else if (pressed == 1 && m_lastButton == 1) {
        // A press shows only when m_lastButton is 1 as well; otherwise the button keeps the normal
        // face with its hover or focus highlight.
        DrawPressedFace(p);
        DrawButtonBorder(p);
    } else {
        DrawNormalFace(p);
        if (m_hoverOn)
            DrawHoverHighlight(p);
        else if (m_focusOn)
            DrawFocusHighlight(p);
        DrawButtonBorder(p);
    }
    DrawCaption(p);
    p.end();
    SetCornerRegion();
    update();
}
