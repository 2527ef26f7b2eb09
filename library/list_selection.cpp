// Selecting rows before a command acts on them: all, the red ones, or those of chosen types.
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "library/form_sele_file_type.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/text.h"

#include <QListWidget>
#include <QPointer>

namespace ListCommands {

// Gives the types in lower case, each once, in the order they first appear, leaving out blank
// cells. A row matching the one before it is skipped without searching the list, and the contains
// check catches repeats further apart: MP3, mp3, flac, mp3 gives mp3, flac.
QStringList distinctTypes(const ListViewModel &model)
{
    QStringList types;
    QString previous;
    for (int r = 0; r < model.count(); ++r) {
        const QString type = model.subItem(r, kTypeColumn).toLower();
        if (type == previous)
            continue;
        previous = type;
        if (!Text::Trim(type).isEmpty() && !types.contains(type))
            types.append(type);
    }
    return types;
}

// The old selection is dropped before the empty check, so an empty choice leaves nothing selected.
// Case is ignored because distinctTypes hands out lower-case names while the cells keep their own
// case.
void selectTypes(ListViewModel &model, const QStringList &types)
{
    model.settle();
    model.setAllSelected(false);
    if (types.isEmpty())
        return;
    for (int r = 0; r < model.count(); ++r) {
        const QString type = model.subItem(r, kTypeColumn);
        if (!type.isEmpty() && types.contains(type, Qt::CaseInsensitive))
            model.setSelected(r, true);
    }
}

// An event handler may destroy the window, so the pointer is tested before the form is touched. On
// false the caller must return at once without using its members.
bool eventsThenRows(MainForm &form)
{
    QPointer<MainForm> self(&form);
    DoEvents();
    return self && form.ListView1->ListItems().Count() > 0;
}

} // namespace ListCommands

void MainForm::menu选中全部_Click()
{
    if (!ListCommands::eventsThenRows(*this))
        return;
    ListView1->listModel()->setAllSelected(true);
}

void MainForm::menu选中全部红色项_Click()
{
    if (!ListCommands::eventsThenRows(*this))
        return;
    ListViewModel *model = ListView1->listModel();
    model->settle();
    model->setAllSelected(false);
    int count = 0;
    for (int r = 0; r < model->count(); ++r) {
        // Only exact, opaque red matches; 254, 0, 0 stays unselected.
        if (model->foreColor(r) == QColor(255, 0, 0)) {
            model->setSelected(r, true);
            ++count;
        }
    }
    const ListItem first = ListView1->SelectedItem();
    if (!first.isNull())
        ListItem(first).EnsureVisible();
    MsgBox(QStringLiteral("共选中") + QString::number(count) + QStringLiteral("条。"), Vb::vbInformation);
}

void MainForm::menu选中指定类型文件_Click()
{
    if (!ListCommands::eventsThenRows(*this))
        return;
    // Asked after the events, which may have started a transfer: the sort below would move rows it
    // holds by position.
    if (libraryTransferBusy()) {
        MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
        return;
    }
    ListViewModel *model = ListView1->listModel();
    ListView1->setUpdatesEnabled(false);
    model->settle();
    model->sort(ListCommands::kTypeColumn, Qt::DescendingOrder);
    ListView1->setUpdatesEnabled(true);
    FormSeleFileType form(*this);
    for (const QString &type : ListCommands::distinctTypes(*model))
        form.List1->addItem(type);
    form.prepareItems();
    form.exec();
}
