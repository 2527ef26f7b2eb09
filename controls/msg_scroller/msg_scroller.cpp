/*
 * Shows messages joined into one line that can repeat and scroll to the left. Changes to the
 * messages, separator or mode go to UpdateLayout, which measures the line and either runs the
 * timer or paints a still picture. Each tick advances m_scrollOffset, and PaintMessages draws from
 * that offset into m_surface, which paintEvent copies to the screen. The same drawing pass records
 * the hot spots that HitTest searches. A drag stops the timer and sets the offset itself, and
 * outside user mode a sample text takes the place of the messages.
 */
#include "controls/msg_scroller/msg_scroller.h"

#include "platform/controls/vb_input.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/property_bag.h"
#include "platform/runtime/text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
const QString kDesignText = QStringLiteral("Message Scroller");
}

MsgScroller::MsgScroller(QWidget *parent)
    : QFrame(parent)
{
    // Needed to get moves with no button held, so hotSpotMove also reports plain hovering.
    setMouseTracking(true);
    m_timer.setInterval(120);
    connect(&m_timer, &QTimer::timeout, this, &MsgScroller::tick);
    setBorderStyle(1);
    UpdateLayout();
}

void MsgScroller::runTimer(bool on)
{
    // Remembers what was asked for even when the interval is 0 and the timer stays stopped, so
    // setScrollInterval can start it later.
    m_timerOn = on;
    // A timer of interval 0 never ticks; a zero QTimer would tick on every pass of the loop.
    if (on && m_timer.interval() > 0)
        m_timer.start();
    else
        m_timer.stop();
}

void MsgScroller::setScrollInterval(int ms)
{
    // A negative interval counts as 0 and halts the ticking.
    m_timer.setInterval(std::max(0, ms));
    runTimer(m_timerOn);
}

void MsgScroller::setBorderStyle(int style)
{
    m_borderStyle = style;
    if (style == 1) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    designRepaint();
}

void MsgScroller::setForeColor(OleColor c)
{
    m_foreColor = c;
    designRepaint();
}

void MsgScroller::setScrollSpeed(int pixels)
{
    // Zero and negative speeds are ignored and the old one stays.
    if (pixels > 0)
        m_scrollSpeed = pixels;
}

void MsgScroller::setSeperator(const QString &s)
{
    m_seperator = s;
    UpdateLayout();
    designRepaint();
}

void MsgScroller::setAutoScroll(bool on)
{
    m_autoScroll = on;
    UpdateLayout();
}

void MsgScroller::setScroll(bool on)
{
    m_scroll = on;
    if (!m_userMode && !on)
        runTimer(false);
    UpdateLayout();
}

void MsgScroller::setAmbientUserMode(bool userMode)
{
    m_userMode = userMode;
    UpdateLayout();
    designRepaint();
}

void MsgScroller::setTextMeasurer(TextMeasurer measurer)
{
    m_measurer = std::move(measurer);
    UpdateLayout();
}

void MsgScroller::designRepaint()
{
    // Outside user mode a change shows at once. In user mode this does nothing, and the new look
    // comes with the next PaintMessages.
    if (!m_userMode)
        PaintMessages();
}

int MsgScroller::measureWidth(const QString &text) const
{
    // A supplied function replaces the font's own measurement; width and height can be supplied
    // separately.
    if (m_measurer.width)
        return m_measurer.width(text);
    return static_cast<int>(roundHalfEven(QFontMetricsF(font()).horizontalAdvance(text)));
}

int MsgScroller::measureHeight() const
{
    if (m_measurer.height)
        return m_measurer.height();
    return static_cast<int>(roundHalfEven(QFontMetricsF(font()).height()));
}

const cMessageData *MsgScroller::Item(int position) const
{
    // Positions count from 1, the vector from 0; a position outside the list gives null.
    if (position < 1 || position > ListCount())
        return nullptr;
    return &m_items[static_cast<size_t>(position - 1)].data;
}

