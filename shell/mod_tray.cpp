#include "shell/mod_tray.h"

#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace modTray {

namespace {

QPointer<QSystemTrayIcon> &trayIcon()
{
    static QPointer<QSystemTrayIcon> icon;
    return icon;
}

} // namespace

QString cutToBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const int len = int(text.mid(i, pair ? 2 : 1).toUtf8().size());
        if (bytes + len > maxBytes)
            break;
        bytes += len;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

bool available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool shownInTray()
{
    // isVisible() only says show() was called; the host must be there too.
    QSystemTrayIcon *icon = trayIcon();
    return icon && icon->isVisible() && available();
}

QSystemTrayIcon *AddTrayIcon(QWidget *owner, const QString &tip, const QString &iconFile, int)
{
    RemoveTrayIcon();
    QIcon picture = (!iconFile.isEmpty() && QFileInfo::exists(iconFile)) ? QIcon(iconFile) : owner->windowIcon();
    auto *icon = new QSystemTrayIcon(picture, owner);
    icon->setToolTip(cutToBytes(tip, 127));
    trayIcon() = icon;
    // Shown even without a tray host: one that starts later then gets the icon.
    icon->show();
    return icon;
}

void ShowTrayBalloon(QWidget *, const QString &text, const QString &title, int iconKind)
{
    QSystemTrayIcon *icon = trayIcon();
    // Without a tray host a balloon would have nowhere to go.
    if (!icon || !available())
        return;
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    switch (iconKind) {
    case 1: kind = QSystemTrayIcon::Information; break;
    case 2: kind = QSystemTrayIcon::Warning; break;
    case 3: kind = QSystemTrayIcon::Critical; break;
    default: break;
    }
    icon->showMessage(cutToBytes(title, 63), cutToBytes(text, 255), kind);
}

void RemoveTrayIcon()
{
    if (QSystemTrayIcon *icon = trayIcon()) {
        icon->hide();
        icon->deleteLater();
    }
    trayIcon() = nullptr;
}

QSystemTrayIcon *icon()
{
    return trayIcon();
}

} // namespace modTray
