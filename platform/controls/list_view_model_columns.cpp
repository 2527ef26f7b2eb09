// The list's columns: sorting the rows by one, and the columns' captions and alignment.
#include "platform/controls/list_view_model.h"

#include "platform/controls/image_list.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Sorting compares texts through pointers, so a row without a text in the sort column needs an
// empty string with a lasting address. The static gives the same one for every such row.
const QString &emptyText()
{
    static const QString empty;
    return empty;
}

} // namespace

// --- sorting --------------------------------------------------------------------------

void ListViewModel::sort(int column, Qt::SortOrder order)
{
    // A negative column, which Qt uses for no sort column, becomes 0, so the rows are then sorted
    // by Text.
    m_sortKey = std::max(0, column);
    m_sortOrder = order;
    // Rows still waiting to be published must reach the views first. The layout change below may
    // only reorder rows the views already count, and sorting mixes old and new rows.
    publish();
    sortNow();
}

// Switching off leaves the rows in their present order.
void ListViewModel::setSorted(bool on)
{
    m_sorted = on;
    if (on) {
        publish();
        sortNow();
    }
}

// Unlike sort(), this just stores the key while the list is not Sorted; the rows move at the next
// sort.
void ListViewModel::setSortKey(int column)
{
    m_sortKey = std::max(0, column);
    if (m_sorted) {
        publish();
        sortNow();
    }
}

void ListViewModel::setSortOrder(Qt::SortOrder order)
{
    m_sortOrder = order;
    if (m_sorted) {
        publish();
        sortNow();
    }
}

// Expects the rows to be published. It sorts an order table first, then moves the rows, the key
// index and the persistent indexes to match, all between the two layout signals.
void ListViewModel::sortNow()
{
    m_sortDirty = false;
    const int n = count();
    if (n < 2)
        return;
    // Listeners are told while the old row numbers still hold, so they can note what they must
    // find again after reordered().
    emit aboutToReorder();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Sort (text, old row) pairs: the texts stay where they are, only pointers move.
    std::vector<std::pair<const QString *, int>> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ListRow &r = m_rows[size_t(i)];
        // With sort key 2 a row's subItems[1] is compared; a row holding fewer sub-items counts as
        // empty and comes first in ascending order.
        const QString *text = &emptyText();
        if (m_sortKey == 0)
            text = &r.text;
        else if (m_sortKey <= r.subItems.size())
            text = &r.subItems[m_sortKey - 1];
        order[size_t(i)] = {text, i};
    }
    const auto less = [](const std::pair<const QString *, int> &a, const std::pair<const QString *, int> &b) {
        return QString::compare(*a.first, *b.first, Qt::CaseInsensitive) < 0;
    };
    // Descending swaps the arguments instead of reversing the result, so equal texts keep their
    // old order both ways: a, A, b becomes b, a, A and not b, A, a.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&less](const auto &a, const auto &b) { return less(b, a); });

    std::vector<ListRow> rows;
    rows.reserve(size_t(n));
    // The inverse of the order table, old row to new row: if old rows 2, 0, 1 come out in that
    // order, newRowOf is 1, 2, 0.
    std::vector<int> newRowOf(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Moving a row may leave the text pointers in order stale, so from here on just the old
        // row numbers are used.
        rows.push_back(std::move(m_rows[size_t(order[size_t(i)].second)]));
        newRowOf[size_t(order[size_t(i)].second)] = i;
    }
    m_rows = std::move(rows);
    renumberFrom(0);
    // The key index stores row numbers; until it is remapped, a lookup by key would give the row's
    // old place.
    m_byKey.remapFrom(0, newRowOf);

    // Views keep selection and current item as persistent indexes. They have to be moved before
    // layoutChanged, or they would stay at the old row numbers and point at other rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to.append(index(newRowOf[size_t(i.row())], i.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit reordered();
}

// --- columns --------------------------------------------------------------------------

QString ListViewModel::columnCaption(int c) const
{
    return c >= 0 && c < int(m_columns.size()) ? m_columns[size_t(c)] : QString();
}

Qt::Alignment ListViewModel::columnAlignment(int c) const
{
    return c >= 0 && c < int(m_columnAlign.size()) ? m_columnAlign[size_t(c)] : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ListViewModel::setColumnAlignment(int c, Qt::Alignment alignment)
{
    // The first column is always left-aligned, as the list control keeps it.
    if (c <= 0 || c >= int(m_columnAlign.size()))
        return;
    m_columnAlign[size_t(c)] = alignment | Qt::AlignVCenter;
    emit headerDataChanged(Qt::Horizontal, c, c);
    // With no published rows the last row would be -1, which makes no valid index.
    if (m_published > 0)
        emit dataChanged(index(0, c), index(m_published - 1, c), {Qt::TextAlignmentRole});
}

void ListViewModel::setColumnCaption(int c, const QString &caption)
{
    if (c < 0 || c >= int(m_columns.size()))
        return;
    m_columns[size_t(c)] = caption;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

// Views show one column even without captions, so the first caption changes just the header, while
// later ones insert a real column.
int ListViewModel::addColumn(const QString &caption)
{
    const int c = int(m_columns.size());
    if (c == 0) {
        // The first header names the one column that is always there.
        m_columns.push_back(caption);
        m_columnAlign.push_back(Qt::AlignLeft | Qt::AlignVCenter);
        emit headerDataChanged(Qt::Horizontal, 0, 0);
        return 0;
    }
    beginInsertColumns(QModelIndex(), c, c);
    m_columns.push_back(caption);
    m_columnAlign.push_back(Qt::AlignLeft | Qt::AlignVCenter);
    endInsertColumns();
    return c;
}

void ListViewModel::removeColumn(int c)
{
    if (c < 0 || c >= int(m_columns.size()))
        return;
    // The last caption goes but its column stays, so this is a header change and not a column
    // removal.
    if (m_columns.size() == 1) {
        m_columns.clear();
        m_columnAlign.clear();
        emit headerDataChanged(Qt::Horizontal, 0, 0);
        return;
    }
    beginRemoveColumns(QModelIndex(), c, c);
    m_columns.erase(m_columns.begin() + c);
    m_columnAlign.erase(m_columnAlign.begin() + c);
    endRemoveColumns();
}

void ListViewModel::clearColumns()
{
    // With four captions, columns 1 to 3 are removed from the views; column 0 then just loses its
    // caption.
    if (m_columns.size() > 1) {
        beginRemoveColumns(QModelIndex(), 1, int(m_columns.size()) - 1);
        m_columns.resize(1);
        m_columnAlign.resize(1);
        endRemoveColumns();
    }
    m_columns.clear();
    m_columnAlign.clear();
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void ListViewModel::setImageList(ImageList *images)
{
    // The old list must stop repainting this model before the new one takes its place.
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    if (images) {
        connect(images, &ImageList::changed, this, [this] {
            if (m_published > 0)
                emit dataChanged(index(0, 0), index(m_published - 1, 0), {Qt::DecorationRole});
        });
    }
    if (m_published > 0)
        emit dataChanged(index(0, 0), index(m_published - 1, 0), {Qt::DecorationRole});
}
