/*
 * Draws a one-axis slider into an image kept between repaints and turns pointer drags into
 * whole-number values. The value and the thumb position are tied both ways: placeThumbAt goes from
 * value to pixels, PositionToValue from pixels to value, and both depend on the range and on the
 * thumb picture's size. A drag runs from the mouse handlers through moveHandling and
 * PositionToValue to setValue, which repaints and emits the signals. Changes that affect geometry
 * go through resizeHandling, which fixes the size first, then the thumb, then the rail, and paints
 * last. Paint events only copy the finished image.
 */
#include "controls/uc_slider/uc_slider.h"

#include "controls/common/draw_edge.h"
#include "platform/controls/vb_input.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/property_bag.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Tests whether v can be converted to a 32-bit integer, both limits included. The finite test
// turns away NaN and infinity, so callers test before they cast, as an out-of-range cast is
// undefined.
bool fitsLong(double v)
{
    return std::isfinite(v) && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// A null image becomes an invalid QVariant, which equals the QVariant() default that
// WriteProperties passes along with it.
QVariant imageVariant(const QImage &img)
{
    return img.isNull() ? QVariant() : QVariant(img);
}

// A value that is missing, of another type or a null image gives the fallback, so an absent
// SliderIcon reads back as the default thumb.
QImage imageFrom(const QVariant &v, const QImage &fallback)
{
    return v.canConvert<QImage>() && !v.value<QImage>().isNull() ? v.value<QImage>() : fallback;
}

// A square knob: two rings of edge colours round a face.
QImage bevelledKnob(int n, const QColor &face, const QColor &outerTopLeft, const QColor &outerBottomRight,
                    const QColor &innerTopLeft, const QColor &innerBottomRight)
{
    QImage img(n, n, QImage::Format_RGB32);
    img.fill(face);
    QPainter p(&img);
    // The order of the fills decides the shared corners: in both rings the top and left edges come
    // last and so own the top-right and bottom-left pixels.
    p.fillRect(1, n - 2, n - 2, 1, innerBottomRight);
    p.fillRect(n - 2, 1, 1, n - 2, innerBottomRight);
    p.fillRect(1, 1, n - 2, 1, innerTopLeft);
    p.fillRect(1, 1, 1, n - 2, innerTopLeft);
    p.fillRect(0, n - 1, n, 1, outerBottomRight);
    p.fillRect(n - 1, 0, 1, n, outerBottomRight);
    p.fillRect(0, 0, n, 1, outerTopLeft);
    p.fillRect(0, 0, 1, n, outerTopLeft);
    return img;
}

} // namespace

ucSlider::ucSlider(QWidget *parent)
    : QWidget(parent)
    , m_sliderIcon(DefaultThumb())
{
    // Qt will not erase the background before a paint event, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    applySizePolicy();
    ResetThumb();
}

// Also stands for "no icon of its own": WriteProperties compares against this picture and
// ReadProperties falls back to it.
QImage ucSlider::DefaultThumb()
{
    return bevelledKnob(16, QColor(192, 192, 192), Qt::black, Qt::black, Qt::white, QColor(128, 128, 128));
}

QImage ucSlider::ProgressThumb()
{
    // A flat blue bar with a lighter top edge and a dark outline.
    QImage img(14, 9, QImage::Format_RGB32);
    img.fill(QColor(49, 106, 197));
    QPainter p(&img);
    p.fillRect(1, 1, 12, 2, QColor(120, 165, 230));
    p.setPen(QColor(0, 45, 110));
    // A one-pixel pen outlines a rectangle one pixel larger than the size given, so 13 by 8
    // reaches the last column and row of the 14 by 9 image.
    p.drawRect(0, 0, 13, 8);
    return img;
}

QImage ucSlider::PositionThumb()
{
    const QColor face(212, 208, 200);
    // The face colour doubles as the inner top-left colour, so the inner ring shows only at the
    // bottom and right.
    return bevelledKnob(10, face, Qt::white, QColor(64, 64, 64), face, QColor(128, 128, 128));
}

void ucSlider::setBackColor(OleColor c)
{
    m_backColor = c;
    // The colour is baked into the kept image, so a plain update() would show the old one.
    PaintSlider();
}

