#pragma once

// In-place editing of a view's first column with the Before/AfterLabelEdit protocol:
// the view asks labelEditOpens() before an editor opens (and raises BeforeLabelEdit then),
// the delegate hands the confirmed text to a commit function (which raises AfterLabelEdit).
#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include <functional>

class LabelEditDelegate : public QStyledItemDelegate {
public:
    using Commit = std::function<void(const QModelIndex &index, const QString &text)>;
    LabelEditDelegate(Commit commit, QObject *parent) : QStyledItemDelegate(parent), m_commit(std::move(commit)) {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    Commit m_commit;
};

// Whether QAbstractItemView::edit(index, trigger, ...) opens an editor now. A click on a
// selected row only arms a timer that calls edit() again, so it does not count.
bool labelEditOpens(const QAbstractItemView *view, bool alreadyEditing, const QModelIndex &index,
                    QAbstractItemView::EditTrigger trigger);
