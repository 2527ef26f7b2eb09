/*
 * Shows the modal about box with contact lines, clickable addresses and a second dialog of system
 * information. The constructor places the controls at their designed positions and records these
 * in m_designed; Form_Load() then fills in the texts from the settings, and fitToText() enlarges
 * the window around them. That order matters, because the fitting measures the texts and starts
 * from the recorded positions. Mouse events on the address labels come through eventFilter(),
 * which moves one shared underline or opens the page or mail, while moves over the bare window
 * hide the underline.
 */
#include "shell/about.h"

#include "core/program_info.h"
#include "platform/runtime/app.h"
#include "platform/runtime/box_window.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "shell/component_check.h"
#include "shell/main_form.h"
#include "shell/page_opener.h"
#include "shell/settings_facade.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A twip is 1/1440 inch. At 15 twips to a pixel the window measures 402 by 270 pixels.
constexpr int kWidthTwips = 6030;
constexpr int kHeightTwips = 4050;
// Room left beside the window for the window manager's frame.
constexpr int kFrameAllowance = 32;
const QString kQqKey = QStringLiteral("QQ");
const QString kPhoneKey = QStringLiteral("电话");

// Takes its measures in twips; the parent owns the label.
QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
    return l;
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // The dialog is deleted when it closes, so it has to be created on the heap, as showModal()
    // does.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without tracking, moves arrive only while a button is held, and the underline would stay
    // after the pointer left a label.
    setMouseTracking(true);

    lblTitle = label(this, QString(), 600, 240, 4800, 360);
    lblTitle->setFont(QFont(QStringLiteral("宋体"), 12));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblVersion = label(this, QString(), 600, 620, 4800, 255);
    lblVersion->setAlignment(Qt::AlignCenter);
    Label1 = label(this, QStringLiteral("作者：Tamsorel"), 360, 940, 5550, 255);
    Label4 = label(this, QStringLiteral("软件升级："), 360, 1200, 5550, 255);
    Label8 = label(this, QString(), 600, 1460, 5310, 255);
    Label9 = label(this, QString(), 600, 1720, 5310, 255);
    Label3 = label(this, QString(), 360, 1980, 5550, 255);
    Label2 = label(this, QString(), 360, 2240, 5550, 255);
    // Two addresses do not fit on one line at the window's width: each has a line of its own.
    Label5 = label(this, QString(), 360, 2500, 5550, 510);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label10 = label(this, QStringLiteral("欢迎提出完善建议！！！"), 360, 3040, 5550, 255);
    Label10->setStyleSheet(QStringLiteral("color: red;"));
    // The etched separator: a grey inset line over a white one.
    auto *line0 = new QFrame(this);
    line0->setFrameShape(QFrame::HLine);
    line0->setFrameShadow(QFrame::Sunken);
    line0->setGeometry(twipsToPixels(120), twipsToPixels(3350), twipsToPixels(5760), 3);
    m_separator = line0;
    // One underline serves all the address labels. It stays hidden until the pointer is over one
    // of them.
    Line2 = new QFrame(this);
    Line2->setStyleSheet(QStringLiteral("background: #ff0000;"));
    Line2->hide();
    // Tracking makes plain hovering produce move events, and the filter brings them and the clicks
    // to eventFilter().
    for (QLabel *l : {Label5, Label8, Label9}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setDefault(true);
    cmdOK->setGeometry(twipsToPixels(4560), twipsToPixels(3480), twipsToPixels(1260), twipsToPixels(375));
    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setGeometry(twipsToPixels(3120), twipsToPixels(3480), twipsToPixels(1380), twipsToPixels(375));
    // The hover underline goes where the pointer is; everything else keeps its place.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != Line2)
            m_designed.insert(w, w->geometry());
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

    Forms::Load(this);
}

void frmAbout::showModal(QWidget *parent)
{
    auto *form = new frmAbout(parent);
    // Texts and size are settled before the dialog appears. After exec() returns the form has been
    // deleted and must not be used.
    form->Form_Load();
    form->exec();
}

void frmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("关于 ") + App::Title());
    lblTitle->setText(App::Title());
    lblVersion->setText(QStringLiteral("版本 ") + programVersionText());
    Label8->setText(QStringLiteral("Brenmoor软件园：") + UserSettings::ProductPage());
    Label9->setText(QStringLiteral("Brenmoor网：") + UserSettings::HomePage());
    Label3->setText(QStringLiteral("QQ:") + UserSettings::text(UserSettings::kWebSection, kQqKey, QStringLiteral("10000")));
    Label2->setText(QStringLiteral("电话：") +
                    UserSettings::text(UserSettings::kWebSection, kPhoneKey, QStringLiteral("000-00000000")));
    // The line break gives the two addresses their own lines, for which the label was made 510
    // twips high, twice the 255 of a single line.
    Label5->setText(QStringLiteral("Email：") + UserSettings::FeedbackMail() + QLatin1Char('\n') + UserSettings::WebmasterMail());
    // Has to come last, since it measures the texts set above.
    fitToText();
}

void frmAbout::fitToText()
{
    // The texts come from the settings: a longer address makes its label taller or wider,
    // and the window grows with it, from its designed size, so that no line is cut off. It
    // grows no wider than the screen: there a long line wraps, a long address anywhere.
    const QSize designed(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    // Space to the right of Label1, used as the right margin for every label. QRect::right() is
    // left + width - 1, hence the extra 1: in a window 402 wide, a label from 24 with width 370
    // has right() 393 and leaves 8.
    const int margin = designed.width() - m_designed.value(Label1).right() - 1;
    // The dialog has not been shown yet, so the parent, if there is one, decides which screen is
    // measured.
    const QWidget *near = parentWidget() ? parentWidget() : this;
    // The designed width is the lower limit, even on a screen too narrow for it.
    const int widest = qMax(designed.width(), BoxWindow::availableGeometry(near).width() - kFrameAllowance);
    QList<QWidget *> column;
    for (auto it = m_designed.cbegin(); it != m_designed.cend(); ++it)
        column << it.key();
    // The loop below adds up growth from top to bottom, so the widgets must come in order of their
    // designed top edge and not in the order of the map.
    std::sort(column.begin(), column.end(), [this](QWidget *a, QWidget *b) {
        return m_designed.value(a).top() < m_designed.value(b).top();
    });
    // Going down the window, everything below a label that grew moves down with it.
    int width = designed.width();
    // Total growth so far. If a label designed 17 high needs 30, everything after it in the column
    // moves down by 13 more.
    int below = 0;
    for (QWidget *w : column) {
        const QRect at = m_designed.value(w);
        QRect now = at.translated(0, below);
        if (auto *l = qobject_cast<QLabel *>(w)) {
            QSize needs = l->sizeHint();
            // Widest the label may become from its left edge. With widest 1000, left 24 and margin
            // 8 this is 968; a text needing more is wrapped.
            const int room = widest - now.left() - margin;
            if (needs.width() > room) {
                l->setWordWrap(true);
                l->setText(BoxWindow::breakable(l->text(), l->fontMetrics(), room));
                // The label's own layout and the font's measure may differ by a pixel.
                const QRect lines = l->fontMetrics().boundingRect(QRect(0, 0, room, 1 << 20),
                                                                  int(l->alignment()) | Qt::TextWordWrap, l->text());
                // The greater of the two heights is taken so that the last line is not cut. The
                // label's height less that of its contents adds back its frame and margins to the
                // bare text measure.
                needs = QSize(room, qMax(l->heightForWidth(room), lines.height() + l->height() - l->contentsRect().height()));
            }
            // A label is never made smaller than designed, so the growth added to below is zero or
            // more.
            now.setSize(at.size().expandedTo(needs));
            below += now.height() - at.height();
            // The window becomes as wide as its widest label demands: left 24, width 500 and
            // margin 8 make 532.
            width = qMax(width, now.left() + now.width() + margin);
        }
        // Widgets other than labels keep their size here and just move down.
        w->setGeometry(now);
    }
    // The wider window keeps the centred lines centred and the buttons at its right.
    for (QLabel *l : {lblTitle, lblVersion})
        l->move((width - l->width()) / 2, l->y());
    // Both buttons move by the full growth in width, which keeps their gap to each other and to
    // the right edge. From 402 to 532 that is 130 pixels.
    for (QWidget *w : {static_cast<QWidget *>(cmdOK), static_cast<QWidget *>(cmdSysInfo)})
        w->move(w->x() + width - designed.width(), w->y());
    // Stretched by the same amount, so its distance from the right edge stays as designed.
    m_separator->resize(m_separator->width() + width - designed.width(), m_separator->height());
    // The size was fixed in the constructor, so the limits have to be set anew for the window to
    // grow.
    setFixedSize(width, designed.height() + below);
}

void frmAbout::cmdOK_Click()
{
    close();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

QStringList frmAbout::systemInformation()
{
    // An empty answer from a component check is shown as unavailable, so its line still appears in
    // the list.
    auto orMissing = [](const QString &v) { return v.isEmpty() ? QStringLiteral("不可用") : v; };
    return {
        QStringLiteral("操作系统：") + QSysInfo::prettyProductName() + QStringLiteral("（内核 ") +
            QSysInfo::kernelVersion() + QStringLiteral("）"),
        QStringLiteral("Qt：") + QString::fromLatin1(qVersion()),
        QStringLiteral("libmpv：") + orMissing(ComponentCheck::mpvVersion()),
        QStringLiteral("FFmpeg：") + orMissing(ComponentCheck::ffmpegVersion()),
        QStringLiteral("音频设备：") + orMissing(ComponentCheck::audioDevice()),
    };
}

void frmAbout::StartSysInfo()
{
    // Our own dialog: the libraries the playback layers run on, and whether sound can come out.
    const QStringList lines = systemInformation();
    // Lives on the stack for the length of this call; its child widgets are destroyed with it.
    QDialog box(this);
    box.setWindowTitle(QStringLiteral("系统信息"));
    auto *layout = new QVBoxLayout(&box);
    auto *text = new QPlainTextEdit(lines.join(QLatin1Char('\n')), &box);
    text->setReadOnly(true);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.resize(480, 220);
    // Set just while exec() runs. It is cleared afterwards because box ceases to exist when the
    // function returns, and the pointer would dangle.
    sysInfoDialog = &box;
    box.exec();
    sysInfoDialog = nullptr;
}

void frmAbout::Label5_Click()
{
    // The addresses are read from the settings at the click, not taken from the label, whose text
    // carries a prefix and may have been broken for wrapping.
    const QString link =
        MainForm::feedbackMailLink(UserSettings::FeedbackMail(), UserSettings::WebmasterMail(), UserSettings::ServiceMail());
    PageOpener::openMail(link, UserSettings::FeedbackMail());
}

void frmAbout::Label8_Click()
{
    PageOpener::openPage(UserSettings::ProductPage());
}

void frmAbout::Label9_Click()
{
    PageOpener::openPage(UserSettings::HomePage());
}

void frmAbout::模拟网址下划线(QLabel *l)
{
    // A line one pixel high directly under the label. Labels and line are children of the same
    // window, so the label's coordinates can be used as they are; moving to another label just
    // moves the line.
    Line2->setGeometry(l->x(), l->y() + l->height(), l->width(), 1);
    Line2->show();
}

void frmAbout::Form_MouseMove()
{
    Line2->hide();
}

void frmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // A move that reaches the window itself is not over an address label, as those are consumed in
    // eventFilter().
    Form_MouseMove();
    QDialog::mouseMoveEvent(event);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *l = qobject_cast<QLabel *>(watched);
    if (l && (l == Label5 || l == Label8 || l == Label9)) {
        if (event->type() == QEvent::MouseMove) {
            // Consumed here: passed on to the window, its surface would hide the line again.
            模拟网址下划线(l);
            return true;
        }
        // Opening happens on release of the left button. Other buttons and event types go on to
        // the base class, so the label handles them as usual.
        if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (l == Label5)
                Label5_Click();
            else if (l == Label8)
                Label8_Click();
            else
                Label9_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
