/*
 * Hands a web address or a mailto link to the desktop; when that is refused, shows the address in
 * a message box and returns false.
 */
#include "shell/page_opener.h"

#include "platform/runtime/msg_box.h"

#include <QDesktopServices>
#include <QUrl>

namespace PageOpener {

bool openPage(const QString &address)
{
    if (QDesktopServices::openUrl(QUrl(address)))
        return true;
    MsgBox(QStringLiteral("无法打开网页：系统中没有可以打开网页的浏览器。\r\n请在浏览器中手动打开以下地址：\r\n") + address,
           Vb::vbExclamation);
    return false;
}

bool openMail(const QString &link, const QString &to)
{
    // StrictMode makes a malformed link invalid instead of repairing it.
    if (QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode)))
        return true;
    MsgBox(QStringLiteral("无法启动邮件程序：系统中没有可以写邮件的程序。\r\n请手动发送邮件到以下地址：\r\n") + to,
           Vb::vbExclamation);
    return false;
}

} // namespace PageOpener
