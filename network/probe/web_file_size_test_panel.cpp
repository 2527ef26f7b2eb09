// The size probe control's face: a panel for trying an address by hand.
#include "network/probe/web_file_size_test.h"

#include "platform/settings/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("WebFileSizeTest");
const QString kTestUrlKey = QStringLiteral("TestUrl");
// Kept in the settings so that a site can name its own test server and login.
const QString kTestUrlDefault = QStringLiteral("ftp://tester:sable_quiver@192.0.2.21/");

constexpr int kTwipsPerPixel = 15;

} // namespace

QString WebFileSizeTest::defaultTestUrl()
{
    return Settings::GetSetting(kSection, kTestUrlKey, kTestUrlDefault);
}

void WebFileSizeTest::buildPanel()
{
    resize(9210 / kTwipsPerPixel, 5550 / kTwipsPerPixel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 192, 192));
    setPalette(pal);

    auto label = [this](const QString &caption, int x, int y) {
        auto *l = new QLabel(caption, this);
        l->move(x, y);
        return l;
    };
    auto edit = [this](int x, int y, int w) {
        auto *e = new QLineEdit(this);
        e->setGeometry(x, y, w, 22);
        return e;
    };
    Label4 = label(QStringLiteral("URL"), 10, 13);
    // The stored address may carry a password: the box shows it masked.
    Text1 = edit(80, 10, 430);
    Text1->setText(WithMaskedPassword(defaultTestUrl()));
    Command1 = new QPushButton(QStringLiteral("测试"), this);
    Command1->setGeometry(520, 9, 80, 24);
    Label1 = label(QStringLiteral("FTP User"), 10, 43);
    Text4 = edit(80, 40, 150);
    Text4->setText(QStringLiteral("anonymous"));
    Label2 = label(QStringLiteral("FTP Pass"), 250, 43);
    Text5 = edit(320, 40, 190);
    Text5->setEchoMode(QLineEdit::Password);
    Text5->setText(QStringLiteral("guest@example.com"));
    Label5 = label(QStringLiteral("参考："), 10, 73);
    Text2 = edit(80, 70, 520);
    Label3 = label(QStringLiteral("上传信息:"), 10, 100);
    Text_UP = new QPlainTextEdit(this);
    Text_UP->setGeometry(10, 118, 590, 150);
    Text_UP->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_UP->setReadOnly(true);
    Label6 = label(QStringLiteral("测试结果："), 10, 276);
    Label7 = label(QStringLiteral("文件大小："), 10, 303);
    Text3 = edit(80, 300, 200);
    Label8 = label(QStringLiteral("新网址："), 10, 333);
    Text6 = edit(80, 330, 520);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void WebFileSizeTest::Command1_Click()
{
    Command1->setEnabled(false);
    Text3->clear();
    Text6->clear();
    Text_UP->clear();
    m_ftpUser = Text4->text();
    m_ftpPass = Text5->text();
    m_referer = Text2->text();
    m_timeOut = 20;
    m_size = ProbeText::unknown();
    m_redirect.clear();
    QString url = Text1->text().trimmed();
    // The masked default stands for the stored address itself.
    const QString stored = defaultTestUrl();
    if (url == WithMaskedPassword(stored))
        url = stored;
    m_url = url;
    StartProbe(m_url);
}
