#pragma once

// Plimsor: a push or toggle button with a picture and a flat, raised or sunken look.
// Positions and sizes toward the host are in twips (15 per pixel); colours are OLE colours
// (RGB with red in the low byte, or 0x80000000 | a system colour index).
//
//   auto *b = new Plimsor(window);          // initialised: caption "Brisklet--Tamsorel", raised
//   b->putStyle(Corvatile::切换按钮);
//   QObject::connect(b, &Plimsor::valueChanged, [](bool &v) { ... });
//
// Mouse events are raised twice per notification, before and after the control's own
// handling; their arguments are references the host may change to steer the control.

#include "corvatile/com.h"
#include "corvatile/corvatile_export.h"
#include "corvatile/property_bag.h"

#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace Corvatile {

// moc reads only ASCII names; the enumerations keep their own names in C++.
#ifndef Q_MOC_RUN
// Border look.
enum ButtonState : std::int32_t { UP = 0, Down = 1, Flat = 2 };
// Push button or toggle button; any value other than 1 behaves as a toggle button.
enum ButtonStyle : std::int32_t { 命令按钮 = 1, 切换按钮 = 2 };
enum e_MousePointer : std::int32_t { 标准 = 0, 自定义 = 99 };
// Plain, raised or inset caption.
enum e_Font3D : std::int32_t { 无 = 0, 凸起 = 1, 嵌入 = 2 };
#else
enum ButtonState : std::int32_t;
#endif

constexpr OLE_COLOR kButtonFace = 0x8000000Fu;
constexpr OLE_COLOR kButtonShadow = 0x80000010u;
constexpr OLE_COLOR kButtonText = 0x80000012u;
constexpr OLE_COLOR k3DHighlight = 0x80000014u;

// An OLE colour as the palette shows it (system colours resolved through pal).
CORVATILE_EXPORT QColor oleColorToQColor(OLE_COLOR color, const QPalette &pal);

// The caption's top-left corner in twips for a control of w x h twips.
CORVATILE_EXPORT QPoint captionPosition(const QString &caption, double fontPointSize, int widthTwips, int heightTwips);

// A picture's extent in HIMETRIC (0.01 mm) as OLE pictures report it: at 96 dots per inch.
CORVATILE_EXPORT QSize pictureHimetric(const QPixmap &picture);

// One of the four border lines: colour, width in pixels, visibility, end points in twips.
struct LineElement {
    OLE_COLOR BorderColor = 0;
    int BorderWidth = 1;
    bool Visible = true;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

} // namespace Corvatile

class CORVATILE_EXPORT Plimsor : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ Picture WRITE putPicture)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE putBorderWidth)
    Q_PROPERTY(int Style READ Style WRITE putStyle)
    Q_PROPERTY(bool Value READ Value WRITE putValue)
    Q_PROPERTY(uint BackColor READ BackColor WRITE putBackColor)
    Q_PROPERTY(QFont Font READ Font WRITE putFont)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE putForeColor)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE putMouseIcon)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE putMousePointer)
    Q_PROPERTY(QString Caption READ Caption WRITE putCaption)
    Q_PROPERTY(int Font3D READ Font3D WRITE putFont3D)

