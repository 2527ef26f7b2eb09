// The about window: what it shows, its hover underline, its links and the system information.
#include "platform/runtime/forms.h"
#include "shell/about.h"
#include "shell/settings_facade.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// QDesktopServices calls a URL handler by its slot name, so this class needs Q_OBJECT and a public
// slot taking one QUrl. The moc file included at the end supplies the code behind it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of opening; the link test reads it by index, so its click order matters.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST(About, ShowsTitleVersionAndTheMakersLinksFromTheSettings)
{
    // This is written before the form loads. The made-up address can reach Label8 below only
    // through the setting.
    UserSettings::setText(UserSettings::kWebSection, UserSettings::kProductPageKey, QStringLiteral("https://maker.test/p"));
    frmAbout f;
    f.Form_Load();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("关于 Orvenda"));
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("Orvenda"));
    // The version is the build's own, three numbers.
    EXPECT_EQ(f.lblVersion->text(), QStringLiteral("版本 %1.%2.%3")
                                        .arg(QUORBEL_VERSION_MAJOR)
                                        .arg(QUORBEL_VERSION_MINOR)
                                        .arg(QUORBEL_VERSION_PATCH));
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Brenmoor软件园：https://maker.test/p"));
    EXPECT_TRUE(f.Label5->text().startsWith(QStringLiteral("Email：") + UserSettings::FeedbackMail()));
    EXPECT_TRUE(f.cmdOK->isDefault());
    Forms::Reset();
}

TEST(About, TheUnderlineFollowsThePointerFromLinkToLink)
{
    frmAbout f;
    f.Form_Load();
    // A child widget reports isVisible() as false while its window is hidden. Without this show(),
    // the first check on Line2 would prove nothing and the later ones could not pass.
    f.show();
    EXPECT_FALSE(f.Line2->isVisible());
    for (QLabel *l : {f.Label8, f.Label9}) {
        // A plain hover: no button takes part. sendEvent() delivers it before returning, so the
        // underline can be checked at once without waiting.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), l->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(l, &move);
        EXPECT_TRUE(f.Line2->isVisible());
        // The line is one pixel high and lies directly under the label. A label at y = 100 with
        // height 12 covers rows 100 to 111, so the line belongs at 112, as wide as the label.
        EXPECT_EQ(f.Line2->geometry(), QRect(l->x(), l->y() + l->height(), l->width(), 1));
    }
    // This event goes to the form itself, as a move over its bare surface does, so leaving the
    // links has to be noticed by the form and not by a label.
    QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), f.mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &away);
    EXPECT_FALSE(f.Line2->isVisible());
    Forms::Reset();
}

TEST(About, LinksOpenThePagesAndTheMail)
{
    UrlCatcher catcher;
    // Each scheme a link may use is diverted to the catcher, so the clicks below start neither a
    // browser nor a mail program.
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    frmAbout f;
    f.Form_Load();
    for (QLabel *l : {f.Label8, f.Label9, f.Label5}) {
        // For a release, the button that went up is named as the cause, while the set of buttons
        // still held is already empty.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), l->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(l, &up);
    }
    // The handlers come off before the ASSERT below, which leaves the test at once on failure, so
    // they are removed on that path too.
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // An ASSERT and not an EXPECT, because the lines below index entries 0 to 2.
    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0].toString(), UserSettings::ProductPage());
    EXPECT_EQ(catcher.urls[1].toString(), UserSettings::HomePage());
    EXPECT_EQ(catcher.urls[2].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(catcher.urls[2].toString(QUrl::FullyDecoded).contains(QStringLiteral("软件名称：Orvenda")));
    // A copy to a second and a blind copy to a third address of the maker.
    const QUrlQuery query(catcher.urls[2]);
    // In a mailto address the path is the main recipient, and the copies travel as query items,
    // hence the two ways of reading them.
    EXPECT_EQ(catcher.urls[2].path(), UserSettings::FeedbackMail());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded), UserSettings::WebmasterMail());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bcc"), QUrl::FullyDecoded), UserSettings::ServiceMail());
    // Were these two addresses equal, the cc and bcc checks above could not tell a swapped pair
    // from a right one.
    EXPECT_NE(UserSettings::WebmasterMail(), UserSettings::ServiceMail());
    Forms::Reset();
}

