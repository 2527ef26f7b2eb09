#include "platform/controls/label_edit.h"

#include <QLineEdit>

void LabelEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        m_commit(index, line->text());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool labelEditOpens(const QAbstractItemView *view, bool alreadyEditing, const QModelIndex &index,
                    QAbstractItemView::EditTrigger trigger)
{
    if (alreadyEditing || !index.isValid() || index.column() != 0)
        return false;
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    if (trigger == QAbstractItemView::AllEditTriggers)
        return true;
    if (trigger == QAbstractItemView::SelectedClicked)
        return false;
    return (view->editTriggers() & trigger) != 0;
}
