/*
 * Keeps a slider's stored value and its thumb position in step, working in twips and turning to
 * pixels when the thumb is placed or the control painted. Property changes run from value to
 * position through PositionThumb; presses on the groove and drags of the thumb run from position
 * to value through moveThumbTo. The thumb is a child widget, so its mouse events reach the slider
 * through an event filter. layoutControl rebuilds the groove and the thumb rectangle after a
 * resize or a change of orientation.
 */
#include "controls/ctl_eb_slider/ctl_eb_slider.h"

#include "controls/common/draw_edge.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/property_bag.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

int px(double twips)
{
    return static_cast<int>(roundHalfEven(twips / kTwipsPerPixel));
}

// The thumb: its colour and a raised inner edge.
class EBThumb : public QWidget {
public:
    // Keeps a pointer to the owner's colour instead of a copy, so a new colour needs just a
    // repaint. The pointed-to value must stay alive as long as the thumb can paint.
    EBThumb(QWidget *parent, const OleColor *color)
        : QWidget(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), oleColorToQColor(*m_color));
        drawEdge(p, 0, 0, width(), height(), Bdr::RaisedInner);
    }

private:
    const OleColor *m_color;
};

} // namespace

ctlEBSlider::ctlEBSlider(QWidget *parent)
    : QWidget(parent)
{
    // Comes before the setters below, which use m_picSlider without a null check.
    m_picSlider = new EBThumb(this, &m_sliderColor);
    m_picSlider->installEventFilter(this);
    m_thumb = QRectF(120, 0, 375, 375);
    resize(4440 / kTwipsPerPixel, 360 / kTwipsPerPixel);
    setOrientation(0);
    setBorderStyle(0);
    PositionThumb();
}

double ctlEBSlider::axisLength() const
{
    return (horizontal() ? width() : height()) * static_cast<double>(kTwipsPerPixel);
}

void ctlEBSlider::applyThumbGeometry()
{
    // m_thumb stays exact in twips and the pixels are derived from it, so rounding here does not
    // build up over repeated moves.
    m_picSlider->setGeometry(px(m_thumb.left()), px(m_thumb.top()), px(m_thumb.width()), px(m_thumb.height()));
    m_picSlider->update();
}

void ctlEBSlider::PositionThumb()
{
    // Equal bounds would divide by zero below; the thumb stays where it is.
    if (m_max == m_min)
        return;
    // The range is taken in 64 bits because Max - Min can exceed an int. At 4440 twips with a 315
    // thumb over 0..100 a step is 41.25 twips, so value 50 puts the thumb at 2062.5.
    const float step = static_cast<float>(axisLength() - m_sliderWidth) / static_cast<float>(static_cast<qint64>(m_max) - m_min);
    const double pos = static_cast<double>(step) * (static_cast<qint64>(m_value) - m_min);
    if (horizontal())
        m_thumb.moveLeft(pos);
    else
        m_thumb.moveTop(pos);
    applyThumbGeometry();
}

void ctlEBSlider::setMin(int v)
{
    // Min may equal Max here, while setMax refuses equality. A Value pulled along is announced
    // through propertyChanged alone, without changed().
    if (v > m_max)
        return;
    m_min = v;
    if (m_value < m_min) {
        m_value = m_min;
        emit propertyChanged(QStringLiteral("Value"));
    }
    PositionThumb();
    emit propertyChanged(QStringLiteral("Min"));
}

void ctlEBSlider::setMax(int v)
{
    if (v <= m_min)
        return;
    m_max = v;
    if (m_value > m_max) {
        m_value = m_max;
        emit propertyChanged(QStringLiteral("Value"));
    }
    PositionThumb();
    emit propertyChanged(QStringLiteral("Max"));
}

int ctlEBSlider::Value() const
{
    // Mirrored on reading: over 0..100 a stored 30 at the upper part of a vertical slider reads as
    // 70. The sum is made in 64 bits so that large bounds do not overflow. WriteProperties saves
    // the stored number, not this one.
    return horizontal() ? m_value : static_cast<int>(static_cast<qint64>(m_max) + m_min - m_value);
}