// Returns false and leaves the pointer as it was when kind does not fit 16 bits.
bool ucSlider::setMousePointer(int kind)
{
    if (kind < std::numeric_limits<qint16>::min() || kind > std::numeric_limits<qint16>::max())
        return false;  // the surface holds a 16-bit pointer kind
    m_mousePointer = kind;
    applyCursor();
    return true;
}

void ucSlider::setMouseIcon(const QImage &icon)
{
    m_mouseIcon = icon;
    applyCursor();
}

void ucSlider::applyCursor()
{
    static const Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor, Qt::ArrowCursor, Qt::CrossCursor, Qt::IBeamCursor, Qt::ArrowCursor,
        Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
        Qt::SizeHorCursor, Qt::UpArrowCursor, Qt::WaitCursor, Qt::ForbiddenCursor,
        Qt::BusyCursor, Qt::WhatsThisCursor, Qt::SizeAllCursor};
    // 99 selects the custom icon and 1 to 15 index the table. 0, numbers outside the table, and 99
    // without an icon drop the widget's own cursor, so Qt shows the parent's.
    if (m_mousePointer == 99 && !m_mouseIcon.isNull())
        setCursor(QCursor(QPixmap::fromImage(m_mouseIcon)));
    else if (m_mousePointer > 0 && m_mousePointer < static_cast<int>(std::size(kShapes)))
        setCursor(kShapes[m_mousePointer]);
    else
        unsetCursor();
}

// The distance the thumb's leading edge can travel, not the widget's length: a width of 116 with a
// 16-pixel thumb gives 100.
float ucSlider::trackLength() const
{
    if (horizontal())
        return static_cast<float>(width() - m_sliderIcon.width());
    return static_cast<float>(height() - m_sliderIcon.height());
}

// Places the thumb for value v along the chosen axes; false when the range is 0.
bool ucSlider::placeThumbAt(int v, bool alongX, bool alongY)
{
    if (m_valueRange == 0)
        return false;
    // Widened to 64 bits before subtracting, since the distance between two ints can overflow an
    // int. An offset beyond 32 bits leaves the thumb where it is.
    const qint64 offset = static_cast<qint64>(v) - m_min;
    if (!fitsLong(static_cast<double>(offset)))
        return false;
    if (alongX) {
        const double l = static_cast<double>(static_cast<float>(width() - m_sliderIcon.width()));
        // With a travel of 100, Min 0 and Max 10, value 3 lands at 100 * 3 / 10 = 30.
        m_thumbLeft = static_cast<float>(l * static_cast<double>(offset) / static_cast<double>(m_valueRange));
    }
    if (alongY) {
        const double l = static_cast<double>(static_cast<float>(height() - m_sliderIcon.height()));
        // The vertical axis is flipped so that Min sits at the bottom: the same value 3 gives a
        // top of 100 - 30 = 70.
        m_thumbTop = static_cast<float>(l - l * static_cast<double>(offset) / static_cast<double>(m_valueRange));
    }
    return true;
}

void ucSlider::placeThumb(int v)
{
    placeThumbAt(v, horizontal(), vertical());
}

// Stores the value, then moves the thumb, repaints and emits signals only if it differs from the
// last one announced. When Min equals Max, one call can emit both arrivedLast and arrivedFirst.
void ucSlider::setValue(int v)
{
    m_value = v;
    if (v == m_lastValue)
        return;
    // During a drag PositionToValue has already placed the thumb. A value set by a handler in
    // mid-drag therefore does not pull the thumb away from the pointer.
    if (!m_dragging)
        placeThumb(v);
    PaintSlider();
    // Updated before the signals, so a change() handler that sets the same value again returns at
    // once instead of recursing.
    m_lastValue = m_value;
    emit change();
    // The handlers may have set Value again: test what is held now.
    if (m_value == m_max)
        emit arrivedLast();
    if (m_value == m_min)
        emit arrivedFirst();
}

void ucSlider::setMax(int v)
{
    m_max = v;
    // Widening v first keeps the range exact: Max 2147483647 with Min -1 gives 2147483648, which
    // an int cannot hold.
    m_valueRange = static_cast<qint64>(v) - m_min;
}

// Moving Min also moves Value to it, with the signals of setValue. The offset from the new Min is
// then 0, so the old range used as divisor does not affect where the thumb lands.
void ucSlider::setMin(int v)
{
    m_min = v;
    // The placement inside still divides by the old range.
    setValue(v);
    m_valueRange = static_cast<qint64>(m_max) - m_min;
}

