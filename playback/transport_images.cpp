/*
 * Paints round transport buttons with vector shapes and keeps the results. A request goes through
 * draw(), which looks in a hash and on a miss has paint() lay down the disc in the colours of the
 * state and symbol() put the mark on top. Measures are fractions of the size, so a picture scales
 * without separate artwork.
 */
#include "playback/transport_images.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace TransportImages {

namespace {

// The tip lies at half the height on the side pointed to, and the opposite side is upright.
void triangle(QPainter &p, double left, double top, double width, double height, bool pointsRight)
{
    QPolygonF shape;
    if (pointsRight)
        shape << QPointF(left, top) << QPointF(left + width, top + height / 2) << QPointF(left, top + height);
    else
        shape << QPointF(left + width, top) << QPointF(left, top + height / 2) << QPointF(left + width, top + height);
    p.drawPolygon(shape);
}

// Shapes are placed around the centre c and filled with the painter's current brush; the caller
// has switched the pen off.
void symbol(QPainter &p, Face face, double s)
{
    const double c = s / 2;
    switch (face) {
    case Face::Play:
        // The triangle runs from 0.14 left to 0.20 right of the centre. At size 36 that is x 12.96
        // to 25.2.
        triangle(p, c - s * 0.14, c - s * 0.2, s * 0.34, s * 0.4, true);
        break;
    case Face::Pause:
        p.drawRect(QRectF(c - s * 0.17, c - s * 0.2, s * 0.12, s * 0.4));
        p.drawRect(QRectF(c + s * 0.05, c - s * 0.2, s * 0.12, s * 0.4));
        break;
    case Face::Stop:
        p.drawRect(QRectF(c - s * 0.16, c - s * 0.16, s * 0.32, s * 0.32));
        break;
    case Face::Next:
        triangle(p, c - s * 0.2, c - s * 0.18, s * 0.28, s * 0.36, true);
        p.drawRect(QRectF(c + s * 0.1, c - s * 0.18, s * 0.08, s * 0.36));
        break;
    case Face::Prev:
        p.drawRect(QRectF(c - s * 0.18, c - s * 0.18, s * 0.08, s * 0.36));
        triangle(p, c - s * 0.08, c - s * 0.18, s * 0.28, s * 0.36, false);
        break;
    case Face::Add:
        p.drawRect(QRectF(c - s * 0.2, c - s * 0.05, s * 0.4, s * 0.1));
        p.drawRect(QRectF(c - s * 0.05, c - s * 0.2, s * 0.1, s * 0.4));
        break;
    case Face::Mute:
    case Face::NonMute: {
        QPolygonF speaker;
        speaker << QPointF(c - s * 0.22, c - s * 0.08) << QPointF(c - s * 0.1, c - s * 0.08)
                << QPointF(c + s * 0.04, c - s * 0.2) << QPointF(c + s * 0.04, c + s * 0.2)
                << QPointF(c - s * 0.1, c + s * 0.08) << QPointF(c - s * 0.22, c + s * 0.08);
        p.drawPolygon(speaker);
        // The lines and the arc need a pen, which takes its colour from the brush. This has to
        // come before the brush is cleared on the next line, or the mark colour would be lost.
        p.setPen(QPen(p.brush().color(), std::max(1.0, s * 0.05)));
        p.setBrush(Qt::NoBrush);
        if (face == Face::Mute) {
            // Muted: the speaker is crossed out.
            p.drawLine(QPointF(c + s * 0.1, c - s * 0.1), QPointF(c + s * 0.26, c + s * 0.1));
            p.drawLine(QPointF(c + s * 0.1, c + s * 0.1), QPointF(c + s * 0.26, c - s * 0.1));
        } else {
            // Qt counts angles in sixteenths of a degree from three o'clock, so this arc runs from
            // -50 to +50 degrees and bulges away from the speaker.
            p.drawArc(QRectF(c - s * 0.05, c - s * 0.15, s * 0.3, s * 0.3), -50 * 16, 100 * 16);
        }
        break;
    }
    }
}

} // namespace

namespace {

QPixmap paint(Face face, State state, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // A pressed button shifts disc and mark together by one pixel down and right.
    const double offset = state == State::Press ? 1.0 : 0.0;
    p.translate(offset, offset);

    QColor rim(70, 80, 95), light(235, 240, 245), dark(150, 160, 175), mark(40, 50, 60);
    if (state == State::Over) {
        light = QColor(225, 240, 255);
        dark = QColor(90, 150, 220);
        mark = QColor(10, 60, 130);
    } else if (state == State::Press) {
        light = QColor(150, 170, 195);
        dark = QColor(60, 90, 130);
        mark = QColor(250, 250, 250);
    }
    // The bright spot sits up and left of the centre, which makes the disc look lit from there.
    QRadialGradient face_(QPointF(s * 0.35, s * 0.3), s * 0.7);
    face_.setColorAt(0, light);
    face_.setColorAt(1, dark);
    p.setPen(QPen(rim, std::max(1.0, s / 24)));
    p.setBrush(face_);
    // The margin leaves room for the rim and the pressed shift: at size 36 the disc ends at 34,
    // moves to 35 when pressed, and half of the 1.5 wide pen reaches 35.75.
    p.drawEllipse(QRectF(1, 1, s - 3, s - 3));

    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    symbol(p, face, s);
    return pixmap;
}

} // namespace

QPixmap draw(Face face, State state, int size)
{
    // Drawn once per face, state and size: later windows share them.
    static QHash<quint64, QPixmap> drawn;
    // Size takes the low 32 bits, state starts at bit 32 and face at bit 40, so the parts do not
    // overlap. Play, Over, 36 gives 4294967296 + 36.
    const quint64 key = (quint64(face) << 40) | (quint64(state) << 32) | quint32(size);
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd())
        it = drawn.insert(key, paint(face, state, size));
    return *it;
}

} // namespace TransportImages
