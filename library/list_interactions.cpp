// The play list's mouse and keyboard: the one-shot column sort (sizes by value), the click
// that shows the key and reads the tags, the Delete and Enter keys, the result list's
// handlers, and fitting the column widths.
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "core/module1_list_view.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/runtime/msg_box.h"

#include <QCursor>
#include <QLocale>
#include <QMenu>

namespace ListCommands {

bool sizeValue(const QString &cell, double &kb)
{
    QString t = cell.trimmed();
    if (t.isEmpty())
        return false;
    // Sizes were written with the locale's separators or the C ones.
    const QLocale locale;
    t.remove(locale.groupSeparator());
    t.remove(QLatin1Char(','));
    if (locale.decimalPoint() != QLatin1String("."))
        t.replace(locale.decimalPoint(), QLatin1String("."));
    bool ok = false;
    kb = t.toDouble(&ok);
    return ok;
}

QString formatSize(double kb)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(kb, 'f', 3);
}

namespace {

// The number a padded cell starts with (0 when it starts with none).
double leadingNumber(const QString &cell)
{
    qsizetype end = 0;
    while (end < cell.size() && (cell[end].isDigit() || cell[end] == QLatin1Char('.')))
        ++end;
    bool ok = false;
    const double v = cell.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

void sortByColumn(ListViewModel &model, int column, Qt::SortOrder order)
{
    model.settle();
    if (column != kSizeColumn) {
        model.sort(column, order);
        return;
    }
    // Zero-padded numbers sort by value as text.
    for (int r = 0; r < model.count(); ++r) {
        double kb = 0;
        if (sizeValue(model.subItem(r, kSizeColumn), kb) && kb >= 0 && kb < 1e12)
            model.setSubItem(r, kSizeColumn, QString::asprintf("%016.3f", kb));
    }
    model.sort(column, order);
    for (int r = 0; r < model.count(); ++r) {
        const double kb = leadingNumber(model.subItem(r, kSizeColumn));
        model.setSubItem(r, kSizeColumn, kb != 0 ? formatSize(kb) : QString());
    }
}

} // namespace ListCommands

void MainForm::ListView1_ColumnClick(int column)
{
    if (libraryTransferBusy()) {
        MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
        return;
    }
    // One order for the whole list: each click flips it, whichever column it is.
    const Qt::SortOrder order =
        ListView1->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView1->setUpdatesEnabled(false);
    ListCommands::sortByColumn(*ListView1->listModel(), std::max(0, column - 1), order);
    ListView1->setUpdatesEnabled(true);
}

void MainForm::ListView1_Click()
{
    const ListItem item = ListView1->SelectedItem();
    if (item.isNull()) {
        StatusBar1->Panels().Item(2)->setText(QString());
        return;
    }
    StatusBar1->Panels().Item(2)->setText(item.Key());
    if (item.SubItems(3).isEmpty() && item.SubItems(4).isEmpty()) {
        int index = item.Index();
        ShowItemMusicInfo(index);
    }
}

void MainForm::ListView1_KeyDown(int &KeyCode, int)
{
    if (KeyCode == 46)
        menu删除到回收站_Click();
    else if (KeyCode == 13)
        开始播放();
}

void MainForm::ListView2_BeforeLabelEdit(bool &Cancel)
{
    Cancel = true;
}

void MainForm::ListView2_MouseDown(int Button, int, int, int)
{
    if (Button == 2)
        menu播放LV2->popup(QCursor::pos());
}

void MainForm::menu自动列宽显示_Click()
{
    MListView::SetAllColumnWidths(ListView1, MListView::LVSCW_AUTOSIZE_USEHEADER);
}
