// Plimsor's look: border states, the paint routine, the caption and the resize rule.
#include "corvatile/plimsor.h"

#include "twips.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QStringEncoder>

using namespace Corvatile;

namespace Corvatile {

// A high byte of 0x80 marks a system colour, with its index in the lowest byte: 0x8000000F is
// index 15, the button face. Other values are read as plain colours, and a system index past 24
// gives black.
QColor oleColorToQColor(OLE_COLOR color, const QPalette &pal)
{
    if ((color & 0xFF000000u) == 0x80000000u) {
        // System colours by their index, resolved through the palette at drawing time.
        switch (color & 0xFFu) {
        case 0: return pal.color(QPalette::Button);             // scroll bar
        case 1: return pal.color(QPalette::Window);             // desktop
        case 2: return pal.color(QPalette::Active, QPalette::Highlight);  // active caption
        case 3: return pal.color(QPalette::Inactive, QPalette::Highlight);
        case 4: return pal.color(QPalette::Window);             // menu
        case 5: return pal.color(QPalette::Base);               // window
        case 6: return pal.color(QPalette::Shadow);             // window frame
        case 7: return pal.color(QPalette::WindowText);         // menu text
        case 8: return pal.color(QPalette::Text);               // window text
        case 9: return pal.color(QPalette::HighlightedText);    // caption text
        case 10:
        case 11: return pal.color(QPalette::Window);            // borders
        case 12: return pal.color(QPalette::Mid);               // application work space
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);            // button face
        case 16: return pal.color(QPalette::Dark);              // button shadow
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18: return pal.color(QPalette::ButtonText);
        case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
        case 20: return pal.color(QPalette::Light);             // 3-D highlight
        case 21: return pal.color(QPalette::Shadow);            // 3-D dark shadow
        case 22: return pal.color(QPalette::Midlight);          // 3-D light
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: return QColor(Qt::black);
        }
    }
    // Red lies in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

// Pixels count as 96 to the inch whatever the screen: 48 pixels are half an inch, 1270 HIMETRIC
// units.
QSize pictureHimetric(const QPixmap &picture)
{
    const auto him = [](int pixels) {
        return static_cast<int>(Twips::roundRatio(static_cast<double>(pixels) * 2540, 96));
    };
    return QSize(him(picture.width()), him(picture.height()));
}

// Centres by estimate, not by measuring the text: a byte counts as 0.65 of the measure in width, a
// line as 1.3 in height. At 15 twips a pixel, 8 points give 120, so "OK" on 1500 x 450 twips lands
// at x = (1500 - 156) / 2 = 672 and y = (450 - 156) / 2 = 147. A caption estimated wider than the
// control gets a negative x.
QPoint captionPosition(const QString &caption, double fontPointSize, int w, int h)
{
    // The font measure: the point size taken as pixels, in twips.
    const double measure = fontPointSize * kTwipsPerPixel;
    // Bytes in the Chinese ANSI code page: a double-byte character counts 2.
    QStringEncoder encoder("GB18030");
    const auto bytes = static_cast<double>(QByteArray(encoder.encode(caption)).size());
    const std::int64_t x = Twips::roundRatio(100.0 * w - bytes * 65.0 * measure, 100) / 2;
    const std::int64_t y = Twips::roundRatio(10.0 * h - 13.0 * measure, 10) / 2;
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

} // namespace Corvatile

namespace {

// A font set by pixel size reports its point size as -1; 16 pixels then become 12 points at 96 to
// the inch.
double fontPoints(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() * 72.0 / 96.0;
}

} // namespace

// Light edges at top and left with dark ones opposite look raised; swapped, they look pressed.
// Flat only hides the lines and keeps their colours, which the next UP or Down sets again.
void Plimsor::SetButtonState(ButtonState state)
{
    const OLE_COLOR back = m_backColor;
    if (state == UP) {
        m_lines[kTop].BorderColor = m_lines[kLeft].BorderColor = k3DHighlight;
        m_lines[kBottom].BorderColor = m_lines[kRight].BorderColor = kButtonShadow;
    } else if (state == Down) {
        m_lines[kTop].BorderColor = m_lines[kLeft].BorderColor = kButtonShadow;
        m_lines[kBottom].BorderColor = m_lines[kRight].BorderColor = k3DHighlight;
    }
    for (LineElement &line : m_lines)
        line.Visible = state != Flat;
    // Writing the colour back changes nothing on screen; only the lines need drawing.
    m_backColor = back;
    m_look = state;
    update();
}

// Only asks for a repaint: the drawing is done in paintEvent, and several requests in a row can
// merge into one.
void Plimsor::UserControl_Paint()
{
    update();
}

// Setting the size for a picture comes back here through resizeEvent or setSizeTwips. The guard
// stops that nested call, and the outer one goes on to place the lines by the new size.
void Plimsor::UserControl_Resize()
{
    if (m_inResize)
        return;
    m_inResize = true;
    if (m_Picture.isNull()) {
        m_PictureWidth = widthTwips();
        m_PictureHeight = heightTwips();
    } else {
        // A picture fixes the size: every other size is turned back.
        setSizeTwips(m_PictureWidth + m_BorderTwips, m_PictureHeight + m_BorderTwips);
    }
    // Ten twips less puts the far lines in the last pixel: at 15 twips a pixel, 375 gives 365,
    // which paintEvent floors to pixel 24, the last of 25.
    const double w = widthTwips() - 10;
    const double h = heightTwips() - 10;
    m_lines[kLeft].X1 = 1, m_lines[kLeft].Y1 = 1, m_lines[kLeft].X2 = 1, m_lines[kLeft].Y2 = h;
    m_lines[kRight].X1 = w, m_lines[kRight].Y1 = 1, m_lines[kRight].X2 = w, m_lines[kRight].Y2 = h;
    m_lines[kTop].X1 = 1, m_lines[kTop].Y1 = 1, m_lines[kTop].X2 = w, m_lines[kTop].Y2 = 1;
    m_lines[kBottom].X1 = 1, m_lines[kBottom].Y1 = h, m_lines[kBottom].X2 = w, m_lines[kBottom].Y2 = h;
    m_inResize = false;
    update();
}

void Plimsor::resizeEvent(QResizeEvent *)
{
    UserControl_Resize();
}

// drawText wants the baseline, so the ascent is added to the top. Needs m_painter, which is set
// only while paintEvent runs.
void Plimsor::drawCaption(const QString &caption, double xTwips, double yTwips, const QColor &color)
{
    // Text at its top-left corner, without filling its background.
    const QFontMetricsF metrics(font(), this);
    m_painter->setFont(font());
    m_painter->setPen(color);
    m_painter->drawText(QPointF(xTwips / kTwipsPerPixel, yTwips / kTwipsPerPixel + metrics.ascent()), caption);
}

// The offsets of 15 twips are one pixel at 96 to the inch. Both shades are drawn first so that the
// caption covers them; mode 1 has white at the upper left and looks raised, mode 0 has grey there
// and looks sunken.
void Plimsor::PrintCaption3D(const QString &caption, short mode)
{
    if (!m_painter)
        return; // drawing happens only inside the paint routine
    const QPoint pos = captionPosition(caption, fontPoints(font()), widthTwips(), heightTwips());
    const auto x = static_cast<std::int16_t>(pos.x());
    const auto y = static_cast<std::int16_t>(pos.y());
    const OLE_COLOR fore = m_foreColor;
    const OLE_COLOR back = m_backColor;
    const QColor white(255, 255, 255);
    const QColor grey(128, 128, 128);
    const QColor foreColor = oleColorToQColor(fore, palette());
    if (mode == 1) {
        drawCaption(caption, x - 15, y - 15, white);
        drawCaption(caption, x + 15, y + 15, grey);
        drawCaption(caption, x, y, foreColor);
    } else if (mode == 0) {
        drawCaption(caption, x - 15, y - 15, grey);
        drawCaption(caption, x + 15, y + 15, white);
        drawCaption(caption, x, y, foreColor);
    }
    m_foreColor = fore;
    m_backColor = back;
}

void Plimsor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Lends the painter to the caption routines for this call; the pointer is cleared at the end,
    // because p dies with the function.
    m_painter = &p;
    p.fillRect(rect(), oleColorToQColor(m_backColor, palette()));
    if (!m_Picture.isNull()) {
        // Half the border goes on each side, as UserControl_Resize makes the control one border
        // width larger than the picture: a width of 4 starts it at pixel 2.
        const double at = m_BorderTwips / 2.0 / kTwipsPerPixel;
        p.drawPixmap(QPointF(at, at), m_Picture);
    }
    switch (m_Font3D) {
    case 无: {
        const QPoint pos = captionPosition(m_Caption, fontPoints(font()), widthTwips(), heightTwips());
        drawCaption(m_Caption, pos.x(), pos.y(), oleColorToQColor(m_foreColor, palette()));
        break;
    }
    case 凸起:
        PrintCaption3D(m_Caption, 1);
        break;
    case 嵌入:
        PrintCaption3D(m_Caption, 0);
        break;
    default:
        break; // no caption
    }
    // The lines lie above picture and caption, later ones above earlier ones.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const LineElement &line : m_lines) {
        if (!line.Visible)
            continue;
        QPen pen(oleColorToQColor(line.BorderColor, palette()));
        pen.setWidth(line.BorderWidth);
        // Square caps carry each line past its ends by half the pen width, so thick lines still
        // close at the corners.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        // Floors to a pixel and aims at its centre: 365 twips at 15 a pixel become 24.5.
        const auto px = [](double twips) { return std::floor(twips / kTwipsPerPixel) + 0.5; };
        p.drawLine(QPointF(px(line.X1), px(line.Y1)), QPointF(px(line.X2), px(line.Y2)));
    }
    m_painter = nullptr;
}
