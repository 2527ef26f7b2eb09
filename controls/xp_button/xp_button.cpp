/*
 * Keeps the state of a self-drawn push button and turns Qt events into its signals. Setters and
 * event handlers change flags such as m_enabled, m_hoverOn and m_focusOn, then call
 * RedrawButton(), and paintEvent() copies the resulting m_surface to the screen. A mouse click
 * runs from pressHandling(), which stores the button in m_lastButton, through the release to
 * clickHandling(), which lets only button 1 through. The access key joins at that last step, while
 * Space and Return emit click() from the key release. Enter, move and leave events share the hover
 * state.
 */
#include "controls/xp_button/xp_button.h"

#include "platform/controls/vb_input.h"
#include "platform/runtime/property_bag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStringEncoder>

XPButton::XPButton(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    // The name must be set before InitProperties(), which builds the caption from it.
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitProperties();
}

QFont XPButton::ambientFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void XPButton::InitProperties()
{
    QWidget::setFont(ambientFont());
    const QString name = ambientDisplayName();
    // mid(8) drops the first eight characters: "XPButton3" gives "Command3", and a name of eight
    // characters or fewer gives plain "Command".
    m_caption = QStringLiteral("Command") + name.mid(8);
    m_enabled = true;
    QWidget::setEnabled(true);
    m_foreColor = SysColor::WindowFrame;
    m_foreHover = 0;
    SetAccessKey();
}

void XPButton::setEnabled(bool on)
{
    // Set before the redraw so the new look is drawn from it. It is this button's own flag:
    // disabling a parent widget does not change it.
    m_enabled = on;
    QWidget::setEnabled(on);
    RedrawButton(0);
    // A disabled button gets no leave event: its hover ends here.
    if (!on && m_hoverOn)
        endHover();
}

void XPButton::setFont(const QFont &f)
{
    QWidget::setFont(f);
    RedrawButton(0);
}

void XPButton::setCaption(const QString &caption)
{
    m_caption = caption;
    RedrawButton(0);
    SetAccessKey();
}

void XPButton::setForeColor(OleColor c)
{
    m_foreColor = c;
    RedrawButton(0);
}

QChar XPButton::accessKeyOf(const QString &caption)
{
    // Length in bytes of the Chinese ANSI code page.
    QStringEncoder gb("GB18030");
    // A caption of one ASCII character is one byte long and has no access key.
    if (QByteArray(gb.encode(caption)).size() < 2)
        return {};
    const qsizetype p = caption.indexOf(QLatin1Char('&'));
    if (p < 0 || p == caption.size() - 1)
        return {};
    // A single "&" decides at once: "&Open" gives "o". After a doubled one the search goes on
    // behind the pair, so "Save && &Exit" gives "e". Just one pair is skipped; a second pair means
    // no key.
    if (caption.at(p + 1) != QLatin1Char('&'))
        return caption.at(p + 1).toLower();
    const qsizetype q = caption.indexOf(QLatin1Char('&'), p + 2);
    if (q < 0 || q == caption.size() - 1 || caption.at(q + 1) == QLatin1Char('&'))
        return {};
    return caption.at(q + 1).toLower();
}

void XPButton::SetAccessKey()
{
    // The old shortcut goes first, so the previous key stops working even when the new caption has
    // none. The pointer is cleared because the return below may leave it unreplaced.
    delete m_shortcut;
    m_shortcut = nullptr;
    m_accessKey = accessKeyOf(m_caption);
    if (m_accessKey.isNull())
        return;
    m_shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + m_accessKey), this);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (!m_enabled)
            return;
        // clickHandling() refuses any button but 1, and the last mouse press may have been a right
        // one.
        m_lastButton = 1;
        clickHandling();
    });
}

void XPButton::ReadProperties(const PropertyBag &bag)
{
    m_enabled = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
    QWidget::setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont()).value<QFont>());
    m_caption = bag.ReadProperty(QStringLiteral("Caption"), ambientDisplayName()).toString();
    m_foreColor = bag.ReadProperty(QStringLiteral("ForeColor"), ambientForeColor()).toUInt();
    // ForeColor must be read before this line, since it is the default for a missing ForeHover.
    m_foreHover = bag.ReadProperty(QStringLiteral("ForeHover"), m_foreColor).toUInt();
    QWidget::setEnabled(m_enabled);
    SetAccessKey();
}

void XPButton::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, true);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambientFont());
    bag.WriteProperty(QStringLiteral("Caption"), m_caption, ambientDisplayName());
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, QVariant());
    bag.WriteProperty(QStringLiteral("ForeHover"), m_foreHover, ambientForeColor());
}

void XPButton::readClientRect()
{
    m_clientRect = rect();
    m_faceLeft = m_clientRect.left();
    m_faceTop = m_clientRect.top();
    // The right edge is the last pixel column, while the bottom is the full height: a 101 x 25
    // button gives 100 and 25.
    m_faceRight = m_clientRect.width() - 1;
    m_faceBottom = m_clientRect.height();
    m_regionWidth = m_clientRect.width();
    m_regionHeight = m_clientRect.height();
}

void XPButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_surface.isNull())
        p.drawImage(0, 0, m_surface);
}

void XPButton::resizeEvent(QResizeEvent *)
{
    // The face and region sizes must be renewed before drawing.
    readClientRect();
    RedrawButton(0);
}

void XPButton::showEvent(QShowEvent *)
{
    RedrawButton(0);
}

void XPButton::pressHandling(int button, int shift, float x, float y)
{
    if (!m_enabled)
        return;
    emit mouseDown(button, shift, x, y);
    m_lastButton = button;
    // The press draws at once; no pending events are let through here, so no handler can
    // run between the press and its look.
    RedrawButton(1);
}