void ucSlider::applySizePolicy()
{
    // Across its axis the slider is as thick as its thumb.
    if (horizontal())
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else if (vertical())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Layouts cache the size hint, which depends on the orientation and the thumb, so they must be
    // told to ask again.
    updateGeometry();
}

QSize ucSlider::sizeHint() const
{
    const QSize thumb = m_sliderIcon.size();
    if (horizontal())
        return QSize(std::max(100, thumb.width()), thumb.height());
    if (vertical())
        return QSize(thumb.width(), std::max(100, thumb.height()));
    return QWidget::sizeHint();
}

void ucSlider::setOrientation(int o)
{
    m_orientation = o;
    applySizePolicy();
    // Puts both coordinates at the start of the new axis. With a range of 0 placeThumb does
    // nothing, so no position along the old axis may be left over.
    ResetThumb();
    resizeHandling();
}

void ucSlider::setRailStyle(int s)
{
    m_railStyle = s;
    // The style affects the size as well as the look: with 99 and a picture set, the control takes
    // its size from the picture.
    resizeHandling();
}

void ucSlider::setSliderIcon(const QImage &picture)
{
    m_sliderIcon = picture;
    updateGeometry();
    resizeHandling();
}

void ucSlider::setRailPicture(const QImage &picture)
{
    m_railPicture = picture;
    resizeHandling();
}

// Moves the thumb to the Min end, which is the left when horizontal and the bottom when vertical.
// It neither paints nor touches the value.
void ucSlider::ResetThumb()
{
    if (horizontal()) {
        m_thumbLeft = 0;
        m_thumbTop = 0;
    } else if (vertical()) {
        m_thumbLeft = 0;
        m_thumbTop = static_cast<float>(height() - m_sliderIcon.height());
    }
}

// The inverse of placeThumbAt, with a side effect: it also moves the thumb to the exact spot of
// the rounded value. With a travel of 100 and a range of 0 to 10, a thumb at 34 gives 3.4, returns
// 3 and snaps to 30.
int ucSlider::PositionToValue()
{
    if (!horizontal() && !vertical())
        return 0;
    const float l = trackLength();
    int v = 0;
    if (l != 0) {
        // Vertical positions are measured up from the bottom, matching the flip in placeThumbAt.
        const double pos = horizontal() ? static_cast<double>(m_thumbLeft) : static_cast<double>(l - m_thumbTop);
        const double raw = pos / static_cast<double>(l) * static_cast<double>(m_valueRange) + m_min;
        if (fitsLong(raw) && fitsLong(static_cast<double>(roundHalfEven(raw))))
            v = static_cast<int>(roundHalfEven(raw));
    }
    placeThumb(v);  // snap to the value's own position
    return v;
}

void ucSlider::PaintSlider()
{
    // A QImage with a zero side is null and cannot be painted on, hence the minimum of one pixel
    // each way.
    if (m_surface.size() != size())
        m_surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&m_surface);
    p.fillRect(m_surface.rect(), oleColorToQColor(m_backColor));
    if (m_railStyle == 99) {
        if (!m_railPicture.isNull()) {
            // The picture starts 2 pixels in, half of the 4 that resizeHandling adds to its
            // length, and is centred across the axis.
            if (horizontal())
                p.drawImage(2, static_cast<int>(roundHalfEven(height() - m_railPicture.height())) / 2, m_railPicture);
            else
                p.drawImage(static_cast<int>(roundHalfEven(width() - m_railPicture.width())) / 2, 2, m_railPicture);
        }
    } else if (m_railStyle >= 0 && m_railStyle <= 4) {
        // Styles 0 to 4 index this table; any other style except 99 draws no rail.
        static const int kEdges[] = {Bdr::EdgeSunken, Bdr::EdgeRaised, Bdr::SunkenOuter, Bdr::RaisedInner, 0};
        drawEdge(p, m_railRect.left, m_railRect.top, m_railRect.right, m_railRect.bottom, kEdges[m_railStyle]);
    }
    // The thumb position keeps its fraction and is rounded only here, for drawing.
    if (!m_sliderIcon.isNull())
        p.drawImage(QPoint(static_cast<int>(roundHalfEven(m_thumbLeft)), static_cast<int>(roundHalfEven(m_thumbTop))), m_sliderIcon);
    p.end();
    update();
}

