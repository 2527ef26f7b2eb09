#pragma once

// MsgScroller: short messages side by side on one line, each in its own colour, separated
// by a separator text. When the line is wider than the control (AutoScroll) or when told to
// (Scroll) it moves left by ScrollSpeed pixels every ScrollInterval ms, wrapping around;
// a left-button drag pans it (AllowPan); it reports the message under the pointer.
//
// Properties (get / set): BorderStyle (0 none, 1 fixed single), BackColor, ForeColor
//   (OleColor), ScrollInterval (ms), Font (QWidget font; a change re-measures),
//   ScrollSpeed (pixels; 0 and below ignored), Enabled (kept only; hides QWidget::setEnabled),
//   Seperator (default "?", drawn as " ? "), AutoScroll, Scroll, AllowPan.
// Methods:
//   AddItem(text, key = "", index = 0)   blank text, a used key (any case) or an index past
//                                        the end add nothing; index > 0 inserts before it
//   FindItem(text) -> position (1-based, any case; 0 none), FindKey(key) -> bool
//   RemoveItem(index), ListCount(), Clear(), Refresh(), ToggleScroll() (pause / resume)
//   ItemData(index) / setItemData, ItemColor(index) / setItemColor, List(index) / setList
//   An index is a QVariant holding an int (position from 1) or a QString (key); anything
//   else makes the member do nothing (getters give their empty value).
// Design-time properties: ReadProperties(bag) / WriteProperties(bag): "Border", "BackColor",
//   "ForeColor", "ScrollInterval", "Font", "ScrollSpeed", "Seperator", "Enabled",
//   "AutoScroll", "Pan".
// Signals: hotSpotClick(index), hotSpotMove(index or -1), click(), dblClick(),
//   mouseDown/mouseMove/mouseUp(button, shift, x, y).
// Inspection: TotalWidth(), SeparatorWidth(), SeparatorText(), ScrollOffset(),
//   setScrollOffset(), Scrolling(), Panning(), TimerRunning(), HotSpots(), Item(position),
//   tick() (one timer step), Surface().
// Text measuring can be replaced (setTextMeasurer) so that layouts do not depend on fonts.

#include "controls/common/ole_color.h"
#include "controls/msg_scroller/c_message_data.h"

#include <QFrame>
#include <QImage>
#include <QTimer>

#include <functional>
#include <vector>

class PropertyBag;
class QPainter;

class MsgScroller : public QFrame {
    Q_OBJECT
public:
    struct HotSpot {
        int index = 0, left = 0, right = 0;
        bool operator==(const HotSpot &) const = default;
    };
    struct TextMeasurer {
        std::function<int(const QString &)> width;  // pixels, whole
        std::function<int()> height;                // of the text "X"
    };
    static constexpr int kMaxHotSpots = 1024;

    explicit MsgScroller(QWidget *parent = nullptr);

    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    OleColor BackColor() const { return m_backColor; }
    void setBackColor(OleColor c) { m_backColor = c; }
    OleColor ForeColor() const { return m_foreColor; }
    void setForeColor(OleColor c);
    int ScrollInterval() const { return m_timer.interval(); }
    void setScrollInterval(int ms);
    QFont Font() const { return font(); }
    int ScrollSpeed() const { return m_scrollSpeed; }
    void setScrollSpeed(int pixels);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    QString Seperator() const { return m_seperator; }
    void setSeperator(const QString &s);
    bool AutoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool on);
    bool Scroll() const { return m_scroll; }
    void setScroll(bool on);
    bool AllowPan() const { return m_allowPan; }
    void setAllowPan(bool on) { m_allowPan = on; }

    void Refresh();
    void ToggleScroll();
    void AddItem(const QString &text, const QString &key = QString(), int index = 0);
    int FindItem(const QString &text) const;
    bool FindKey(const QString &key) const;
    void RemoveItem(const QVariant &index);
    int ListCount() const { return static_cast<int>(m_items.size()); }
    void Clear();
    QVariant ItemData(const QVariant &index) const;
    void setItemData(const QVariant &index, const QVariant &data);
    std::int32_t ItemColor(const QVariant &index) const;
    void setItemColor(const QVariant &index, std::int32_t colour);
    QString List(const QVariant &index) const;
    void setList(const QVariant &index, const QString &text);

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // In a designer the control stands for its messages with "Message Scroller".
    void setAmbientUserMode(bool userMode);
    void setTextMeasurer(TextMeasurer measurer);

    int TotalWidth() const { return m_totalWidth; }
    int SeparatorWidth() const { return m_separatorWidth; }
    QString SeparatorText() const { return m_separatorText; }
    int ScrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int offset) { m_scrollOffset = offset; }
    bool Scrolling() const { return m_scrolling; }
    bool Panning() const { return m_panning; }
    bool TimerRunning() const { return m_timerOn; }
    std::vector<HotSpot> HotSpots() const { return m_hotSpots; }
    const cMessageData *Item(int position) const;
    void tick();
    void PaintMessages();
    QImage Surface() const { return m_surface; }

signals:
    void hotSpotClick(int index);
    void hotSpotMove(int index);
    void click();
    void dblClick();
    void mouseDown(int button, int shift, float x, float y);
    void mouseMove(int button, int shift, float x, float y);
    void mouseUp(int button, int shift, float x, float y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Entry {
        cMessageData data;
        QString key;
    };

    void MeasureItems();
    void UpdateLayout();
    int HitTest(float x, float y) const;
    QColor TranslateColor(OleColor c) const { return oleColorToQColor(c); }
    bool IsValidIndex(const QVariant &index) const;
    int positionOf(const QVariant &index) const;  // 0-based, -1 when none
    int measureWidth(const QString &text) const;
    int measureHeight() const;
    void clearSurface();
    void designRepaint();
    void drawCell(QPainter &p, int x, int right, int h, const QString &text, const QColor &color);
    QPointF clientPos(const QPointF &widgetPos) const;

    std::vector<Entry> m_items;
    QTimer m_timer;
    // The scroll timer is on; with an interval of 0 it is on but never ticks.
    bool m_timerOn = false;
    void runTimer(bool on);
    TextMeasurer m_measurer;
    bool m_userMode = true;
    int m_borderStyle = 1;
    OleColor m_backColor = SysColor::ButtonFace;
    OleColor m_foreColor = SysColor::ButtonText;
    int m_scrollSpeed = 3;
    bool m_enabled = false;
    QString m_seperator = QStringLiteral("?");
    bool m_autoScroll = false;
    bool m_allowPan = true;
    bool m_scroll = false;
    bool m_scrolling = false;
    QString m_separatorText;
    int m_separatorWidth = 0;
    int m_totalWidth = 0;
    int m_scrollOffset = 0;
    bool m_panning = false;
    float m_panStartX = 0;
    int m_panStartOffset = 0;
    bool m_timerWasOn = false;
    std::vector<HotSpot> m_hotSpots;
    int m_textTop = 0;
    int m_textBottom = 0;
    int m_hotIndex = -1;
    bool m_clickArmed = false;
    QImage m_surface;
};
