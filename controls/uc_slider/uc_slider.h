#pragma once

// ucSlider: a horizontal or vertical slider whose thumb is a picture moved along a drawn or
// pictured rail. Used as the main window's progress bar and the own audio player's sliders.
//
// Properties (get / set):
//   Enabled, setEnabled(bool)         presses are taken only while true (the widget itself
//                                     stays enabled; this hides QWidget::setEnabled on purpose)
//   BackColor, setBackColor(OleColor) surface colour, repaints
//   MousePointer, setMousePointer(int) pointer kind; false (nothing changed) outside 16 bits
//   MouseIcon, setMouseIcon(QImage)   the custom pointer picture (kind 99)
//   Min, setMin(int)                  stores Min, then sets Value to it (with its events),
//                                     then renews the range
//   Max, setMax(int)                  stores Max and the range; moves and raises nothing
//   Value, setValue(int)              stores; when different from the value last shown,
//                                     places the thumb (not while dragging), repaints and
//                                     raises change(), then arrivedLast() / arrivedFirst()
//   Orientation, setOrientation(int)  0 horizontal (grows rightwards), 1 vertical (upwards)
//   RailStyle, setRailStyle(int)      0 sunken, 1 raised, 2 sunken outer, 3 raised inner,
//                                     4 invisible edge, 99 the rail picture
//   SliderIcon, setSliderIcon(QImage) the thumb picture (its size is the thumb's size)
//   RailPicture, setRailPicture(QImage)
//   ShowValueTip, setShowValueTip(bool) kept only
// Design-time properties: ReadProperties(bag) / WriteProperties(bag), keys as the names above.
// The control fits its own size across the axis (and along it for a rail picture) on every
// resize; hosts place it with setGeometry in pixels.
// Signals: click(), arrivedFirst(), arrivedLast(), change(), mouseDown(shift), mouseUp(shift)
//   (shift: 1 Shift, 2 Ctrl, 4 Alt). Handlers run inside the call that raises them.
// Thumb pictures: DefaultThumb() (16 x 16), ProgressThumb() (14 x 9), PositionThumb() (10 x 10).
// Inspection: ThumbLeft(), ThumbTop(), ThumbSize(), RailRect() (left, top, right, bottom),
//   Dragging().

#include "controls/common/ole_color.h"

#include <QImage>
#include <QWidget>

class PropertyBag;

class ucSlider : public QWidget {
    Q_OBJECT
public:
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect &) const = default;
    };

    explicit ucSlider(QWidget *parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    OleColor BackColor() const { return m_backColor; }
    void setBackColor(OleColor c);
    int MousePointer() const { return m_mousePointer; }
    bool setMousePointer(int kind);
    QImage MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QImage &icon);
    int Max() const { return m_max; }
    void setMax(int v);
    int Min() const { return m_min; }
    void setMin(int v);
    int Value() const { return m_value; }
    void setValue(int v);
    int Orientation() const { return m_orientation; }
    void setOrientation(int o);
    int RailStyle() const { return m_railStyle; }
    void setRailStyle(int s);
    QImage SliderIcon() const { return m_sliderIcon; }
    void setSliderIcon(const QImage &picture);
    QImage RailPicture() const { return m_railPicture; }
    void setRailPicture(const QImage &picture);
    bool ShowValueTip() const { return m_showValueTip; }
    void setShowValueTip(bool on) { m_showValueTip = on; }

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    float ThumbLeft() const { return m_thumbLeft; }
    float ThumbTop() const { return m_thumbTop; }
    QSize ThumbSize() const { return m_sliderIcon.size(); }
    Rect RailRect() const { return m_railRect; }
    bool Dragging() const { return m_dragging; }
    // What the surface shows now.
    QImage Surface() const { return m_surface; }

    // The design thumb: a grey bevelled 16 x 16 knob with a black outline.
    static QImage DefaultThumb();
    // The hosts' own thumbs: the main window's progress bar (14 x 9) and the own audio
    // player's position slider (10 x 10).
    static QImage ProgressThumb();
    static QImage PositionThumb();
    // As long as 100 pixels along its axis (or its thumb), as thick as its thumb across it.
    QSize sizeHint() const override;

signals:
    void click();
    void arrivedFirst();
    void arrivedLast();
    void change();
    void mouseDown(int shift);
    void mouseUp(int shift);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool horizontal() const { return m_orientation == 0; }
    bool vertical() const { return m_orientation == 1; }
    float trackLength() const;
    bool placeThumbAt(int v, bool alongX, bool alongY);
    void placeThumb(int v);
    void PaintSlider();
    int PositionToValue();
    void ResetThumb();
    void resizeHandling();
    void moveHandling(float x, float y);
    void applyCursor();
    void applySizePolicy();

    bool m_enabled = true;
    OleColor m_backColor = SysColor::ButtonFace;
    int m_mousePointer = 0;
    QImage m_mouseIcon;
    int m_orientation = 1;
    int m_railStyle = 0;
    bool m_showValueTip = true;
    int m_min = 0;
    int m_max = 10;
    int m_value = 0;
    qint64 m_valueRange = 10;
    int m_lastValue = 0;
    bool m_dragging = false;
    float m_grabX = 0;
    float m_grabY = 0;
    Rect m_railRect;
    QImage m_sliderIcon;
    QImage m_railPicture;
    float m_thumbLeft = 0;
    float m_thumbTop = 0;
    QImage m_surface;
};
