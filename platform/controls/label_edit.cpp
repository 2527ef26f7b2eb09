#include "platform/controls/label_edit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

void LabelEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        m_commit(index, line->text());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool LabelEditDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Qt saves an editor when its window loses the focus. Another window taking it is no word
    // of the user's: a player window opened by the next entry, a box, a window of another
    // program. The editor keeps its text and gets the keyboard back with its window; only
    // Enter, Esc or a click elsewhere in the window ends it.
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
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