TEST(About, EveryLineIsShownWholeInsideTheWindow)
{
    // The maker's addresses come from the settings, as long as they may be.
    using namespace UserSettings;
    const QString longMail = QStringLiteral("suggestions.for.the.orvenda.player@customer-feedback.brenmoor-software.example.com");
    const QString longerMail = QStringLiteral("the.webmaster.of.all.our.pages@mail.brenmoor-network-and-software.example.org");
    const QString longPage = QStringLiteral("https://www.brenmoor-software.example.com/downloads/orvenda/latest/index.html");
    // Each row lengthens different texts. The third keeps the first mail address short, so the
    // second line of Label5 alone has to set the width needed.
    const struct {
        const char *name;
        QString feedback, webmaster, product, home;
    } rows[] = {
        {"as shipped", kFeedbackMailDefault, kWebmasterMailDefault, kProductPageDefault, kHomePageDefault},
        {"long mail addresses", longMail, longerMail, kProductPageDefault, kHomePageDefault},
        {"a long second address", kFeedbackMailDefault, longerMail, kProductPageDefault, kHomePageDefault},
        {"long web pages", kFeedbackMailDefault, kWebmasterMailDefault, longPage, longPage},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // All four settings are written for each row because they outlast the form: without this,
        // the long second address of row three would still be there in row four.
        setText(kWebSection, kFeedbackMailKey, row.feedback);
        setText(kWebSection, kWebmasterMailKey, row.webmaster);
        setText(kWebSection, kProductPageKey, row.product);
        setText(kWebSection, kHomePageKey, row.home);
        frmAbout f;
        f.Form_Load();
        f.show();
        // Each address is shown on a line of its own.
        EXPECT_EQ(f.Label5->text().split(QLatin1Char('\n')),
                  (QStringList{QStringLiteral("Email：") + row.feedback, row.webmaster}));
        EXPECT_TRUE(f.Label9->text().endsWith(row.home));
        // The window never shrinks below its designed size.
        EXPECT_GE(f.width(), 6030 / 15);
        // The divisions come out whole: at least 402 pixels wide and 270 high.
        EXPECT_GE(f.height(), 4050 / 15);
        // This rectangle starts at (0, 0), while a label's geometry is relative to its parent. The
        // two can be compared only for labels placed directly on the form.
        const QRect window = f.rect();
        const QList<QLabel *> labels = f.findChildren<QLabel *>();
        for (QLabel *l : labels) {
            // A label without text has nothing to cut off, so neither its size nor an overlap with
            // it counts.
            if (l->text().isEmpty())
                continue;
            const std::string text = l->text().toStdString();
            // The text has to be measured the way the label draws it. Without the wrap flag a
            // wrapped text would be measured as if it were not wrapped and seem too wide.
            const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
            // The width is the label's own and the height is left ample, so a text that needs more
            // lines shows up as a greater needed height.
            const QRect needed = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 10000), flags, l->text());
            EXPECT_LE(needed.width(), l->contentsRect().width()) << text;
            EXPECT_LE(needed.height(), l->contentsRect().height()) << text;
            EXPECT_GE(l->width(), l->sizeHint().width()) << text;
            EXPECT_GE(l->height(), l->sizeHint().height()) << text;
            EXPECT_TRUE(window.contains(l->geometry())) << text;
            for (QLabel *other : labels)
                if (other != l && !other->text().isEmpty()) {
                    // Touching is allowed, sharing pixels is not: a label at y = 20 with height 15
                    // ends at row 34, so a neighbour starting at 35 does not intersect it.
                    EXPECT_FALSE(l->geometry().intersects(other->geometry())) << text << " / " << other->text().toStdString();
                }
        }
        for (QPushButton *b : f.findChildren<QPushButton *>()) {
            EXPECT_TRUE(window.contains(b->geometry())) << b->text().toStdString();
            for (QLabel *l : labels)
                if (!l->text().isEmpty()) {
                    EXPECT_FALSE(b->geometry().intersects(l->geometry())) << b->text().toStdString() << " / " << l->text().toStdString();
                }
        }
        Forms::Reset();
    }
}

TEST(About, SystemInformationNamesTheLibrariesAndTheAudioDevice)
{
    frmAbout f;
    f.Form_Load();
    QString shown;
    // Armed before the click, because the test counts on click() staying in the dialog's event
    // loop until it closes. The timer fires inside that loop, copies the text and accepts the
    // dialog, which lets click() return.
    QTimer::singleShot(0, [&] {
        if (f.sysInfoDialog) {
            if (auto *text = f.sysInfoDialog->findChild<QPlainTextEdit *>())
                shown = text->toPlainText();
            f.sysInfoDialog->accept();
        }
    });
    f.cmdSysInfo->click();
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // If no dialog or text box was found, shown is still empty and splits into one empty line, so
    // this stops with 1 against 5 before the indexing below.
    ASSERT_EQ(lines.size(), 5) << shown.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("操作系统：")));
    // qVersion() is the version of the Qt library running now, which may differ from the one
    // compiled against.
    EXPECT_EQ(lines[1], QStringLiteral("Qt：") + QString::fromLatin1(qVersion()));
    // This machine's libmpv and FFmpeg answer with their versions.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("libmpv：mpv "))) << lines[2].toStdString();
    EXPECT_FALSE(lines[3].contains(QStringLiteral("不可用"))) << lines[3].toStdString();
    // Tests run SDL on its dummy driver.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("音频设备：dummy"))) << lines[4].toStdString();
    Forms::Reset();
}

#include "about_test.moc"