// Settles size, thumb and rail in that order, because the thumb's travel and the rail's far end
// both depend on the final width or height.
void ucSlider::resizeHandling()
{
    const bool railPicture = m_railStyle == 99 && !m_railPicture.isNull();
    const int tw = m_sliderIcon.width(), th = m_sliderIcon.height();
    int w = width(), h = height();
    if (railPicture && horizontal()) {
        w = m_railPicture.width() + 4;
        h = std::max(th, m_railPicture.height());
    } else if (railPicture && vertical()) {
        w = std::max(tw, m_railPicture.width());
        h = m_railPicture.height() + 4;
    } else if (horizontal()) {
        if (w == 0)
            w = tw;
        h = th;
    } else if (vertical()) {
        if (h == 0)
            h = th;
        w = tw;
    }
    // The test ends the recursion: once the widget has the computed size, the nested call does not
    // resize again.
    if (QSize(w, h) != size())
        resize(w, h);  // runs this handling again with the same outcome

    // Sets only the coordinate across the axis, centring the thumb on a thicker rail picture;
    // placeThumb then sets the one along it.
    if (horizontal())
        m_thumbTop = (railPicture && th < m_railPicture.height()) ? static_cast<float>((m_railPicture.height() - th) / 2) : 0.0f;
    else if (vertical())
        m_thumbLeft = (railPicture && tw < m_railPicture.width()) ? static_cast<float>((m_railPicture.width() - tw) / 2) : 0.0f;

    // Placed from the value, not from the old pixels, so the thumb keeps its share of the track
    // when the size changes.
    placeThumb(m_value);

    if (horizontal()) {
        m_railRect.top = (th - 4) / 2;
        m_railRect.bottom = m_railRect.top + 4;
        m_railRect.left = tw / 2 - 2;
        // The rail runs 2 pixels past the thumb's centre at either end. With a 16-pixel thumb and
        // a width of 116 it goes from 6 to 110, while the centre travels from 8 to 108.
        m_railRect.right = width() + m_railRect.left - tw + 4;
    } else if (vertical()) {
        m_railRect.left = (tw - 4) / 2;
        m_railRect.right = m_railRect.left + 4;
        m_railRect.top = th / 2 - 2;
        m_railRect.bottom = height() + m_railRect.top - th + 4;
    }
    PaintSlider();
}

// Fills most fields directly rather than through their setters, so loading emits no change signals
// and no step works with a half-loaded range. Thumb icon, Min and Max must be in place before the
// thumb is positioned.
void ucSlider::ReadProperties(const PropertyBag &bag)
{
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), SysColor::ButtonFace).toUInt();
    setMousePointer(bag.ReadProperty(QStringLiteral("MousePointer"), 0).toInt());
    setMouseIcon(imageFrom(bag.ReadProperty(QStringLiteral("MouseIcon"), QVariant()), QImage()));
    m_enabled = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
    m_orientation = bag.ReadProperty(QStringLiteral("Orientation"), 1).toInt();
    m_railStyle = bag.ReadProperty(QStringLiteral("RailStyle"), 0).toInt();
    m_showValueTip = bag.ReadProperty(QStringLiteral("ShowValueTip"), true).toBool();
    m_min = bag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    m_max = bag.ReadProperty(QStringLiteral("Max"), 10).toInt();
    m_value = bag.ReadProperty(QStringLiteral("Value"), 0).toInt();
    m_sliderIcon = imageFrom(bag.ReadProperty(QStringLiteral("SliderIcon"), QVariant()), DefaultThumb());
    m_railPicture = imageFrom(bag.ReadProperty(QStringLiteral("RailPicture"), QVariant()), QImage());
    applySizePolicy();
    m_valueRange = static_cast<qint64>(m_max) - m_min;
    // Marks the loaded value as already announced, so setting the same value later emits nothing.
    m_lastValue = m_value;
    // Both axes, whatever the orientation; the resize handling settles the other one.
    placeThumbAt(m_value, true, true);
    resizeHandling();
}

