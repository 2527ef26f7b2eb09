/*
 * Shows the window in which the user assigns a player to each file extension. The tree widget
 * holds the working copy of the table: Form_Load() fills it from TypeTable, the add and delete
 * buttons change only its rows, and rows() reads them back. Saving writes the file first and then
 * publishes the built table; closing the window drops unsaved edits.
 */
#include "shell/f_option.h"

#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace {

// A twip is 1/1440 inch, so at 96 dpi, with 15 twips to a pixel, the window measures 381 by 409.
constexpr int kWidthTwips = 5715;
constexpr int kHeightTwips = 6135;

} // namespace

FOption::FOption(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FOption"));
    // Closing deletes the object, so it has to be created with new, as showWindow() does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("管理可以播放的文件类型-Orvenda"));
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));

    Label1 = new QLabel(QStringLiteral("您在此设置文件对应的播放器,软件会自动调用相应的播放模块."), this);
    Label1->setWordWrap(true);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("文件类型"), QStringLiteral("采用播放器")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are never edited in place.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems(TypeTable::engines());
    Command2 = new QPushButton(QStringLiteral("添加或者修改"), this);
    Command3 = new QPushButton(QStringLiteral("删除选中"), this);
    Command6 = new QPushButton(QStringLiteral("保存"), this);
    Command1 = new QPushButton(QStringLiteral("关闭"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 4);
    grid->addWidget(ListView1, 1, 0, 1, 4);
    grid->addWidget(Text1, 2, 0, 1, 2);
    grid->addWidget(Combo1, 2, 2, 1, 2);
    grid->addWidget(Command2, 3, 0);
    grid->addWidget(Command3, 3, 1);
    grid->addWidget(Command6, 3, 2);
    grid->addWidget(Command1, 3, 3);

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1_Click(); });

    Forms::Load(this);
}

FOption *FOption::showWindow()
{
    // An open window is reused with its unsaved rows; Form_Load() runs only for a new one.
    auto *form = Forms::Find<FOption>(QStringLiteral("FOption"));
    if (!form) {
        form = new FOption;
        form->Form_Load();
        // Subtracting the centres gives the top left corner: on a 1920 by 1040 area at 0,0 a 400
        // by 400 form goes to 959 - 199 = 760 and 519 - 199 = 320.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            form->move(screen->availableGeometry().center() - form->rect().center());
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

// Clears the list before filling it, so a second call discards edits instead of doubling the rows.
void FOption::Form_Load()
{
    Combo1->setCurrentIndex(0);
    ListView1->clear();
    for (const TypeRow &row : TypeTable::read())
        addRow(row);
}

void FOption::addRow(const TypeRow &row)
{
    // Passing the tree as parent appends the row and makes the tree its owner.
    auto *item = new QTreeWidgetItem(ListView1, {row.ext, row.engine});
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// Keeps the order of the tree, so an index into this list is also a row index; 在LV中查找 depends on
// that.
QList<TypeRow> FOption::rows() const
{
    QList<TypeRow> out;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
        out.append({item->text(0), item->text(1)});
    }
    return out;
}

// Publishes the rows as they stand in the window, without writing the file.
void FOption::加载到可以播放文件类型()
{
    TypeTable::publish(TypeTable::build(rows()));
}

// Makes the index one-based, so row 0 gives 1. Command2_Click() takes a result above 0 as found
// and subtracts the one again.
int FOption::在LV中查找(const QString &txt) const
{
    return TypeTable::find(rows(), txt) + 1;
}

void FOption::Command2_Click()
{
    // Trimmed and lower-cased, so " MP3 " finds an existing "mp3" row and changes its player
    // instead of adding a second row. Blank input adds nothing.
    const QString t = Text::Trim(Text1->text()).toLower();
    if (!t.isEmpty()) {
        const int n = 在LV中查找(t);
        if (n > 0)
            ListView1->topLevelItem(n - 1)->setText(1, Combo1->currentText());
        else
            addRow({t, Combo1->currentText()});
    }
    Text1->clear();
}

void FOption::Command3_Click()
{
    // i moves on only past a row that stays, because removing one shifts the next into its place.
    // With a and b selected out of a, b, c, both are removed at i = 0 and c is then stepped over.
    for (int i = 0; i < ListView1->topLevelItemCount();) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        if (item->isSelected())
            delete ListView1->takeTopLevelItem(i);
        else
            ++i;
    }
}

void FOption::Command6_Click()
{
    // One snapshot is both written and published, so the file and the lists in use agree.
    const QList<TypeRow> table = rows();
    if (!TypeTable::write(table)) {
        // The old file and the lists stay in force; the user keeps the table to retry.
        MsgBox(QStringLiteral("保存失败：无法写入文件 ") + TypeTable::filePath(), Vb::vbCritical);
        return;
    }
    TypeTable::publish(TypeTable::build(table));
    MsgBox(QStringLiteral("OK!"), Vb::vbInformation);
}

void FOption::Command1_Click()
{
    // Unsaved changes go with the window; the lists keep their last build.
    Forms::Unload(this);
}

void FOption::ListView1_Click()
{
    // With extended selection a Ctrl+click can deselect the row that stays current; the input
    // fields are then left alone.
    const QTreeWidgetItem *item = ListView1->currentItem();
    if (!item || !item->isSelected())
        return;
    Text1->setText(item->text(0));
    // Matches the whole text without regard to case. A player the box does not offer leaves its
    // choice unchanged.
    const int index = Combo1->findText(item->text(1), Qt::MatchFixedString);
    if (index >= 0)
        Combo1->setCurrentIndex(index);
}