void ctlEBSlider::setValue(int v)
{
    if (v < m_min)
        v = m_min;
    if (v > m_max)
        v = m_max;
    m_value = v;
    PositionThumb();
    emit propertyChanged(QStringLiteral("Value"));
    emit changed();
}

void ctlEBSlider::setSliderWidth(int twips)
{
    const double w = width() * static_cast<double>(kTwipsPerPixel);
    const double h = height() * static_cast<double>(kTwipsPerPixel);
    // The thumb must be strictly shorter than the control along its axis, which keeps the travel
    // above zero.
    if (!((m_orientation == 1 && h > twips) || (m_orientation == 0 && w > twips)))
        return;
    m_sliderWidth = twips;
    if (m_orientation == 1)
        m_thumb.setSize(QSizeF(w, twips));
    else
        m_thumb.setSize(QSizeF(twips, h));
    // Placed here as well because PositionThumb returns early when the bounds are equal, and the
    // new size would not show.
    applyThumbGeometry();
    PositionThumb();
    emit propertyChanged(QStringLiteral("SliderWidth"));
}

void ctlEBSlider::setSliderColor(OleColor c)
{
    m_sliderColor = c;
    m_picSlider->update();
    emit propertyChanged(QStringLiteral("SliderColor"));
}

void ctlEBSlider::setOrientation(int o)
{
    // Set before setSliderWidth, which chooses the axis from it. If that call refuses the width,
    // layoutControl still turns the thumb rectangle.
    m_orientation = o;
    setSliderWidth(m_sliderWidth);
    m_picSlider->update();
    layoutControl();
}

void ctlEBSlider::setBorderStyle(int flags)
{
    m_borderStyle = flags;
    update();
}

void ctlEBSlider::layoutControl()
{
    // One pixel less than the widget: 4440 x 360 twips give 4425 x 345, so a horizontal groove
    // runs from 15 to 4410 at y 172.5.
    const double w = static_cast<double>(roundHalfEven(width() * static_cast<double>(kTwipsPerPixel) - kTwipsPerPixel));
    const double h = static_cast<double>(roundHalfEven(height() * static_cast<double>(kTwipsPerPixel) - kTwipsPerPixel));
    if (horizontal()) {
        m_groove = QLineF(15, h / 2, w - 15, h / 2);
        // Keeps the position along the groove and resets the one across it.
        m_thumb = QRectF(m_thumb.left(), 0, m_sliderWidth, h);
    } else {
        m_groove = QLineF(w / 2, 15, w / 2, h - 15);
        m_thumb = QRectF(0, m_thumb.top(), w, m_sliderWidth);
    }
    applyThumbGeometry();
    update();
    // The step depends on the axis length, so the value is mapped to a position again after the
    // rebuild.
    PositionThumb();
}

void ctlEBSlider::resizeEvent(QResizeEvent *)
{
    layoutControl();
}

void ctlEBSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), oleColorToQColor(SysColor::ButtonFace));
    // Two groove lines lie on the same place; the front one, in the highlight colour, shows.
    const QPoint a(px(m_groove.x1()), px(m_groove.y1())), b(px(m_groove.x2()), px(m_groove.y2()));
    const QColor highlight = oleColorToQColor(SysColor::ButtonHighlight);
    // The line is drawn as a one-pixel-thick rectangle; a groove with no length left in a tiny
    // control draws nothing.
    if (a.y() == b.y() && b.x() > a.x())
        p.fillRect(a.x(), a.y(), b.x() - a.x(), 1, highlight);
    else if (a.x() == b.x() && b.y() > a.y())
        p.fillRect(a.x(), a.y(), 1, b.y() - a.y(), highlight);
    if (m_borderStyle != 0)
        drawEdge(p, 0, 0, width(), height(), m_borderStyle);
}