// ---- the message collection ----

bool MsgScroller::IsValidIndex(const QVariant &index) const
{
    // Signed whole numbers and strings are accepted; unsigned, floating-point and empty variants
    // are not.
    switch (index.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// Turns a caller's index into a vector index from 0, or -1 when nothing matches. The public calls
// that take a QVariant index rely on it, so they share the same rules.
int MsgScroller::positionOf(const QVariant &index) const
{
    if (!IsValidIndex(index))
        return -1;
    // A string is a key, never a number: "3" looks for the key 3, not the third message. Messages
    // without a key are skipped, so an empty key matches none of them.
    if (index.typeId() == QMetaType::QString) {
        const QString key = index.toString();
        for (size_t i = 0; i < m_items.size(); ++i)
            if (!m_items[i].key.isEmpty() && m_items[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Checked in 64 bits before the narrowing cast, so a huge number cannot wrap into a valid
    // position.
    const qlonglong pos = index.toLongLong();
    if (pos < 1 || pos > ListCount())
        return -1;
    return static_cast<int>(pos - 1);
}

void MsgScroller::AddItem(const QString &text, const QString &key, int index)
{
    // Blank text, a key already in use and an index past the end are ignored without notice.
    if (Text::Trim(text).isEmpty())
        return;
    const bool keyed = !Text::Trim(key).isEmpty();
    if (keyed && FindKey(key))
        return;
    if (index > ListCount())
        return;
    Entry entry;
    entry.data.Text = text;
    if (keyed)
        entry.key = key;
    // Inserts before the message now at that position: with three messages, index 3 puts the new
    // one before the last. Zero or a negative index appends, and 4 was refused above.
    if (index > 0)
        m_items.insert(m_items.begin() + (index - 1), std::move(entry));
    else
        m_items.push_back(std::move(entry));
    UpdateLayout();
}

// Compares whole texts without regard to case and returns the first match counted from 1, or 0 for
// none.
int MsgScroller::FindItem(const QString &text) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].data.Text.compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i + 1);
    return 0;
}

bool MsgScroller::FindKey(const QString &key) const
{
    return positionOf(QVariant(key)) >= 0;
}

void MsgScroller::RemoveItem(const QVariant &index)
{
    const int pos = positionOf(index);
    if (pos < 0)
        return;
    m_items.erase(m_items.begin() + pos);
    UpdateLayout();
}

void MsgScroller::Clear()
{
    m_items.clear();
    UpdateLayout();
}

QVariant MsgScroller::ItemData(const QVariant &index) const
{
    const int pos = positionOf(index);
    return pos < 0 ? QVariant() : m_items[static_cast<size_t>(pos)].data.ItemData;
}

void MsgScroller::setItemData(const QVariant &index, const QVariant &data)
{
    const int pos = positionOf(index);
    if (pos >= 0)
        m_items[static_cast<size_t>(pos)].data.ItemData = data;
}

std::int32_t MsgScroller::ItemColor(const QVariant &index) const
{
    const int pos = positionOf(index);
    // 0 for an unknown message is also the value of black, so callers cannot tell the two apart by
    // the result.
    return pos < 0 ? 0 : m_items[static_cast<size_t>(pos)].data.Colour;
}

void MsgScroller::setItemColor(const QVariant &index, std::int32_t colour)
{
    const int pos = positionOf(index);
    if (pos < 0)
        return;
    // A colour does not change the widths, so no new layout is needed. During a pan the timer is
    // stopped and no tick would show the change, hence the repaint.
    m_items[static_cast<size_t>(pos)].data.Colour = colour;
    if (m_panning)
        PaintMessages();
}

QString MsgScroller::List(const QVariant &index) const
{
    const int pos = positionOf(index);
    return pos < 0 ? QString() : m_items[static_cast<size_t>(pos)].data.Text;
}

void MsgScroller::setList(const QVariant &index, const QString &text)
{
    const int pos = positionOf(index);
    if (pos < 0)
        return;
    m_items[static_cast<size_t>(pos)].data.Text = text;
    // During a pan this measures but does not paint, so the picture is drawn separately below.
    UpdateLayout();
    if (m_panning)
        PaintMessages();
}

// ---- layout and painting ----

void MsgScroller::MeasureItems()
{
    // An empty separator becomes one space and one made of blanks is used as it is; any other gets
    // a space on each side, so "?" becomes " ? ".
    if (m_seperator.isEmpty())
        m_separatorText = QStringLiteral(" ");
    else if (Text::Trim(m_seperator).isEmpty())
        m_separatorText = m_seperator;
    else
        m_separatorText = QLatin1Char(' ') + m_seperator + QLatin1Char(' ');
    m_separatorWidth = measureWidth(m_separatorText);
    m_totalWidth = 0;
    // The sample text needs just a total; the messages keep their old measurements until user mode
    // returns.
    if (!m_userMode) {
        m_totalWidth = measureWidth(kDesignText);
        return;
    }
    const size_t n = m_items.size();
    // Lays the messages end to end. Widths 50 and 30 with a separator of 10 give Left 0 and Right
    // 60, then Left 60 and Right 90, total 90. The last message gets no separator here;
    // PaintMessages adds one to the turn when the line scrolls.
    for (size_t i = 0; i < n; ++i) {
        cMessageData &d = m_items[i].data;
        d.Width = measureWidth(d.Text);
        d.Left = m_totalWidth;
        m_totalWidth += d.Width + (i + 1 < n ? m_separatorWidth : 0);
        d.Right = m_totalWidth;
    }
}

void MsgScroller::UpdateLayout()
{
    MeasureItems();
    // A drag keeps its fresh measurements, but timer and scroll state are left alone because
    // mouseReleaseEvent restores them.
    if (m_panning)
        return;
    const int n = m_userMode ? ListCount() : 1;
    // With no messages the timer stops, and clearing the picture also drops the hot spots, so
    // HitTest finds nothing.
    if (n == 0) {
        runTimer(false);
        m_scrollOffset = 0;
        clearSurface();
        return;
    }
    // Auto-scroll applies when the line is wider than the space inside the border.
    m_scrolling = m_scroll || (m_autoScroll && contentsRect().width() < m_totalWidth);
    if (m_scrolling) {
        // A running timer is not started again: that would begin its interval afresh, and frequent
        // updates could hold the line still.
        if (!m_timerOn)
            runTimer(true);
    } else {
        runTimer(false);
        // A still line has no ticks to draw it, so it goes back to its start and is painted here.
        m_scrollOffset = 0;
        PaintMessages();
    }
}

void MsgScroller::clearSurface()
{
    // At least one pixel each way, since a null image cannot be painted on.
    const QSize size = contentsRect().size().expandedTo(QSize(1, 1));
    if (m_surface.size() != size)
        m_surface = QImage(size, QImage::Format_RGB32);
    m_surface.fill(TranslateColor(m_backColor));
    m_hotSpots.clear();
    update();
}

void MsgScroller::drawCell(QPainter &p, int x, int right, int h, const QString &text, const QColor &color)
{
    // Opaque text: the cell behind it takes the back colour first.
    const QRect cell(x, 0, right - x, h);
    // Cells without width are skipped, such as text that measures 0.
    if (cell.width() <= 0)
        return;
    p.fillRect(cell, TranslateColor(m_backColor));
    p.save();
    p.setClipRect(cell);
    p.setPen(color);
    // The text rectangle is 4096 pixels wider than the cell, which leaves the clip above as the
    // limit on what shows.
    p.drawText(QRect(x, 0, std::max(right - x, 1) + 4096, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

void MsgScroller::PaintMessages()
{
    const int w = contentsRect().width();
    const int h = contentsRect().height();

    // Keep the offset within one turn of the line. A line of no width has no turn to wrap
    // in: the offset goes back to 0 instead of looping for ever.
    const int total = m_totalWidth + (m_scrolling ? m_separatorWidth : 0);
    if (total <= 0) {
        m_scrollOffset = 0;
    } else {
        // Dragging to the right can make the offset negative. C++ keeps the sign in a remainder,
        // so with a turn of 100 an offset of -120 becomes -20 and then 80.
        if (m_scrollOffset < 0) {
            m_scrollOffset %= total;
            if (m_scrollOffset < 0)
                m_scrollOffset += total;
        } else if (m_scrollOffset > total) {
            // 230 in a turn of 100 becomes 30, while 200 stays at 100, the end of the turn,
            // instead of going to 0.
            m_scrollOffset %= total;
            if (m_scrollOffset == 0)
                m_scrollOffset = total;
        }
    }

    const QSize size = QSize(w, h).expandedTo(QSize(1, 1));
    // A new image starts with undefined pixels, so the drawing below has to cover the whole
    // surface.
    if (m_surface.size() != size)
        m_surface = QImage(size, QImage::Format_RGB32);
    QPainter p(&m_surface);
    p.setFont(font());
    const QColor back = TranslateColor(m_backColor);
    const QColor fore = TranslateColor(m_foreColor);

    m_hotSpots.clear();
    m_textTop = 0;
    m_textBottom = h;
    const int t = measureHeight();
    // Half the spare height goes above the text: a height of 22 with text of 16 gives pad 3. The
    // strip below starts at 19, and hits count from 4 to 18.
    const int pad = static_cast<int>(roundHalfEven(h - t)) / 2;
    if (pad > 0) {
        p.fillRect(0, 0, w, pad, back);
        const int belowTop = static_cast<int>(roundHalfEven(t + pad));
        p.fillRect(0, belowTop, w, h - belowTop, back);
        m_textTop = pad + 1;
        m_textBottom = belowTop - 1;
    }

    if (!m_userMode) {
        const int step = m_totalWidth + m_separatorWidth;
        int x = -m_scrollOffset;
        // Without any width the loop below would never reach the right edge.
        if (step <= 0) {
            p.fillRect(0, 0, w, h, back);
        } else {
            while (x < w) {
                drawCell(p, x, x + m_totalWidth, h, kDesignText, fore);
                drawCell(p, x + m_totalWidth, x + step, h, m_separatorText, fore);
                x += step;
            }
        }
        p.end();
        update();
        return;
    }

    const int n = ListCount();
    if (n == 0) {
        p.fillRect(0, 0, w, h, back);
        p.end();
        update();
        return;
    }

    int i = 1;
    int start = m_scrollOffset;
    // Finds the message under the left edge. With widths 50 and 30 and a separator of 10, offset
    // 70 lies in message 2, 10 pixels in, so drawing starts at x = -10. Right includes the
    // separator that follows, so offset 55 still selects message 1. In the separator after the
    // last message nothing matches, and drawing starts from message 1 at minus the offset.
    if (n > 1) {
        for (int k = 1; k <= n; ++k) {
            const cMessageData &d = m_items[static_cast<size_t>(k - 1)].data;
            if (m_scrollOffset < d.Right) {
                i = k;
                start = m_scrollOffset - d.Left;
                break;
            }
        }
    }
    int x = -start;
    // Messages and separators that all measure 0 would never fill the line: a whole turn
    // that does not move x on ends the drawing.
    int turnStartX = x;
    int drawnThisTurn = 0;
    while (x < w) {
        const cMessageData &d = m_items[static_cast<size_t>(i - 1)].data;
        // -1 is tested before the cast, because as an unsigned value its high bit would mark it as
        // a system colour.
        const QColor color = d.Colour == -1 ? fore : TranslateColor(static_cast<OleColor>(d.Colour));
        const int right = x + d.Width;
        // A repeating line can give one message several spots. Past the limit messages are still
        // drawn but cannot be hit.
        if (static_cast<int>(m_hotSpots.size()) < kMaxHotSpots)
            m_hotSpots.push_back({i, x, right});
        drawCell(p, x, right, h, d.Text, color);
        x = right;
        // A still line ends after its last message, and the rest takes the back colour; a
        // scrolling or dragged one starts over.
        if (!m_panning && i == n && !m_scrolling) {
            p.fillRect(x, 0, w - x, h, back);
            break;
        }
        drawCell(p, x, x + m_separatorWidth, h, m_separatorText, fore);
        x += m_separatorWidth;
        i = i == n ? 1 : i + 1;
        if (++drawnThisTurn == n) {
            if (x <= turnStartX) {
                p.fillRect(std::max(x, 0), 0, w, h, back);
                break;
            }
            turnStartX = x;
            drawnThisTurn = 0;
        }
    }
    p.end();
    update();
}

void MsgScroller::tick()
{
    // A growing offset moves the line to the left; PaintMessages brings it back within one turn.
    m_scrollOffset += m_scrollSpeed;
    PaintMessages();
}

void MsgScroller::Refresh()
{
    UpdateLayout();
    // UpdateLayout leaves the painting to the ticks when the line scrolls, so the picture is
    // brought up to date here.
    PaintMessages();
}

void MsgScroller::ToggleScroll()
{
    // Pauses or resumes at the current offset. A still line has nothing to pause, and during a
    // drag the release decides whether the timer runs again.
    if (!m_scrolling || m_panning)
        return;
    if (m_timerOn)
        runTimer(false);
    else
        runTimer(true);
}

int MsgScroller::HitTest(float x, float y) const
{
    // Takes coordinates inside the border. Points above or below the text band give -1, as do
    // separators.
    if (m_hotSpots.empty() || y < static_cast<float>(m_textTop) || y > static_cast<float>(m_textBottom))
        return -1;
    // Both ends count as inside, so a point shared by two touching spots goes to the one further
    // left.
    for (const HotSpot &s : m_hotSpots)
        if (static_cast<float>(s.left) <= x && x <= static_cast<float>(s.right))
            return s.index;
    return -1;
}

// ---- persistence ----

void MsgScroller::ReadProperties(const PropertyBag &bag)
{
    // The parent's font is the default for reading and for writing, so both must find it the same
    // way.
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    setBorderStyle(bag.ReadProperty(QStringLiteral("Border"), 1).toInt());
    // Assigned without the setters; the one UpdateLayout at the end measures with all the loaded
    // values.
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), SysColor::ButtonFace).toUInt();
    m_foreColor = bag.ReadProperty(QStringLiteral("ForeColor"), SysColor::ButtonText).toUInt();
    setScrollInterval(bag.ReadProperty(QStringLiteral("ScrollInterval"), 120).toInt());
    setFont(bag.ReadProperty(QStringLiteral("Font"), ambient).value<QFont>());
    m_scrollSpeed = bag.ReadProperty(QStringLiteral("ScrollSpeed"), 3).toInt();
    m_seperator = bag.ReadProperty(QStringLiteral("Seperator"), QStringLiteral("?")).toString();
    m_enabled = bag.ReadProperty(QStringLiteral("Enabled"), false).toBool();
    m_autoScroll = bag.ReadProperty(QStringLiteral("AutoScroll"), false).toBool();
    m_allowPan = bag.ReadProperty(QStringLiteral("Pan"), true).toBool();
    UpdateLayout();
}

void MsgScroller::WriteProperties(PropertyBag &bag) const
{
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    bag.WriteProperty(QStringLiteral("Border"), m_borderStyle, 1);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, SysColor::ButtonFace);
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, SysColor::ButtonText);
    // The timer itself holds the interval; there is no separate field to keep in step.
    bag.WriteProperty(QStringLiteral("ScrollInterval"), m_timer.interval(), 120);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambient);
    bag.WriteProperty(QStringLiteral("ScrollSpeed"), m_scrollSpeed, 3);
    bag.WriteProperty(QStringLiteral("Seperator"), m_seperator, QStringLiteral("?"));
    bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, false);
    bag.WriteProperty(QStringLiteral("AutoScroll"), m_autoScroll, false);
    bag.WriteProperty(QStringLiteral("Pan"), m_allowPan, true);
}

