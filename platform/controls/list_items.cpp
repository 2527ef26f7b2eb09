/*
 * Gives the rows of a list model a 1-based face. A ListItem shares an anchor that names its model
 * and present row, and forwards each read and write there; the collection finds or makes rows and
 * wraps their anchors. Since a sorted list may still have new rows to place, code that takes or
 * returns a position calls settle() first and only then converts between index and row.
 */
#include "platform/controls/list_items.h"

// Two null items are equal whatever they once stood for, and a null one never equals a live one.
// Live items are equal when they share the same anchor, not when their keys or texts match.
bool ListItem::operator==(const ListItem &other) const
{
    if (isNull() || other.isNull())
        return isNull() == other.isNull();
    return m_anchor == other.m_anchor;
}

// The result points into the model's own rows, so use it at once and do not hold it across a
// change of the list.
const ListRow *ListItem::row() const
{
    if (isNull() || !m_anchor->model->validRow(m_anchor->row))
        return nullptr;
    return &m_anchor->model->row(m_anchor->row);
}

int ListItem::Index() const
{
    if (isNull())
        return 0;
    m_anchor->model->settle(); // a Sorted list places new rows first
    // Read from the anchor only now, because settling may have moved the row.
    return isNull() ? 0 : m_anchor->row + 1;
}

QString ListItem::Key() const
{
    const ListRow *r = row();
    return r ? r->key : QString();
}

bool ListItem::setKey(const QString &key)
{
    return !isNull() && m_anchor->model->setKey(m_anchor->row, key);
}

QString ListItem::Text() const
{
    const ListRow *r = row();
    return r ? r->text : QString();
}

void ListItem::setText(const QString &text)
{
    if (!isNull())
        m_anchor->model->setText(m_anchor->row, text);
}

QVariant ListItem::Tag() const
{
    return row() ? m_anchor->model->tag(m_anchor->row) : QVariant();
}

void ListItem::setTag(const QVariant &tag)
{
    if (!isNull())
        m_anchor->model->setTag(m_anchor->row, tag);
}

QString ListItem::SubItems(int i) const
{
    return isNull() ? QString() : m_anchor->model->subItem(m_anchor->row, i);
}

void ListItem::setSubItems(int i, const QString &text)
{
    if (!isNull())
        m_anchor->model->setSubItem(m_anchor->row, i, text);
}

QString ListItem::SmallIcon() const
{
    return row() ? m_anchor->model->smallIcon(m_anchor->row) : QString();
}

void ListItem::setSmallIcon(const QString &key)
{
    if (!isNull())
        m_anchor->model->setSmallIcon(m_anchor->row, key);
}

QColor ListItem::ForeColor() const
{
    // An invalid colour stands for "none set"; a null item takes the same way and also reads as
    // black.
    const QColor color = row() ? m_anchor->model->foreColor(m_anchor->row) : QColor();
    return color.isValid() ? color : QColor(Qt::black);
}

void ListItem::setForeColor(const QColor &color)
{
    if (!isNull())
        m_anchor->model->setForeColor(m_anchor->row, color);
}

bool ListItem::Selected() const
{
    const ListRow *r = row();
    return r && r->selected;
}

void ListItem::setSelected(bool selected)
{
    if (!isNull())
        m_anchor->model->setSelected(m_anchor->row, selected);
}

void ListItem::EnsureVisible()
{
    if (isNull())
        return;
    m_anchor->model->settle();
    if (!isNull())
        m_anchor->model->requestEnsureVisible(m_anchor->row);
}

// --- the collection -------------------------------------------------------------------

ListItem ListItemCollection::Add(const QString &key, const QString &text, const QString &smallIcon)
{
    const int r = m_model->append(key, text, smallIcon);
    return r < 0 ? ListItem() : ListItem(m_model->anchor(r));
}

ListItem ListItemCollection::Add(int index, const QString &key, const QString &text, const QString &smallIcon)
{
    if (index == 0)
        return Add(key, text, smallIcon);
    // Count() + 1 is allowed and means the end: with 3 rows, index 4 inserts at row 3.
    if (index < 1 || index > Count() + 1)
        return ListItem();
    // The index counts rows in their settled order, so this must come before the insert.
    m_model->settle();
    const int r = m_model->insert(index - 1, key, text, smallIcon);
    return r < 0 ? ListItem() : ListItem(m_model->anchor(r));
}

int ListItemCollection::AddMany(const std::vector<NewListItem> &items)
{
    return m_model->appendMany(items);
}

ListItem ListItemCollection::Item(int index) const
{
    if (index < 1 || index > Count())
        return ListItem();
    m_model->settle();
    return ListItem(m_model->anchor(index - 1));
}

ListItem ListItemCollection::Item(const QString &key) const
{
    // No settling is needed here: the item follows its row through the anchor, wherever a later
    // sort puts it.
    const int r = m_model->rowOfKey(key);
    return r < 0 ? ListItem() : ListItem(m_model->anchor(r));
}

int ListItemCollection::IndexOf(const QString &key) const
{
    // Asked first so that a missing key does not cost a sort. The row itself is looked up after
    // settling, as it may change there.
    if (!m_model->containsKey(key))
        return 0;
    m_model->settle();
    return m_model->rowOfKey(key) + 1;
}

bool ListItemCollection::Remove(int index)
{
    if (index < 1 || index > Count())
        return false;
    m_model->settle();
    m_model->removeAt(index - 1);
    return true;
}

bool ListItemCollection::Remove(const QString &key)
{
    // Settled before the lookup, so that the row found is still the right one when it is removed.
    m_model->settle();
    const int r = m_model->rowOfKey(key);
    if (r < 0)
        return false;
    m_model->removeAt(r);
    return true;
}

int ListItemCollection::RemoveMany(const std::vector<int> &indices)
{
    // All indices refer to the order after this one call. {1, 3, 5} becomes rows 0, 2 and 4 and
    // goes out in one pass, whereas separate Remove calls would shift the later indices after each
    // removal.
    m_model->settle();
    std::vector<int> rows;
    rows.reserve(indices.size());
    for (int i : indices)
        rows.push_back(i - 1);
    return m_model->removeRows(std::move(rows));
}

std::vector<int> ListItemCollection::SelectedIndices() const
{
    m_model->settle();
    std::vector<int> out;
    out.reserve(size_t(m_model->selectedCount()));
    // Stops as soon as every selected row is found, so a selection near the top does not cost a
    // walk through the whole list.
    for (int r = 0; r < m_model->count() && int(out.size()) < m_model->selectedCount(); ++r) {
        if (m_model->row(r).selected)
            out.push_back(r + 1);
    }
    return out;
}
