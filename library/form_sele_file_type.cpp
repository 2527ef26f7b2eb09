/*
 * Lets the user tick file types and selects the rows of those types in the main window's list.
 * List1 starts out empty here; once it has been filled, prepareItems() gives its entries their
 * check boxes, and Command1_Click passes the ticked texts to ListCommands::selectTypes.
 */
#include "library/form_sele_file_type.h"

#include "library/list_commands.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/do_events.h"
#include "shell/main_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

FormSeleFileType::FormSeleFileType(MainForm &main, QWidget *parent)
    : QDialog(parent ? parent : &main,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_main(main)
{
    setObjectName(QStringLiteral("FormSeleFileType"));
    setWindowTitle(QStringLiteral("选中指定类型文件"));
    setModal(true);
    Label1 = new QLabel(QStringLiteral("目前的文件类型有："), this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(true);
    Command1 = new QPushButton(QStringLiteral("选中勾选类型的文件"), this);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *b : {Command1, Command2})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(List1);
    layout->addLayout(buttons);
    resize(300, 320);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// Covers only the items present at the call: the check state set here is what makes a box appear,
// and an item added later has none and counts as unticked.
void FormSeleFileType::prepareItems()
{
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem *item = List1->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void FormSeleFileType::Command1_Click()
{
    // DoEvents may run a handler that destroys this window, so self is checked before any member
    // is used.
    QPointer<FormSeleFileType> self(this);
    DoEvents();
    if (!self)
        return;
    ListViewModel *model = m_main.ListView1->listModel();
    // With no types or no rows the window stays open.
    if (List1->count() == 0 || model->count() == 0)
        return;
    QStringList ticked;
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->checkState() == Qt::Checked)
            ticked.append(List1->item(i)->text());
    }
    // With nothing ticked the list passed is empty, and the window closes all the same.
    ListCommands::selectTypes(*model, ticked);
    accept();
}

void FormSeleFileType::Command2_Click()
{
    reject();
}