void XPButton::clickHandling()
{
    if (m_lastButton != 1)
        return;
    RedrawButton(0);
    // repaint() paints immediately, so the released look is visible before a click handler runs,
    // however long it takes.
    repaint();
    emit click();
}

void XPButton::mousePressEvent(QMouseEvent *event)
{
    m_clickArmed = true;
    pressHandling(VbInput::button(event->button()), VbInput::shift(event->modifiers()),
                  static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
}

void XPButton::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp(VbInput::button(event->button()), VbInput::shift(event->modifiers()),
                 static_cast<float>(event->position().x()), static_cast<float>(event->position().y()));
    RedrawButton(0);
    repaint();
    // The platform's click: released over the button after a press on it.
    const bool inside = rect().contains(event->position().toPoint());
    // buttons() holds what is still down after this release. With two buttons held, the first
    // release leaves the click armed and the last one decides; clickHandling() then checks which
    // button was pressed last.
    const bool armed = m_clickArmed && event->buttons() == Qt::NoButton;
    if (event->buttons() == Qt::NoButton)
        m_clickArmed = false;
    if (armed && inside)
        clickHandling();
}

void XPButton::mouseDoubleClickEvent(QMouseEvent *)
{
    // The second press of a double click: a pressed look, but its release is no click.
    m_clickArmed = false;
    if (m_lastButton == 1)
        pressHandling(1, 0, 0, 0);
}

void XPButton::endHover()
{
    // The state is cleared before the signal, so a mouseOut() handler already sees HoverOn() as
    // false.
    m_hoverOn = false;
    m_enteredWithoutMove = false;
    m_moveLatch = 0;
    RedrawButton(0);
    emit mouseOut();
}

void XPButton::mouseMoveEvent(QMouseEvent *event)
{
    const int button = VbInput::buttons(event->buttons());
    const int shift = VbInput::shift(event->modifiers());
    const float x = static_cast<float>(event->position().x());
    const float y = static_cast<float>(event->position().y());
    // 0 is no button and 1 the left alone. Moves with another button held skip the hover logic and
    // just raise mouseMove().
    if (button < 2) {
        const bool over = m_enabled && rect().contains(event->position().toPoint());
        if (!over) {
            // Only a held button brings moves from outside; the hover has ended then.
            if (m_moveLatch == 0)
                return;
            if (m_hoverOn)
                endHover();
            else
                RedrawButton(0);
        } else if (m_enteredWithoutMove) {
            // The enter already drew the hover and raised MouseOver: this move is the one
            // that came with it, so it raises MouseMove and leaves the latch open.
            m_enteredWithoutMove = false;
        } else {
            // The latch limits repeated moves. After an enter, the first move passes through the
            // branch above, the second sets the latch to 1 and still raises mouseMove(), and the
            // third stops here.
            if (m_moveLatch == 1)
                return;
            m_moveLatch = 1;
            if (button == 0 && !m_hoverOn) {
                m_hoverOn = true;
                m_moveLatch = 0;
                RedrawButton(0);
                emit mouseOver();
            } else if (button == 1) {
                // The hover flag is true just while the pressed face is drawn; no mouseOver() goes
                // with it.
                m_hoverOn = true;
                RedrawButton(1);
                m_hoverOn = false;
            }
        }
    }
    emit mouseMove(button, shift, x, y);
}

void XPButton::enterEvent(QEnterEvent *)
{
    // Entering with a button held starts no hover.
    if (!m_enabled || m_hoverOn || QApplication::mouseButtons() != Qt::NoButton)
        return;
    m_hoverOn = true;
    m_moveLatch = 0;
    m_enteredWithoutMove = true;
    RedrawButton(0);
    emit mouseOver();
}

void XPButton::leaveEvent(QEvent *)
{
    if (m_hoverOn)
        endHover();
    // endHover() resets these too, but a drag with the left button can leave the latch at 1 with
    // no hover on; the next visit needs it open.
    m_moveLatch = 0;
    m_enteredWithoutMove = false;
}

void XPButton::keyPressEvent(QKeyEvent *event)
{
    const int code = VbInput::keyCode(event->key());
    const int shift = VbInput::shift(event->modifiers());
    // Remembered so that a release clicks only if the same key was the last one pressed here.
    // Space down, another key down, Space up gives no click.
    m_lastKeyCode = code;
    if (code == VbKey::Space || code == VbKey::Return)
        RedrawButton(1);
    else if (code == VbKey::Left || code == VbKey::Right)
        focusNextChild();
    else if (code == VbKey::Down || code == VbKey::Up)
        focusPreviousChild();
    emit keyDown(code, shift);
    const QString text = event->text();
    // Only characters with codes below 256 are reported: "a" raises keyPress(97), a Chinese
    // character raises nothing.
    if (!text.isEmpty() && text.at(0).unicode() < 256)
        emit keyPress(text.at(0).unicode());
}

void XPButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;  // a held key comes up once, at its real release
    const int code = VbInput::keyCode(event->key());
    if ((code == VbKey::Return && m_lastKeyCode == VbKey::Return) || (code == VbKey::Space && m_lastKeyCode == VbKey::Space)) {
        RedrawButton(0);
        // Counts as a left click from here on. click() is emitted before keyUp().
        m_lastButton = 1;
        repaint();
        emit click();
    }
    emit keyUp(code, VbInput::shift(event->modifiers()));
}

void XPButton::focusInEvent(QFocusEvent *)
{
    m_focusOn = true;
    if (m_enabled) {
        // Gaining focus resets the button to left, replacing an earlier right press; a later mouse
        // press stores its own.
        m_lastButton = 1;
        RedrawButton(0);
    }
}

void XPButton::focusOutEvent(QFocusEvent *)
{
    m_focusOn = false;
    RedrawButton(0);
}