void ctlEBSlider::moveThumbTo(double along, double thumbLength)
{
    const double travel = axisLength() - m_sliderWidth;
    double p = static_cast<double>(roundHalfEven(along - m_sliderWidth / 2.0));
    // The integer division drops to a whole pixel of 15 twips.
    p = static_cast<double>((static_cast<qint64>(p) / 15) * 15);
    if (p < 0)
        p = 0;
    else if (p > travel)
        p = static_cast<double>(roundHalfEven(travel));
    if (horizontal())
        m_thumb.moveLeft(p);
    else
        m_thumb.moveTop(p);
    // The thumb stays at the pixel reached; PositionThumb is not called, as it would make the
    // thumb jump from step to step during a drag.
    applyThumbGeometry();
    // Equal bounds leave no steps to count: the value stays at Min.
    if (m_max != m_min) {
        const float step = static_cast<float>(axisLength() - thumbLength) / static_cast<float>(static_cast<qint64>(m_max) - m_min);
        m_value = static_cast<int>(roundHalfEven(p / static_cast<double>(step) + m_min));
    } else {
        m_value = m_min;
    }
    // Raised even when the new position rounds to the same value.
    emit changed();
}

void ctlEBSlider::pressAtTwips(double x, double y)
{
    moveThumbTo(horizontal() ? x : y, horizontal() ? m_thumb.width() : m_sliderWidth);
}

void ctlEBSlider::mousePressEvent(QMouseEvent *event)
{
    pressAtTwips(event->position().x() * kTwipsPerPixel, event->position().y() * kTwipsPerPixel);
}

bool ctlEBSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picSlider && event->type() == QEvent::MouseMove) {
        auto *me = static_cast<QMouseEvent *>(event);
        // An exact comparison: holding a second button as well suspends the drag.
        if (me->buttons() == Qt::LeftButton) {
            // The event's position is relative to the thumb, so the thumb's own offset is added to
            // get a point on the slider.
            const double inside = (horizontal() ? me->position().x() : me->position().y()) * kTwipsPerPixel;
            const double along = (horizontal() ? m_thumb.left() : m_thumb.top()) + inside;
            moveThumbTo(along, horizontal() ? m_thumb.width() : m_sliderWidth);
        }
        return true;
    }
    // Presses belong to the groove: one on the thumb must not reach the control behind it and
    // jump the thumb; on the thumb only a drag moves it.
    if (watched == m_picSlider
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::MouseButtonRelease))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ctlEBSlider::ReadProperties(const PropertyBag &bag)
{
    // Assigned directly because the setters check against the current bounds: a saved Min of 200
    // would be refused while Max is still 100.
    m_min = bag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    m_max = bag.ReadProperty(QStringLiteral("Max"), 100).toInt();
    m_value = bag.ReadProperty(QStringLiteral("Value"), 50).toInt();
    m_sliderWidth = bag.ReadProperty(QStringLiteral("SliderWidth"), 315).toInt();
    m_sliderColor = bag.ReadProperty(QStringLiteral("SliderColor"), SysColor::ButtonFace).toUInt();
    setBorderStyle(bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt());
    // Follows the fields above because it lays the control out with the loaded width and bounds.
    setOrientation(bag.ReadProperty(QStringLiteral("Orientation"), 0).toInt());
    PositionThumb();
}

void ctlEBSlider::WriteProperties(PropertyBag &bag) const
{
    // The defaults here repeat those in ReadProperties; change both together.
    bag.WriteProperty(QStringLiteral("Min"), m_min, 0);
    bag.WriteProperty(QStringLiteral("Max"), m_max, 100);
    bag.WriteProperty(QStringLiteral("Value"), m_value, 50);
    bag.WriteProperty(QStringLiteral("SliderWidth"), m_sliderWidth, 315);
    bag.WriteProperty(QStringLiteral("SliderColor"), m_sliderColor, SysColor::ButtonFace);
    bag.WriteProperty(QStringLiteral("BorderStyle"), m_borderStyle, 0);
    bag.WriteProperty(QStringLiteral("Orientation"), m_orientation, 0);
}
