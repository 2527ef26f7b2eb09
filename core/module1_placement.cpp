#include "core/module1_placement.h"

#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "platform/settings/settings.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace Module1 {

namespace {

const QString kResolution = QStringLiteral("分辨率");
const QString kTop = QStringLiteral("上");
const QString kLeft = QStringLiteral("左");
const QString kWidth = QStringLiteral("宽");
const QString kHeight = QStringLiteral("高");

QSize screenPixels()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

std::optional<double> twipsSetting(const QString &section, const QString &key, double defaultTwips)
{
    const QString text = Settings::GetSetting(section, key, QLocale::c().toString(defaultTwips, 'g', 12));
    bool ok = false;
    const double v = QLocale::c().toDouble(Text::Trim(text), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// The frame's corner, as SaveFormPosition reads it (QWidget::pos). Once the window exists
// QWidget::move places the inner window there while the window manager has not yet told
// the frame's size, and every start would creep by the caption's height; the frame
// position of the native window is what the manager honours before and after mapping.
void moveFrameTo(QWidget *form, const QPoint &pos)
{
    if (QWindow *handle = form->windowHandle())
        handle->setFramePosition(pos);
    else
        form->move(pos);
}

QPoint framePos(const QWidget *form)
{
    if (const QWindow *handle = form->windowHandle())
        return handle->framePosition();
    return form->pos();
}

// A caption above, below or beside every screen cannot be grabbed: bring it back onto the
// screen it is nearest to, inside the area free of panels.
QPoint captionOnScreen(const QPoint &pos, int width)
{
    constexpr int kCaptionHeight = 30; // pixels; the frame's own height is known only once mapped
    constexpr int kGrabWidth = 100;    // so much of the caption must be on a screen
    const QRect caption(pos, QSize(std::max(width, 1), kCaptionHeight));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *s : screens) {
        const QRect free = s->availableGeometry();
        const QRect seen = free.intersected(caption);
        if (caption.top() >= free.top() && caption.bottom() <= free.bottom()
            && seen.width() >= std::min(kGrabWidth, caption.width()))
            return pos;
    }
    const QScreen *nearest = QGuiApplication::screenAt(caption.center());
    if (!nearest)
        nearest = QGuiApplication::primaryScreen();
    if (!nearest)
        return pos;
    const QRect free = nearest->availableGeometry();
    const int grab = std::min(kGrabWidth, caption.width());
    const int x = std::clamp(pos.x(), free.left() - caption.width() + grab, std::max(free.left(), free.right() - grab));
    const int y = std::clamp(pos.y(), free.top(), std::max(free.top(), free.bottom() - kCaptionHeight));
    return QPoint(x, y);
}

} // namespace

QString GetScreenResolution()
{
    const QSize s = screenPixels();
    // Screen twips / 15 are the logical pixels.
    return QString::number(s.width()) + QLatin1Char('*') + QString::number(s.height());
}

void SaveFormPosition(QWidget *form)
{
    if (!form)
        return;
    const QString section = form->objectName();
    if (form->isMaximized()) {
        Settings::SaveSetting(section, kResolution, QStringLiteral("2"));
        return;
    }
    if (form->isMinimized()) {
        Settings::SaveSetting(section, kResolution, QStringLiteral("1"));
        return;
    }
    // One write for the five: a player window saves on every switch of entries.
    Settings::SaveSettings(section, {{kResolution, GetScreenResolution()},
                                     {kTop, QString::number(pixelsToTwips(form->y()))},
                                     {kLeft, QString::number(pixelsToTwips(form->x()))},
                                     {kWidth, QString::number(pixelsToTwips(form->width()))},
                                     {kHeight, QString::number(pixelsToTwips(form->height()))}});
}

void LoadFormPosition(QWidget *form)
{
    if (!form)
        return;
    const QString section = form->objectName();
    const QSize px = screenPixels();
    const double screenW = double(px.width()) * kTwipsPerPixel;
    const double screenH = double(px.height()) * kTwipsPerPixel;
    const QString saved = Settings::GetSetting(section, kResolution, QStringLiteral("000"));

    if (saved == GetScreenResolution()) {
        // A bound that does not read as a number stays as the window has it.
        QPoint pos = framePos(form);
        if (auto top = twipsSetting(section, kTop, screenH / 4))
            pos.setY(twipsToPixels(*top));
        if (auto left = twipsSetting(section, kLeft, screenW / 4))
            pos.setX(twipsToPixels(*left));
        QSize size = form->size();
        if (auto width = twipsSetting(section, kWidth, screenW / 2))
            size.setWidth(twipsToPixels(*width));
        if (auto height = twipsSetting(section, kHeight, screenH / 2))
            size.setHeight(twipsToPixels(*height));
        form->resize(size);
        moveFrameTo(form, captionOnScreen(pos, size.width()));
    } else if (saved == QLatin1String("1")) {
        form->setWindowState((form->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    } else if (saved == QLatin1String("2")) {
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    } else {
        // Centred at half the screen, unless the window needs more room at its first size.
        const QSize least = form->property(kMinimumFirstSizeProperty).toSize();
        const int w = std::max(twipsToPixels(screenW / 2), least.width());
        const int h = std::max(twipsToPixels(screenH / 2), least.height());
        form->resize(w, h);
        moveFrameTo(form, QPoint(std::max(0, (px.width() - w) / 2), std::max(0, (px.height() - h) / 2)));
    }
}

} // namespace Module1

namespace RoundAng {

bool DragWindow(QWidget *form)
{
    if (!form)
        return false;
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow *handle = form->window()->windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace RoundAng