public:
    // A control placed new by its container: initialised.
    explicit Plimsor(QWidget *parent = nullptr);
    // A control whose container calls InitProperties or ReadProperties itself.
    struct Blank {};
    Plimsor(Blank, QWidget *parent);
    ~Plimsor() override;

    // Properties (gets and puts).
    QPixmap Picture() const { return m_Picture; }
    void putPicture(const QPixmap &New_Picture);
    int BorderWidth() const { return m_BorderWidth; }
    void putBorderWidth(int New_BorderWidth);
    int Style() const { return m_Style; }
    void putStyle(int New_Style);
    bool Value() const { return m_Value; }
    void putValue(bool New_Value);
    uint BackColor() const { return m_backColor; }
    void putBackColor(uint New_BackColor);
    QFont Font() const { return font(); }
    void putFont(const QFont &New_Font);
    uint ForeColor() const { return m_foreColor; }
    void putForeColor(uint New_ForeColor);
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void putMouseIcon(const QPixmap &New_MouseIcon);
    int MousePointer() const { return m_mousePointer; }
    // False (and no change) for a value that does not fit 16 bits.
    bool putMousePointer(int New_MousePointer);
    QString Caption() const { return m_Caption; }
    void putCaption(const QString &New_Caption);
    int Font3D() const { return m_Font3D; }
    void putFont3D(int New_Font3D);

    // Container notifications.
    void InitProperties();
    void ReadProperties(Corvatile::PropertyBag &bag);
    void WriteProperties(Corvatile::PropertyBag &bag) const;

    // A form loader puts a stored form's properties in the order its file has them. From
    // this call until control next returns to the event loop, a Value of True put while the
    // control is still a command button is put again once Style makes it a toggle button.
    void beginFormLoad();

    // Ambient properties of the container. UserMode is true in a running host; the font
    // defaults to the parent's (or the application's) font.
    void setAmbientUserMode(bool userMode) { m_ambientUserMode = userMode; }
    bool AmbientUserMode() const { return m_ambientUserMode; }
    void setAmbientFont(const QFont &font) { m_ambientFont = font; m_hasAmbientFont = true; }
    QFont AmbientFont() const;

    // Look and handlers, also reachable by hosts and tests.
    void SetButtonState(Corvatile::ButtonState state);
    Corvatile::ButtonState buttonState() const { return m_look; }
    // Draws only while the paint routine runs.
    void PrintCaption3D(const QString &caption, short mode);
    void UserControl_Paint();
    void UserControl_Resize();
    void UserControl_MouseDown(short &Button, short &Shift, float &X, float &Y);
    void UserControl_MouseMove(short &Button, short &Shift, float &X, float &Y);
    void UserControl_MouseUp(short &Button, short &Shift, float &X, float &Y);
    void UserControl_Click();

    // Fields, read-only for hosts and tests.
    std::int16_t borderTwips() const { return m_BorderTwips; }
    std::int32_t pictureWidthTwips() const { return m_PictureWidth; }
    std::int32_t pictureHeightTwips() const { return m_PictureHeight; }
    bool mouseInside() const { return m_MouseInside; }
    bool captured() const { return m_Captured; }
    const Corvatile::LineElement &LnTop() const { return m_lines[kTop]; }
    const Corvatile::LineElement &LnLeft() const { return m_lines[kLeft]; }
    const Corvatile::LineElement &LnBottom() const { return m_lines[kBottom]; }
    const Corvatile::LineElement &LnRight() const { return m_lines[kRight]; }
    // Size in twips.
    int widthTwips() const;
    int heightTwips() const;
    void setSizeTwips(int widthTwips, int heightTwips);
    // True while one of the control's handlers runs (host events included).
    bool isHandling() const { return m_handling > 0; }

    QSize sizeHint() const override;

signals:
    void mouseExit(short &Button, short &Shift, float &X, float &Y);
    void mouseUp(short &Button, short &Shift, float &X, float &Y);
    void mouseMove(short &Button, short &Shift, float &X, float &Y);
    void mouseDown(short &Button, short &Shift, float &X, float &Y);
    void click();
    void valueChanged(bool &CurrentValue);
    // A property the container may have stored changed (its name, as "BorderWidth").
    void propertyChanged(const QString &name);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Creation order of the lines.
    enum { kBottom = 0, kRight = 1, kLeft = 2, kTop = 3 };

    CORVATILE_NO_EXPORT void PropertyChanged(const QString &name);
    CORVATILE_NO_EXPORT bool insideTwips(float x, float y) const;
    CORVATILE_NO_EXPORT void followPointer(QPointF global);
    CORVATILE_NO_EXPORT void stopWatching();
    CORVATILE_NO_EXPORT void pointerLeft();
    CORVATILE_NO_EXPORT void stopWatchingUntilItCanReact();
    CORVATILE_NO_EXPORT bool pointerOver() const;
    CORVATILE_NO_EXPORT void pointerArrived();
    CORVATILE_NO_EXPORT bool canReact() const;
    CORVATILE_NO_EXPORT void reactAgain();
    CORVATILE_NO_EXPORT void reactAgainLater();
    CORVATILE_NO_EXPORT void applyMousePointer();
    CORVATILE_NO_EXPORT void drawCaption(const QString &caption, double xTwips, double yTwips, const QColor &color);

    QString m_Caption;
    std::int32_t m_Font3D = 0;
    QPixmap m_Picture;
    std::int16_t m_BorderWidth = 0;
    std::int16_t m_BorderTwips = 0;
    std::int32_t m_Style = 0;
    bool m_Value = false;
    bool m_MouseInside = false;
    bool m_Captured = false;
    std::int32_t m_PictureWidth = 0;
    std::int32_t m_PictureHeight = 0;

    OLE_COLOR m_backColor = 0;
    OLE_COLOR m_foreColor = 0;
    QPixmap m_mouseIcon;
    std::int16_t m_mousePointer = 0;
    Corvatile::LineElement m_lines[4];
    Corvatile::ButtonState m_look = Corvatile::Flat;

    bool m_ambientUserMode = true;
    bool m_hasAmbientFont = false;
    QFont m_ambientFont;
    int m_handling = 0;
    bool m_inResize = false;
    QPainter *m_painter = nullptr;
    bool m_leftPressed = false;
    // The window whose pointer events the control follows while it watches the pointer.
    QPointer<QObject> m_pointerWindow;
    QPointF m_lastPointer;
    bool m_formLoading = false;
    bool m_valueWaitsForStyle = false;
    // An Enter not yet followed by a move.
    bool m_arrivalPending = false;
    // It stopped watching the pointer over it while it could not react; meanwhile
    // m_lastPointer is where the program saw the pointer last, when m_pointerSeen.
    bool m_lookStale = false;
    bool m_pointerSeen = false;
};