// The defaults here must stay equal to those in ReadProperties, or a property left at its default
// could read back as something else.
void ucSlider::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, SysColor::ButtonFace);
    bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, true);
    bag.WriteProperty(QStringLiteral("MouseIcon"), imageVariant(m_mouseIcon), QVariant());
    bag.WriteProperty(QStringLiteral("MousePointer"), m_mousePointer, 0);
    // QImage compares contents, so an icon with the same pixels as the default also counts as the
    // default and is stored as empty.
    const bool defaultThumb = m_sliderIcon == DefaultThumb();
    bag.WriteProperty(QStringLiteral("SliderIcon"), defaultThumb ? QVariant() : imageVariant(m_sliderIcon), QVariant());
    bag.WriteProperty(QStringLiteral("Orientation"), m_orientation, 1);
    bag.WriteProperty(QStringLiteral("RailPicture"), imageVariant(m_railPicture), QVariant());
    bag.WriteProperty(QStringLiteral("RailStyle"), m_railStyle, 0);
    bag.WriteProperty(QStringLiteral("ShowValueTip"), m_showValueTip, true);
    bag.WriteProperty(QStringLiteral("Min"), m_min, 0);
    bag.WriteProperty(QStringLiteral("Max"), m_max, 10);
    bag.WriteProperty(QStringLiteral("Value"), m_value, 0);
}

void ucSlider::paintEvent(QPaintEvent *)
{
    // The surface keeps what was drawn; a repaint only shows it again.
    QPainter p(this);
    // Before the first PaintSlider there is no image, yet the area must still be covered because
    // Qt does not erase it.
    if (m_surface.isNull())
        p.fillRect(rect(), oleColorToQColor(m_backColor));
    else
        p.drawImage(0, 0, m_surface);
}

void ucSlider::resizeEvent(QResizeEvent *)
{
    resizeHandling();
}

void ucSlider::showEvent(QShowEvent *)
{
    PaintSlider();
}

void ucSlider::moveHandling(float x, float y)
{
    const float l = trackLength();
    if (horizontal()) {
        // Subtracting the grab point gives the thumb's left edge, which is held within 0 and the
        // travel. A pointer at 39 that grabbed the thumb 5 pixels in puts the edge at 34.
        const float p = x - m_grabX;
        m_thumbLeft = p < 0 ? 0.0f : (p > l ? l : p);
    } else if (vertical()) {
        const float p = y - m_grabY;
        m_thumbTop = p < 0 ? 0.0f : (p > l ? l : p);
    }
    setValue(PositionToValue());
}

void ucSlider::mousePressEvent(QMouseEvent *event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    const float x = static_cast<float>(event->position().x());
    const float y = static_cast<float>(event->position().y());
    // Set before moveHandling, so that setValue already treats a press on the track as part of a
    // drag.
    m_dragging = true;
    const float tw = static_cast<float>(m_sliderIcon.width()), th = static_cast<float>(m_sliderIcon.height());
    if (x >= m_thumbLeft && x < m_thumbLeft + tw && y >= m_thumbTop && y < m_thumbTop + th) {
        // Remembers where inside the thumb it was gripped, so it does not jump on the first move.
        m_grabX = x - m_thumbLeft;
        m_grabY = y - m_thumbTop;
    } else {
        // A press beside the thumb centres it under the pointer at once: with a 16-pixel thumb, x
        // = 58 puts its left edge at 50. Any change signals from this come before mouseDown.
        m_grabX = static_cast<float>(m_sliderIcon.width() / 2);
        m_grabY = static_cast<float>(m_sliderIcon.height() / 2);
        moveHandling(x, y);
    }
    emit mouseDown(VbInput::shift(event->modifiers()));
}

void ucSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Enabled needs no test here, since only an accepted press sets the flag.
    if (!m_dragging)
        return;
    moveHandling(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void ucSlider::mouseReleaseEvent(QMouseEvent *event)
{
    const float x = static_cast<float>(event->position().x());
    const float y = static_cast<float>(event->position().y());
    // Qt keeps sending events to the pressed widget while the button is held, so a release may lie
    // outside; that one is no click. click() comes before mouseUp().
    if (event->button() == Qt::LeftButton && x >= 0 && x < width() && y >= 0 && y < height() && m_enabled)
        emit click();
    if (m_dragging)
        emit mouseUp(VbInput::shift(event->modifiers()));
    // Cleared last, so handlers of click() and mouseUp() still run as part of the drag and a value
    // they set does not move the thumb.
    m_dragging = false;
}
