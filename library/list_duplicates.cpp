// Marking suspected duplicates: rows alike by size text and type turn red.
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"


namespace ListCommands {

int markDuplicates(ListViewModel &model)
{
    model.settle();
    const int n = model.count();
    if (n == 0)
        return 0;
    const QColor black(0, 0, 0);
    const QColor red(255, 0, 0);
    for (int r = 0; r < n; ++r) {
        model.setForeColor(r, black);
        // The key joins the two texts as shown, so "3.500" and "MP3" become "3.500mp3" and letter
        // case makes no difference.
        model.setSubItem(r, kRemarksColumn,
                         (model.subItem(r, kSizeColumn) + model.subItem(r, kTypeColumn)).toLower());
    }
    // Sorting puts equal keys next to each other, so comparing each row with the one before finds
    // every group. The rows stay in this order afterwards.
    model.sort(kRemarksColumn, Qt::DescendingOrder);
    int alike = 0;
    for (int r = 1; r < n; ++r) {
        if (model.subItem(r, kRemarksColumn) == model.subItem(r - 1, kRemarksColumn)) {
            // The earlier row is coloured too, as the first of a group has no match before it.
            // Three alike rows all turn red but add 2 to the count.
            model.setForeColor(r - 1, red);
            model.setForeColor(r, red);
            ++alike;
        }
    }
    for (int r = 0; r < n; ++r)
        model.setSubItem(r, kRemarksColumn, QString());
    return alike;
}

} // namespace ListCommands

void MainForm::menu标明疑似相同文件_Click()
{
    // Pending events run before the transfer check, so a transfer they start is still caught by
    // it.
    if (!ListCommands::eventsThenRows(*this))
        return;
    // The marking sorts the rows, and running transfers hold rows by position.
    if (libraryTransferBusy()) {
        MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
        return;
    }
    ListView1->setUpdatesEnabled(false);
    const int alike = ListCommands::markDuplicates(*ListView1->listModel());
    ListView1->setUpdatesEnabled(true);
    MsgBox(QStringLiteral("有疑似相同文件：") + QString::number(alike) + QStringLiteral("个。"), Vb::vbInformation);
}
