/*
 * Builds and runs the frameless window that checks whether the outside components can work on this
 * machine. showWindow() either raises the window already loaded or creates, centres and loads a
 * new one. Form_Load() puts a red banner up and lets it paint, then fills a hidden control list,
 * probes the machine and writes the result lines into the text box. The list stays available to
 * 查找已经注册控件(), and the check box is stored only when Command1_Click() unloads the window.
 */
#include "shell/instructions.h"

#include "core/mdl_enum_controls.h"
#include "platform/controls/list_view.h"
#include "platform/controls/rich_text_box.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "shell/associations/classes_root_view.h"
#include "shell/settings_facade.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSize>
#include <QVBoxLayout>

namespace {

// In twips, 1440 to the inch: at 96 dpi, 15 twips make a pixel and the window is 545 by 301
// pixels.
constexpr int kWidthTwips = 8175;
constexpr int kHeightTwips = 4515;

} // namespace

userage::userage(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("userage"));
    // A close destroys the object, so it has to live on the heap, and code that lets events run
    // must check that it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));

    Picture1 = new QWidget(this);
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(white);
    const int m = twipsToPixels(75);
    // The size must be fixed before this, because width() and height() are read here to leave an
    // equal margin on all four sides.
    Picture1->setGeometry(m, m, width() - 2 * m, height() - 2 * m);

    Label1 = new QLabel(QStringLiteral("Orvenda 使用说明"), Picture1);
    QFont heading(QStringLiteral("宋体"), 15);
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->setStyleSheet(QStringLiteral("color: #008080;"));
    RichTextBox1 = new RichTextBox(Picture1);
    RichTextBox1->setReadOnly(true);
    lvwControls = new ListView(Picture1);
    // The order is a contract: Form_Load() writes the name as row text and the rest as sub-items 1
    // to 4, and 查找已经注册控件() reads "File" as sub-item 2.
    for (const char *caption : {"Control Name", "GUID", "File", "ProgID", "TypeLib GUID"})
        lvwControls->ColumnHeaders().Add(QString::fromLatin1(caption));
    // Kept out of the layout below as well, so the list only stores rows and takes no space.
    lvwControls->hide();
    Check1 = new QCheckBox(QStringLiteral("以后在打开时不再显示该信息"), Picture1);
    Command1 = new QPushButton(QStringLiteral("继续"), Picture1);
    Command1->setStyleSheet(QStringLiteral("background: #C0FFFF;"));

    auto *layout = new QVBoxLayout(Picture1);
    layout->addWidget(Label1);
    layout->addWidget(RichTextBox1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Check1, 1);
    bottom->addWidget(Command1);
    layout->addLayout(bottom);

    // The red banner over the text box while the check runs.
    Picture2 = new QWidget(Picture1);
    Picture2->setAutoFillBackground(true);
    QPalette red = Picture2->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    Picture2->setPalette(red);
    Label2 = new QLabel(QStringLiteral("正在检测必须的程序是否安装..."), Picture2);
    Label2->setStyleSheet(QStringLiteral("color: white;"));
    auto *bannerLayout = new QVBoxLayout(Picture2);
    bannerLayout->addWidget(Label2, 0, Qt::AlignCenter);
    // At least its design size, and never smaller than its text.
    Picture2->resize(Picture2->sizeHint().expandedTo(QSize(twipsToPixels(4200), twipsToPixels(600))));
    // Without this the banner would appear together with its parent, before Form_Load() has worked
    // out its position.
    Picture2->hide();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(lvwControls, &ListView::columnClick, this, [this](int column) { lvwControls_ColumnClick(column); });
    Forms::Load(this);
}

userage *userage::showWindow()
{
    // A window found here is not loaded again, so it keeps the report and the check box state it
    // has.
    auto *form = Forms::Find<userage>(QStringLiteral("userage"));
    if (form) {
        form->raise();
        form->activateWindow();
        return form;
    }
    form = new userage;
    // The fixed size makes rect() valid before the first show. With an available area of 1920 by
    // 1040 at the origin and a 545 by 301 window, (959, 519) minus (272, 150) puts the corner at
    // (687, 369).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());
    form->Form_Load();
    return form;
}

void userage::Form_Load()
{
    // ok() is tested before the value is dereferenced; a setting that does not convert leaves the
    // box unchecked.
    const Converted<int> shown = UserSettings::InstructionsCheck();
    Check1->setChecked(shown.ok() && *shown.value != 0);

    show();
    // The text box has its place only once the layout has run; before that the banner would
    // land on the heading.
    Picture1->layout()->activate();
    Picture2->move(RichTextBox1->geometry().center() - Picture2->rect().center());
    Picture2->show();
    Picture2->raise();
    // The window and its banner are painted before the probe blocks for a moment.
    QPointer<userage> self(this);
    // Events handled here may close and so delete the window; from then on no member may be
    // touched, hence the return.
    DoEvents();
    if (!self)
        return;

    ClassesRootView::ensureInstalled();
    QList<mdlEnumControls::RegisteredControl> controls;
    const int n = mdlEnumControls::EnumControls(controls);
    // Clearing first keeps a repeated load from listing each control twice.
    lvwControls->ListItems().Clear();
    for (int i = 0; i < n; ++i) {
        const auto &c = controls[i];
        ListItem row = lvwControls->ListItems().Add(QString(), c.Name);
        row.setSubItems(1, c.CLSID);
        row.setSubItems(2, c.File);
        row.setSubItems(3, c.ProgID);
        row.setSubItems(4, c.TypeLib);
    }

    const ComponentCheck::Machine machine = probeHook ? probeHook() : ComponentCheck::probe();
    if (!self)
        return;
    // Emptied only after the probe, so an earlier report stays in place under the banner until the
    // new lines are ready.
    RichTextBox1->setText(QString());
    for (const ComponentCheck::Component &c : ComponentCheck::components(machine))
        RichTextBox1->setSelText(ComponentCheck::line(c) + QStringLiteral("\r\n"));
    RichTextBox1->setSelText(ComponentCheck::audioOutputLine(machine) + QStringLiteral("\r\n"));
    RichTextBox1->setSelText(ComponentCheck::mixerLine(machine) + QStringLiteral("\r\n"));
    Picture2->hide();
}

bool userage::查找已经注册控件(const QString &查找字符) const
{
    // Items count from 1. An empty search text matches the first row, so it gives true unless the
    // list is empty.
    const auto items = lvwControls->ListItems();
    for (int i = 1; i <= items.Count(); ++i)
        if (items.Item(i).SubItems(2).contains(查找字符, Qt::CaseInsensitive))
            return true;
    return false;
}

void userage::Command1_Click()
{
    // Read while the check box surely exists, before the unload. Closing the window another way
    // does not pass here and leaves the stored setting alone.
    UserSettings::SetInstructionsCheck(Check1->isChecked() ? 1 : 0);
    hide();
    Forms::Unload(this);
}

void userage::lvwControls_ColumnClick(int column)
{
    // Columns count from 1 and sort keys from 0: a click on column 3, "File", sorts by key 2. The
    // direction flips at each click, even when another column was sorted before.
    lvwControls->setSortKey(column - 1);
    lvwControls->setSortOrder(lvwControls->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting is switched on just for this click, so the list is not left in sorted mode.
    lvwControls->setSorted(true);
    lvwControls->setSorted(false);
}
