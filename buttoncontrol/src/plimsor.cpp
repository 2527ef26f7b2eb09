// Plimsor's properties, initialisation and persistence.
#include "corvatile/plimsor.h"

#include "corvatile/message_box.h"
#include "twips.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>

using namespace Corvatile;

namespace {

// A function, not a global: loading the library runs no code of its own.
QString defaultCaption()
{
    return QStringLiteral("Brisklet--Tamsorel");
}

// The design surface the lines were laid out on: 3135 x 2610 twips.
constexpr int kDesignWidthTwips = 3135;
constexpr int kDesignHeightTwips = 2610;

// applyMousePointer deals with 标准 and 自定义 before calling this; an unknown number, negative ones
// included, gives the arrow.
Qt::CursorShape pointerShape(int pointer)
{
    // The numbered pointers containers offer besides standard (0) and custom (99).
    switch (pointer) {
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 4: return Qt::ArrowCursor;
    case 5: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    case 15: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

Plimsor::Plimsor(Blank, QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves would come only while a button is held, and the hover look would
    // never show.
    setMouseTracking(true);
    // Qt then leaves out erasing the background, so paintEvent must fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The drawing surface's own colours, as the control was designed.
    m_backColor = kButtonFace;
    m_foreColor = kButtonText;
    // Lines in the order they were created, on the design surface.
    m_lines[kBottom] = LineElement{0, 1, true, 60, 2520, 3030, 2520};
    m_lines[kRight] = LineElement{0, 1, true, 3030, 60, 3030, 2520};
    m_lines[kLeft] = LineElement{0, 1, true, 60, 60, 60, 2520};
    m_lines[kTop] = LineElement{0, 1, true, 60, 60, 3030, 60};
    resize(Twips::toPixels(kDesignWidthTwips), Twips::toPixels(kDesignHeightTwips));
}

Plimsor::Plimsor(QWidget *parent) : Plimsor(Blank{}, parent)
{
    InitProperties();
}

Plimsor::~Plimsor() = default;

void Plimsor::PropertyChanged(const QString &name)
{
    emit propertyChanged(name);
}

QFont Plimsor::AmbientFont() const
{
    if (m_hasAmbientFont)
        return m_ambientFont;
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

int Plimsor::widthTwips() const
{
    return Twips::fromPixels(width());
}

int Plimsor::heightTwips() const
{
    return Twips::fromPixels(height());
}

// Compares in whole pixels, so a smaller change may do nothing. UserControl_Resize calls this too;
// its guard makes the nested call return at once.
void Plimsor::setSizeTwips(int w, int h)
{
    const QSize px(Twips::toPixels(w), Twips::toPixels(h));
    if (px == size())
        return;
    resize(px);
    // A hidden widget hears of its new size only when shown; the rule must hold now.
    if (!isVisible())
        UserControl_Resize();
}

QSize Plimsor::sizeHint() const
{
    return size();
}

// The picture's size must be in twips before UserControl_Resize fits the control to it. Clearing
// the picture keeps the control's size: the resize rule then takes the picture size from the
// control.
void Plimsor::putPicture(const QPixmap &New_Picture)
{
    m_Picture = New_Picture.isNull() ? QPixmap() : New_Picture;
    if (!m_Picture.isNull()) {
        const QSize hm = pictureHimetric(m_Picture);
        m_PictureWidth = static_cast<std::int32_t>(Twips::fromHimetric(hm.width()));
        m_PictureHeight = static_cast<std::int32_t>(Twips::fromHimetric(hm.height()));
    }
    update(); // the surface is cleared and painted again below
    UserControl_Resize();
    UserControl_Paint();
    PropertyChanged(QStringLiteral("Picture"));
}

// Takes 1 to 10 pixels; any other width brings a message and changes nothing. The twips copy must
// be set before UserControl_Resize, which adds it to the picture's size: at 15 twips a pixel, a
// width of 2 adds 30.
void Plimsor::putBorderWidth(int New_BorderWidth)
{
    if (New_BorderWidth < 1 || New_BorderWidth > 10) {
        showMessage(QStringLiteral("输入值无效!"));
        return;
    }
    m_BorderWidth = static_cast<std::int16_t>(New_BorderWidth);
    m_BorderTwips = static_cast<std::int16_t>(Twips::fromPixels(New_BorderWidth));
    for (LineElement &line : m_lines)
        line.BorderWidth = New_BorderWidth;
    UserControl_Resize();
    PropertyChanged(QStringLiteral("BorderWidth"));
}

void Plimsor::putStyle(int New_Style)
{
    m_Style = New_Style;
    PropertyChanged(QStringLiteral("Style"));
    // A true value put before the style, while the form loads, could not stick on a command
    // button; the change to a toggle style replays it here.
    if (m_formLoading && m_valueWaitsForStyle && m_Style != 命令按钮) {
        m_valueWaitsForStyle = false;
        putValue(true);
    }
}

void Plimsor::beginFormLoad()
{
    m_formLoading = true;
    // A zero timer fires once control is back in the event loop, so the flag covers the puts made
    // before that. With the control as context, it does not fire after the control is deleted.
    QTimer::singleShot(0, this, [this] {
        m_formLoading = false;
        m_valueWaitsForStyle = false;
    });
}

// The value changes only through the flip in UserControl_MouseUp, so the host gets the mouse
// events of a click. Putting true on an unset toggle button raises it on the move, presses it,
// sets the value at the release, and the last move leaves it down, since a set toggle ignores
// hovering. A command button has no flip and keeps its value.
void Plimsor::putValue(bool New_Value)
{
    if (New_Value == m_Value)
        return;
    if (m_formLoading)
        m_valueWaitsForStyle = New_Value && m_Style == 命令按钮;
    // A simulated click: hover at the corner, press, release, leave. The release of a
    // toggle button flips the value; this put never writes it itself.
    QPointer<Plimsor> self(this);
    // The handlers take references the host may write to, so each step gets fresh copies. A false
    // result means that a handler deleted the control, and none of its members may be touched
    // after that.
    const auto run = [&](void (Plimsor::*handler)(short &, short &, float &, float &), short button, float xy) {
        short b = button, s = 0;
        float x = xy, y = xy;
        (this->*handler)(b, s, x, y);
        return !self.isNull();
    };
    // The corner 0,0 counts as inside, which the flip at the release requires; -1,-1 lies outside
    // and ends the hover and the watching.
    if (!run(&Plimsor::UserControl_MouseMove, 0, 0) || !run(&Plimsor::UserControl_MouseDown, 1, 0)
        || !run(&Plimsor::UserControl_MouseUp, 1, 0) || !run(&Plimsor::UserControl_MouseMove, 0, -1))
        return;
    PropertyChanged(QStringLiteral("Value"));
}

void Plimsor::putBackColor(uint New_BackColor)
{
    m_backColor = New_BackColor;
    UserControl_Paint();
    PropertyChanged(QStringLiteral("BackColor"));
}

void Plimsor::putFont(const QFont &New_Font)
{
    setFont(New_Font);
    UserControl_Paint();
    PropertyChanged(QStringLiteral("Font"));
}

void Plimsor::putForeColor(uint New_ForeColor)
{
    m_foreColor = New_ForeColor;
    UserControl_Paint();
    PropertyChanged(QStringLiteral("ForeColor"));
}

void Plimsor::putMouseIcon(const QPixmap &New_MouseIcon)
{
    m_mouseIcon = New_MouseIcon;
    applyMousePointer();
    PropertyChanged(QStringLiteral("MouseIcon"));
}

// Refuses numbers beyond 16 bits, returning false with nothing changed; unknown numbers within the
// range are kept and show as the arrow.
bool Plimsor::putMousePointer(int New_MousePointer)
{
    if (New_MousePointer < INT16_MIN || New_MousePointer > INT16_MAX)
        return false;
    m_mousePointer = static_cast<std::int16_t>(New_MousePointer);
    applyMousePointer();
    PropertyChanged(QStringLiteral("MousePointer"));
    return true;
}

void Plimsor::putCaption(const QString &New_Caption)
{
    m_Caption = New_Caption;
    UserControl_Paint();
    PropertyChanged(QStringLiteral("Caption"));
}

void Plimsor::putFont3D(int New_Font3D)
{
    // Shows at the next repaint.
    m_Font3D = New_Font3D;
    PropertyChanged(QStringLiteral("Font3D"));
}

void Plimsor::applyMousePointer()
{
    // A cursor made from a pixmap alone has its hot spot at the centre.
    if (m_mousePointer == 自定义 && !m_mouseIcon.isNull())
        setCursor(QCursor(m_mouseIcon));
    else if (m_mousePointer == 标准 || m_mousePointer == 自定义)
        unsetCursor();
    else
        setCursor(pointerShape(m_mousePointer));
}

// Font, caption and 3-D mode are set directly, with no PropertyChanged, unlike the properties set
// through their puts. The starting size of 375 twips is 25 pixels at 15 twips each.
void Plimsor::InitProperties()
{
    SetButtonState(UP);
    setSizeTwips(375, 375);
    putBorderWidth(1);
    m_Picture = QPixmap();
    putStyle(命令按钮);
    putValue(false);
    setFont(AmbientFont());
    m_Caption = defaultCaption();
    m_Font3D = 无;
}

// Order matters: Style comes before Value, because the simulated click flips only a toggle button,
// and the look is set first, so that a stored true value can leave the button down afterwards.
void Plimsor::ReadProperties(PropertyBag &bag)
{
    SetButtonState(AmbientUserMode() ? Flat : UP);
    putPicture(bag.ReadProperty(QStringLiteral("Picture")).value<QPixmap>());
    putBorderWidth(bag.ReadProperty(QStringLiteral("BorderWidth"), 1).toInt());
    putStyle(bag.ReadProperty(QStringLiteral("Style"), 1).toInt());
    putValue(bag.ReadProperty(QStringLiteral("Value"), false).toBool());
    putCaption(bag.ReadProperty(QStringLiteral("Caption"), defaultCaption()).toString());
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), kButtonFace).toUInt();
    const QVariant storedFont = bag.ReadProperty(QStringLiteral("Font"));
    setFont(storedFont.canConvert<QFont>() ? storedFont.value<QFont>() : AmbientFont());
    m_foreColor = bag.ReadProperty(QStringLiteral("ForeColor"), kButtonText).toUInt();
    putMouseIcon(bag.ReadProperty(QStringLiteral("MouseIcon")).value<QPixmap>());
    const int pointer = bag.ReadProperty(QStringLiteral("MousePointer"), 0).toInt();
    // A plain cast would wrap, turning 70000 into 4464, so an out-of-range number reads as 0
    // instead.
    m_mousePointer = (pointer < INT16_MIN || pointer > INT16_MAX) ? std::int16_t(0) : static_cast<std::int16_t>(pointer);
    applyMousePointer();
    m_Font3D = bag.ReadProperty(QStringLiteral("Font3D"), 0).toInt();
    update();
}

// The third arguments are the defaults and match those ReadProperties falls back on. Change both
// together, or a value left out as the default would come back different.
void Plimsor::WriteProperties(PropertyBag &bag) const
{
    const QVariant none;
    bag.WriteProperty(QStringLiteral("Picture"), m_Picture.isNull() ? none : QVariant(m_Picture), none);
    bag.WriteProperty(QStringLiteral("BorderWidth"), QVariant::fromValue<short>(m_BorderWidth), QVariant::fromValue<short>(1));
    bag.WriteProperty(QStringLiteral("Style"), QVariant::fromValue<int>(m_Style), QVariant::fromValue<short>(1));
    bag.WriteProperty(QStringLiteral("Value"), QVariant(m_Value), QVariant::fromValue<short>(0));
    bag.WriteProperty(QStringLiteral("BackColor"), QVariant::fromValue<uint>(m_backColor), QVariant::fromValue<uint>(kButtonFace));
    bag.WriteProperty(QStringLiteral("Font"), QVariant(font()), QVariant(AmbientFont()));
    bag.WriteProperty(QStringLiteral("ForeColor"), QVariant::fromValue<uint>(m_foreColor), QVariant::fromValue<uint>(kButtonText));
    bag.WriteProperty(QStringLiteral("MouseIcon"), m_mouseIcon.isNull() ? none : QVariant(m_mouseIcon), none);
    bag.WriteProperty(QStringLiteral("MousePointer"), QVariant::fromValue<short>(m_mousePointer), QVariant::fromValue<short>(0));
    bag.WriteProperty(QStringLiteral("Caption"), m_Caption, defaultCaption());
    bag.WriteProperty(QStringLiteral("Font3D"), QVariant::fromValue<int>(m_Font3D), QVariant::fromValue<short>(0));
}