// ---- events ----

void MsgScroller::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);  // the border
    QPainter p(this);
    const QRect client = contentsRect();
    // Until a first picture exists the inside takes the back colour.
    if (m_surface.isNull())
        p.fillRect(client, TranslateColor(m_backColor));
    else
        p.drawImage(client.topLeft(), m_surface, QRect(QPoint(0, 0), client.size()));
}

void MsgScroller::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    UpdateLayout();
    designRepaint();
}

void MsgScroller::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Widths depend on the font unless a measurer is set, so the messages are measured again.
    if (event->type() == QEvent::FontChange) {
        UpdateLayout();
        designRepaint();
    }
}

QPointF MsgScroller::clientPos(const QPointF &widgetPos) const
{
    // Removes the border's offset, so mouse positions use the same origin as the surface and the
    // hot spots.
    return widgetPos - QPointF(contentsRect().topLeft());
}

void MsgScroller::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = clientPos(event->position());
    m_clickArmed = true;
    if (event->button() == Qt::LeftButton && m_allowPan && m_scrolling) {
        m_panning = true;
        m_panStartX = static_cast<float>(pos.x());
        // Saved before the timer is stopped, so a line that was paused before the drag stays
        // paused after it.
        m_timerWasOn = m_timerOn;
        runTimer(false);
        m_panStartOffset = m_scrollOffset;
        setCursor(Qt::OpenHandCursor);
    }
    emit mouseDown(VbInput::button(event->button()), VbInput::shift(event->modifiers()), static_cast<float>(pos.x()), static_cast<float>(pos.y()));
}

