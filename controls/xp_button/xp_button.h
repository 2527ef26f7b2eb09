#pragma once

// XPButton: a push button that draws itself: a dark blue frame with cut corners, a light
// face darkening downwards, an orange glow while the mouse is over it, a blue glow while it
// has the focus, a banded face while held down and a flat grey-beige look when disabled.
//
// Construction: XPButton(parent, name) gives a new instance's properties (caption "Command"
// plus the name from its ninth character on, the host's font, enabled).
// Properties (get / set):
//   Enabled, setEnabled(bool)      also the widget's own enabled state; draws the disabled look
//   Font, setFont(QFont)           the caption font (hides QWidget::setFont on purpose)
//   Caption, setCaption(QString)   "&" marks the access key (Alt+key clicks), "&&" draws "&"
//   ForeColor, setForeColor(OleColor)  caption colour
//   ForeHover, setForeHover(OleColor)  caption colour while hovered (no redraw)
//   AccessKey()                    the access key in lower case, or a null QChar
// Design-time properties: ReadProperties(bag) / WriteProperties(bag): "Enabled", "Font",
//   "Caption", "ForeColor" (always written), "ForeHover".
// Signals (VB numbers: button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt):
//   click()                         a left click, the access key, Space or Enter released
//                                   after being pressed on it
//   mouseDown/mouseMove/mouseUp(button, shift, x, y)
//   keyPress(keyAscii), keyDown(keyCode, shift), keyUp(keyCode, shift)
//   mouseOver(), mouseOut()         the hover look starts / ends (enter and leave events)
// Left/Right move the focus to the next control, Up/Down to the previous one.
// RedrawButton(pressed) draws the look of the current state; Surface() is what it drew.

#include "controls/common/ole_color.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QWidget>

class PropertyBag;
class QPainter;
class QShortcut;

class XPButton : public QWidget {
    Q_OBJECT
public:
    explicit XPButton(QWidget *parent = nullptr, const QString &name = QString());

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    QFont Font() const { return font(); }
    void setFont(const QFont &f);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    OleColor ForeColor() const { return m_foreColor; }
    void setForeColor(OleColor c);
    OleColor ForeHover() const { return m_foreHover; }
    void setForeHover(OleColor c) { m_foreHover = c; }
    QChar AccessKey() const { return m_accessKey; }

    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    void RedrawButton(int pressed);
    QImage Surface() const { return m_surface; }
    bool HoverOn() const { return m_hoverOn; }
    bool FocusOn() const { return m_focusOn; }

    // The access key of a caption by the button's rule (lower case; null when none).
    static QChar accessKeyOf(const QString &caption);
    // The host's large buttons: 1515 x 375 twips.
    QSize sizeHint() const override { return QSize(101, 25); }

signals:
    void click();
    void mouseDown(int button, int shift, float x, float y);
    void mouseMove(int button, int shift, float x, float y);
    void mouseUp(int button, int shift, float x, float y);
    void keyPress(int keyAscii);
    void keyDown(int keyCode, int shift);
    void keyUp(int keyCode, int shift);
    void mouseOver();
    void mouseOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QFont ambientFont() const;
    static OleColor ambientForeColor() { return SysColor::ButtonText; }
    QString ambientDisplayName() const { return objectName(); }
    void SetAccessKey();
    void pressHandling(int button, int shift, float x, float y);
    void clickHandling();
    void endHover();
    void readClientRect();

    // Painting (xp_button_paint.cpp).
    void prelude(QPainter &p);
    void DrawNormalFace(QPainter &p);
    void DrawPressedFace(QPainter &p);
    void DrawDisabledFace(QPainter &p);
    void DrawButtonBorder(QPainter &p);
    void DrawFocusHighlight(QPainter &p);
    void DrawHoverHighlight(QPainter &p);
    void DrawCaption(QPainter &p);
    void SetCornerRegion();

    bool m_enabled = true;
    QString m_caption;
    OleColor m_foreColor = SysColor::WindowFrame;
    OleColor m_foreHover = 0;
    bool m_hoverOn = false;
    int m_moveLatch = 0;
    // Set by an enter that drew the hover before any move arrived.
    bool m_enteredWithoutMove = false;
    bool m_focusOn = false;
    int m_lastButton = 0;
    int m_lastKeyCode = 0;
    bool m_clickArmed = false;  // a press on the button that a release may turn into a click
    QRect m_clientRect;
    int m_faceLeft = 0, m_faceTop = 0, m_faceRight = -1, m_faceBottom = 0;
    int m_regionWidth = 0, m_regionHeight = 0;
    QRegion m_windowRegion;
    QChar m_accessKey;
    QShortcut *m_shortcut = nullptr;
    QImage m_surface;
};
