#include "core/module1_placement.h"

#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "platform/settings/settings.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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
    Settings::SaveSetting(section, kResolution, GetScreenResolution());
    Settings::SaveSetting(section, kTop, QString::number(pixelsToTwips(form->y())));
    Settings::SaveSetting(section, kLeft, QString::number(pixelsToTwips(form->x())));
    Settings::SaveSetting(section, kWidth, QString::number(pixelsToTwips(form->width())));
    Settings::SaveSetting(section, kHeight, QString::number(pixelsToTwips(form->height())));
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
        if (auto top = twipsSetting(section, kTop, screenH / 4))
            form->move(form->x(), twipsToPixels(*top));
        if (auto left = twipsSetting(section, kLeft, screenW / 4))
            form->move(twipsToPixels(*left), form->y());
        if (auto width = twipsSetting(section, kWidth, screenW / 2))
            form->resize(twipsToPixels(*width), form->height());
        if (auto height = twipsSetting(section, kHeight, screenH / 2))
            form->resize(form->width(), twipsToPixels(*height));
    } else if (saved == QLatin1String("1")) {
        form->setWindowState((form->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    } else if (saved == QLatin1String("2")) {
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    } else {
        form->move(twipsToPixels(screenW / 4), twipsToPixels(screenH / 4));
        form->resize(twipsToPixels(screenW / 2), twipsToPixels(screenH / 2));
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
