// Menu items that open other windows, the maker's pages or a feedback mail.
#include "shell/main_form.h"

#include "platform/controls/list_view.h"
#include "platform/runtime/app.h"
#include "shell/about.h"
#include "shell/associations/flies_link.h"
#include "shell/instructions.h"
#include "shell/skin.h"
#include "shell/f_option.h"
#include "shell/page_opener.h"
#include "shell/settings_facade.h"

#include <QDate>
#include <QLocale>
#include <QMenu>
#include <QUrl>

// Each connection has the main window as its context object, so Qt drops it when the window is
// destroyed. Call this once: connections to lambdas are not recognised as duplicates, and a second
// call would make every click act twice.
void MainForm::connectPageMenus()
{
    connect(menu文件类型管理, &QAction::triggered, this, [] { FOption::showWindow(); });
    connect(menu设置文件关联, &QAction::triggered, this, [this] { FliesLink::showModal(this); });
    connect(menu关于, &QAction::triggered, this, [this] { frmAbout::showModal(this); });
    connect(menu使用说明, &QAction::triggered, this, [] { userage::showWindow(); });
    connect(menu标题栏颜色, &QAction::triggered, this, [this] { SkinPic::showModal(this); });
    connectWebSearchMenus();
    // The address is read at the click, not when the menu is connected.
    connect(menu查看最新版本, &QAction::triggered, this, [] { PageOpener::openPage(UserSettings::ProductPage()); });
    connect(menu软件作者网站, &QAction::triggered, this, [] { PageOpener::openPage(UserSettings::HomePage()); });
    connect(menu作者的其他软件, &QAction::triggered, this, [] { PageOpener::openPage(UserSettings::HomePage()); });
    connect(menu定制软件, &QAction::triggered, this, [] { PageOpener::openPage(UserSettings::CustomSoftwarePage()); });
    connect(menu给作者提建议, &QAction::triggered, this, [this] { menu给作者提建议_Click(); });
    // Button 2 is the right button. The signal's coordinates are ignored: the menu pops up at the
    // global cursor position.
    connect(ListView1, &ListView::mouseDown, this, [this](int button, int, int, int) {
        if (button == 2)
            menu文件列表->popup(QCursor::pos());
    });
}

void MainForm::menu显示播放界面_Click()
{
    // A minimised window stays minimised; a hidden one comes back as it was.
    if (isHidden())
        setVisible(true);
}

// Only builds the link and opens nothing; version and date are those at the call. The body is a
// form whose runs of spaces leave room for the sender's answers.
QString MainForm::feedbackMailLink(const QString &to, const QString &cc, const QString &bcc)
{
    const QString version = QStringLiteral("%1.%2.%3").arg(App::Major()).arg(App::Minor()).arg(App::Revision());
    const QStringList lines = {
        QStringLiteral("软件名称：Orvenda"),
        QStringLiteral("   版本：") + version,
        QStringLiteral("  建议人姓名：") + QString(5, QLatin1Char(' ')),
        QStringLiteral("Email：") + QString(6, QLatin1Char(' ')),
        QStringLiteral(" 联系地址：") + QString(6, QLatin1Char(' ')),
        QStringLiteral(" 邮编：") + QString(5, QLatin1Char(' ')),
        QStringLiteral(" 电话：") + QString(5, QLatin1Char(' ')),
        QStringLiteral(" 手机：") + QString(5, QLatin1Char(' ')),
        QStringLiteral(" 日期：") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
    };
    const QString subject = QStringLiteral("关于\"Orvenda\"的建议");
    // Every part is percent-encoded, so no text can add parameters of its own to the link.
    auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // cc is always written, even when empty, so the "?" has a fixed place and the other parameters
    // follow with "&". In the encoded parts a space becomes %20, "@" becomes %40 and each line end
    // %0D%0A; Chinese text becomes its UTF-8 bytes, so the result is plain ASCII and fromLatin1
    // loses nothing.
    return QStringLiteral("mailto:") + enc(to) + QStringLiteral("?cc=") + enc(cc) + QStringLiteral("&bcc=") + enc(bcc) +
           QStringLiteral("&subject=") + enc(subject) + QStringLiteral("&body=") + enc(lines.join(QStringLiteral("\r\n")));
}

void MainForm::menu给作者提建议_Click()
{
    const QString link = feedbackMailLink(UserSettings::FeedbackMail(), UserSettings::WebmasterMail(), UserSettings::WebmasterMail());
    // The bare address goes along with the link because openMail() shows it to the user when no
    // mail program starts.
    PageOpener::openMail(link, UserSettings::FeedbackMail());
}
