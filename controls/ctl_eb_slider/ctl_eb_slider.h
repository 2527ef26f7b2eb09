#pragma once

// ctlEBSlider: a plain slider: a raised thumb moving along a groove line, horizontally or
// vertically, over Min..Max, with an optional edge round the control. Measures in twips
// (15 per pixel); its design size is 4440 x 360 twips.
//
// Properties (get / set):
//   Min, setMin(int)            refused above Max; pulls Value up to it
//   Max, setMax(int)            refused unless above Min; pulls Value down to it
//   Value, setValue(int)        clamped into Min..Max, raises changed() even when unchanged;
//                               a vertical slider reads back Max + Min - the stored value
//   SliderWidth, setSliderWidth(int twips)  the thumb's length; refused unless shorter than
//                               the control along its axis
//   SliderColor, setSliderColor(OleColor)   the thumb's colour
//   Orientation, setOrientation(int)        0 horizontal, otherwise vertical
//   BorderStyle, setBorderStyle(int)        edge flags (Bdr::*) round the control, 0 none
// Design-time properties: ReadProperties(bag) / WriteProperties(bag), keys as the names.
// Signals: changed() (Value let, a press on the control, every drag move of the thumb);
//   propertyChanged(name) when a let marks the host's saved state as changed.
// pressAtTwips(x, y) is the press handling, in twips; ThumbGeometryTwips() where the thumb is.

#include "controls/common/ole_color.h"

#include <QRectF>
#include <QWidget>

class PropertyBag;

class ctlEBSlider : public QWidget {
    Q_OBJECT
public:
    explicit ctlEBSlider(QWidget *parent = nullptr);

    int Min() const { return m_min; }
    void setMin(int v);
    int Max() const { return m_max; }
    void setMax(int v);
    int Value() const;
    void setValue(int v);
    int SliderWidth() const { return m_sliderWidth; }
    void setSliderWidth(int twips);
    OleColor SliderColor() const { return m_sliderColor; }
    void setSliderColor(OleColor c);
    int Orientation() const { return m_orientation; }
    void setOrientation(int o);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int flags);

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    void pressAtTwips(double x, double y);
    QRectF ThumbGeometryTwips() const { return m_thumb; }
    QWidget *Thumb() const { return m_picSlider; }
    int StoredValue() const { return m_value; }

signals:
    void changed();
    void propertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool horizontal() const { return m_orientation == 0; }
    double axisLength() const;
    void PositionThumb();
    void layoutControl();
    void applyThumbGeometry();
    void moveThumbTo(double along, double thumbLength);

    int m_min = 0;
    int m_max = 100;
    int m_value = 50;
    int m_sliderWidth = 315;
    int m_borderStyle = 0;
    int m_orientation = 0;
    OleColor m_sliderColor = SysColor::ButtonFace;
    QRectF m_thumb;       // twips
    QLineF m_groove;      // twips
    QWidget *m_picSlider = nullptr;
};
