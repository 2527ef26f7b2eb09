/*
 * Paints a pixmap and turns Qt mouse events into signals with VB style codes and twip positions. A
 * click is assembled from two events: the press sets m_pressedInside, and the release tests and
 * clears it.
 */
#include "platform/controls/image_control.h"

#include "platform/controls/vb_input.h"
#include "platform/runtime/numbers.h"

#include <QMouseEvent>
#include <QPainter>

ImageControl::ImageControl(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    // Qt fills no background, so areas the picture leaves free show what lies behind.
    setAttribute(Qt::WA_NoSystemBackground);
}

void ImageControl::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void ImageControl::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void ImageControl::moveTwips(int left, int top, int width, int height)
{
    setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void ImageControl::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (m_stretch)
        p.drawPixmap(rect(), m_picture);
    else
        p.drawPixmap(0, 0, m_picture);
}

void ImageControl::mousePressEvent(QMouseEvent *e)
{
    // Pressing another button clears the flag, so a right press during a left one cancels the
    // click.
    m_pressedInside = e->button() == Qt::LeftButton;
    emit mouseDown(VbInput::button(e->button()), VbInput::shift(e->modifiers()), e->position().x() * kTwipsPerPixel,
                   e->position().y() * kTwipsPerPixel);
}

void ImageControl::mouseMoveEvent(QMouseEvent *e)
{
    emit mouseMoved(VbInput::buttons(e->buttons()), VbInput::shift(e->modifiers()), e->position().x() * kTwipsPerPixel,
                    e->position().y() * kTwipsPerPixel);
}

void ImageControl::mouseReleaseEvent(QMouseEvent *e)
{
    // Worked out before the flag is cleared; releasing outside the control gives mouseUp without
    // clicked.
    const bool click = m_pressedInside && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressedInside = false;
    emit mouseUp(VbInput::button(e->button()), VbInput::shift(e->modifiers()), e->position().x() * kTwipsPerPixel,
                 e->position().y() * kTwipsPerPixel);
    if (click)
        emit clicked();
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends the second press here instead of to mousePressEvent, so it emits no mouseDown, and
    // its release emits mouseUp but no second clicked.
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}