void MsgScroller::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = clientPos(event->position());
    const float x = static_cast<float>(pos.x()), y = static_cast<float>(pos.y());
    if (m_panning) {
        // Reckoned from the start of the drag, not from the last move, so rounding does not add
        // up. Moving 30 pixels to the right lowers the offset by 30 and the text follows the
        // pointer.
        m_scrollOffset = m_panStartOffset - static_cast<int>(roundHalfEven(x - m_panStartX));
        PaintMessages();
    }
    // Searched after the repaint above, so the hot spots match what is now shown.
    m_hotIndex = HitTest(x, y);
    emit hotSpotMove(m_hotIndex);
    emit mouseMove(VbInput::buttons(event->buttons()), VbInput::shift(event->modifiers()), x, y);
}

void MsgScroller::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = clientPos(event->position());
    const float x = static_cast<float>(pos.x()), y = static_cast<float>(pos.y());
    if (m_panning) {
        m_panning = false;
        // Resumes if the line was moving when the drag began. Releasing any button ends the drag.
        if (m_timerWasOn)
            runTimer(true);
        unsetCursor();
    }
    m_hotIndex = HitTest(x, y);
    emit mouseUp(VbInput::button(event->button()), VbInput::shift(event->modifiers()), x, y);
    // Qt no longer counts the released button here, so with two buttons held the click waits for
    // the second release.
    const bool armed = m_clickArmed && event->buttons() == Qt::NoButton;
    if (event->buttons() == Qt::NoButton)
        m_clickArmed = false;
    // Letting go outside the control cancels the click. On a message, hotSpotClick comes before
    // the general click.
    if (armed && rect().contains(event->position().toPoint())) {
        if (m_hotIndex >= 0)
            emit hotSpotClick(m_hotIndex);
        emit click();
    }
}

void MsgScroller::mouseDoubleClickEvent(QMouseEvent *)
{
    // Qt sends the second press as a double click; disarming keeps the release that follows from
    // raising another click.
    m_clickArmed = false;
    emit dblClick();
}
