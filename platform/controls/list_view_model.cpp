/*
 * Keeps the rows of a list in m_rows and shows them to Qt views as a table, telling the views
 * about appended rows in batches. m_published counts the rows the views know; it lags behind
 * count() after appends until publish() catches up, usually from a queued settle(), which also
 * re-sorts a Sorted list. Inserting in the middle and removing need row numbers the views already
 * share, so they publish first. The key index, the anchors behind item handles, and the tag and
 * icon tables refer to rows by number or slot, so code that moves or drops rows must update them
 * before the views are told it is done.
 */
#include "platform/controls/list_view_model.h"

#include "platform/controls/image_list.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

// Sub-items beyond this are refused: a stray index must not allocate a huge row.
constexpr int kMaxSubItems = 1024;
// Up to this many separate runs a bulk removal tells views run by run; beyond, it resets.
constexpr int kFewRuns = 8;

// How a row keeps its tag.
enum TagKind : quint8 { kNoTag, kRecordTag, kIntTag, kOtherTag };

} // namespace

// --- sub-items ----------------------------------------------------------------------

ListSubItems &ListSubItems::operator=(const ListSubItems &other)
{
    if (this == &other)
        return *this;
    // The long list is held by a unique_ptr, so a copy needs its own list object; the texts inside
    // stay shared through Qt's implicit sharing.
    m_more = other.m_more ? std::make_unique<QStringList>(*other.m_more) : nullptr;
    for (qsizetype i = 0; i < kInline; ++i)
        m_inline[i] = other.m_inline[i];
    m_size = other.m_size;
    return *this;
}

// Exactly one of two layouts is in use afterwards: up to kInline texts sit in the array with
// m_size as their count, and a longer list goes whole into m_more with m_size at 0 and the array
// emptied.
void ListSubItems::assign(const QStringList &texts)
{
    if (texts.size() > kInline) {
        m_more = std::make_unique<QStringList>(texts);
        for (QString &s : m_inline)
            s = QString();
        m_size = 0;
        return;
    }
    m_more.reset();
    // Slots past the last text are emptied too, so no text of the former list lingers there.
    for (qsizetype i = 0; i < kInline; ++i)
        m_inline[i] = i < texts.size() ? texts[i] : QString();
    m_size = quint8(texts.size());
}

QStringList ListSubItems::toList() const
{
    if (m_more)
        return *m_more;
    QStringList out;
    for (qsizetype i = 0; i < m_size; ++i)
        out.append(m_inline[i]);
    return out;
}

// Cuts or pads with empty texts; a negative size counts as 0. A list already in m_more stays there
// even when it shrinks to kInline or less, while an inline list moves to m_more once it outgrows
// the array.
void ListSubItems::resize(qsizetype n)
{
    n = std::max<qsizetype>(n, 0);
    if (m_more) {
        m_more->resize(n);
        return;
    }
    if (n <= kInline) {
        // Unused slots are kept empty, so growing within the array only has to raise m_size, and
        // shrinking must clear what it cuts off.
        for (qsizetype i = n; i < m_size; ++i)
            m_inline[i] = QString();
        m_size = quint8(n);
        return;
    }
    auto more = std::make_unique<QStringList>();
    more->reserve(n);
    for (qsizetype i = 0; i < m_size; ++i)
        more->append(std::move(m_inline[i]));
    more->resize(n);
    // A moved-from string has no promised content, so the slots are set empty explicitly.
    for (QString &s : m_inline)
        s = QString();
    m_size = 0;
    m_more = std::move(more);
}

// --- the model ------------------------------------------------------------------------

ListViewModel::ListViewModel(QObject *parent) : QAbstractTableModel(parent) {}

ListViewModel::~ListViewModel()
{
    // Handles outlive the model: they learn their rows are gone.
    for (ListRow &r : m_rows)
        detachAnchor(r);
}

// Reports the published rows, not count(): Qt views must see the number change only between the
// begin and end calls of an insertion or removal. A valid parent has no rows because the list is
// flat.
int ListViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_published;
}

// There is at least one column even before headers are added, so the row texts have a place to
// show.
int ListViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(1, int(m_columns.size()));
}

// Column 0 is the row's text and column c is sub-item c. A row not yet published answers like an
// invalid index.
QVariant ListViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_published)
        return QVariant();
    const ListRow &r = m_rows[size_t(index.row())];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return c == 0 ? r.text : subItem(index.row(), c);
    case Qt::DecorationRole:
        // Icon index 0 means the row has no icon, so the image list is not asked.
        if (c == 0 && m_images && r.smallIcon != 0)
            return m_images->icon(m_iconKeys[r.smallIcon]);
        return QVariant();
    case Qt::ForegroundRole:
        // A separate flag is needed because every 32-bit value, 0 included, is a possible colour.
        if (c == 0 && r.foreColorSet)
            return QColor::fromRgba(r.foreColor);
        return QVariant();
    case Qt::TextAlignmentRole:
        // Column 0 gives no alignment and so keeps the view's default; headerData() leaves out
        // section 0 in the same way.
        return c > 0 ? QVariant(int(columnAlignment(c))) : QVariant();
    default:
        return QVariant();
    }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnCaption(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section > 0)
        return int(columnAlignment(section));
    return QVariant();
}

Qt::ItemFlags ListViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren spares a tree view from asking each row about children.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && m_labelEditable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ListViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the label in column 0 can be written through Qt's editing interface; sub-items change
    // through setSubItem().
    if (!index.isValid() || index.row() >= m_published || index.column() != 0 || role != Qt::EditRole)
        return false;
    setText(index.row(), value.toString());
    return true;
}

// --- adding -------------------------------------------------------------------------

int ListViewModel::addRow(int r, const QString &key, const QString &text, const QString &smallIcon)
{
    size_t hash = 0;
    // The clash check comes before anything is changed, so a refused row leaves the list as it
    // was. Rows without a key are not indexed, and there may be many of them.
    if (!key.isEmpty()) {
        const QString k = folded(key);
        hash = qHash(k);
        if (findFolded(k, hash) >= 0)
            return -1;
    }
    ListRow row;
    row.key = key;
    row.text = text;
    row.smallIcon = iconIndex(smallIcon);
    // At the end, the row is only stored and a publish is queued: views hear nothing yet, which
    // keeps filling a long list cheap.
    if (r >= count()) {
        r = count();
        m_rows.push_back(std::move(row));
        if (!key.isEmpty())
            m_byKey.insert(hash, r);
        schedulePublish();
        if (m_sorted)
            m_sortDirty = true;
    } else {
        // The views must know every existing row before one is put between them. With 100 rows of
        // which 90 are published, inserting at 95 first announces rows 90 to 99 and then the new
        // row 95.
        publish();
        beginInsertRows(QModelIndex(), r, r);
        m_rows.insert(m_rows.begin() + r, std::move(row));
        ++m_published;
        renumberFrom(r + 1);
        // Shift before inserting the new key: the old entries from r on move down by one, and the
        // new entry for r must not move with them.
        m_byKey.shiftFrom(r, 1);
        if (!key.isEmpty())
            m_byKey.insert(hash, r);
        endInsertRows();
        if (m_sorted) {
            m_sortDirty = true;
            // The row is published already, but the queued settle() is also what carries out the
            // pending sort.
            schedulePublish();
        }
    }
    return r;
}

int ListViewModel::append(const QString &key, const QString &text, const QString &smallIcon)
{
    return addRow(count(), key, text, smallIcon);
}

// Refuses a row outside 0 to count(), where addRow() would take a too large one as an append.
// Passing count() itself appends. Like append(), it gives -1 for a key already in use.
int ListViewModel::insert(int r, const QString &key, const QString &text, const QString &smallIcon)
{
    if (r < 0 || r > count())
        return -1;
    return addRow(r, key, text, smallIcon);
}

void ListViewModel::reserve(int rows)
{
    // Does nothing when the rows already have the room, so a smaller request never shrinks the
    // list.
    if (rows <= int(m_rows.capacity()))
        return;
    m_rows.reserve(size_t(rows));
    m_byKey.reserve(rows);
}

int ListViewModel::appendMany(const std::vector<NewListItem> &items)
{
    // Grown as push_back would grow it: a list filled by many small batches must not move
    // all its rows at every batch.
    const size_t needed = m_rows.size() + items.size();
    // With room for 1000 rows, 995 in use and a batch of 10, 1005 are needed and room for 2000 is
    // made, so the next batches fit without another move.
    if (needed > m_rows.capacity())
        m_rows.reserve(std::max(needed, 2 * m_rows.capacity()));
    int added = 0;
    for (const NewListItem &item : items) {
        const int r = append(item.key, item.text, item.smallIcon);
        // An item whose key is taken is skipped without stopping the batch, and the returned count
        // leaves it out.
        if (r < 0)
            continue;
        // The row was just appended and no view knows it yet, so its fields can be filled directly
        // without dataChanged.
        ListRow &row = m_rows[size_t(r)];
        row.subItems = item.subItems;
        if (row.subItems.size() > kMaxSubItems)
            row.subItems.resize(kMaxSubItems);
        // A text the row above holds too (a type, mostly) shares its storage with it.
        if (r > 0) {
            const ListSubItems &above = m_rows[size_t(r) - 1].subItems;
            for (qsizetype k = std::min(row.subItems.size(), above.size()) - 1; k >= 0; --k) {
                if (row.subItems[k] == above[k])
                    row.subItems[k] = above[k];
            }
        }
        storeTag(row, item.tag);
        ++added;
    }
    return added;
}

// Joins any number of additions into one queued call: 5000 appends in one handler reach the views
// as a single insertion of 5000 rows. Qt drops the queued call if the model is destroyed first.
void ListViewModel::schedulePublish()
{
    if (m_publishScheduled)
        return;
    m_publishScheduled = true;
    QMetaObject::invokeMethod(this, [this] { settle(); }, Qt::QueuedConnection);
}

void ListViewModel::publish()
{
    // Cleared even when a caller publishes early. The call already queued still runs and simply
    // finds nothing new, and later additions can queue another.
    m_publishScheduled = false;
    // A handler of rowsAboutToBeInserted that reads an index must not publish again.
    if (m_publishing)
        return;
    const QScopedValueRollback guard(m_publishing, true);
    if (m_published < count()) {
        beginInsertRows(QModelIndex(), m_published, count() - 1);
        // The count must change between the begin and end calls, since views compare rowCount()
        // across them.
        m_published = count();
        endInsertRows();
    }
    // Rows selected before they were published could not be selected in a view, so the signal is
    // repeated now that the views have them.
    if (m_pendingSelected) {
        m_pendingSelected = false;
        emit selectionFlagsChanged();
    }
}

void ListViewModel::settle()
{
    // Publishing comes first so that the sort does not move rows the views have not heard of.
    publish();
    if (m_sorted && m_sortDirty)
        sortNow();
}

// --- looking up -----------------------------------------------------------------------

int ListViewModel::findFolded(const QString &foldedKey, size_t hash) const
{
    // The hash only narrows the search; each candidate is checked against the key held in its row,
    // so different keys with equal hashes are told apart.
    return m_byKey.find(hash, [&](int r) {
        // A key equal to a fold is its own fold: most keys need no folding at all.
        const QString &rowKey = m_rows[size_t(r)].key;
        // The shortcut relies on a fold that leaves its own result unchanged. Any other fold could
        // match a row whose folded key is really different.
        return rowKey == foldedKey || (m_keyFold && m_keyFold(rowKey) == foldedKey);
    });
}

int ListViewModel::rowOfKey(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    const QString k = folded(key);
    return findFolded(k, qHash(k));
}

void ListViewModel::setKeyFold(KeyFold fold)
{
    // The index holds hashes of folded keys, so a new fold makes all of them stale and the index
    // must be rebuilt.
    if (m_keyFold == fold)
        return;
    m_keyFold = fold;
    rehash();
}

void ListViewModel::rehash()
{
    // Rows whose keys now fold alike keep their places; the first of them is the one found.
    m_byKey.clear();
    // Walking from the top is what makes the lowest row win among keys that fold alike.
    for (int i = 0; i < count(); ++i) {
        const QString &key = m_rows[size_t(i)].key;
        if (key.isEmpty())
            continue;
        const QString k = folded(key);
        const size_t hash = qHash(k);
        if (findFolded(k, hash) < 0)
            m_byKey.insert(hash, i);
    }
}

// Gives the one anchor shared by all handles of a row, made on first use. row.anchor is the slot
// number plus one, leaving 0 for none: the first anchor made lies in slot 0 and the row stores 1.
// An invalid row gives a null pointer.
std::shared_ptr<ListItemAnchor> ListViewModel::anchor(int r)
{
    if (!validRow(r))
        return {};
    ListRow &row = m_rows[size_t(r)];
    if (row.anchor == 0) {
        auto made = std::make_shared<ListItemAnchor>(ListItemAnchor{this, r});
        if (m_freeAnchors.empty()) {
            m_anchors.push_back(std::move(made));
            row.anchor = quint32(m_anchors.size());
        } else {
            // The free list holds plain slot numbers, hence the plus one.
            row.anchor = m_freeAnchors.back() + 1;
            m_freeAnchors.pop_back();
            m_anchors[row.anchor - 1] = std::move(made);
        }
    }
    return m_anchors[row.anchor - 1];
}

// Stores each distinct icon key once and gives rows its number; 0 stands for no icon. Numbers stay
// valid until clear(), since keys are not removed one by one.
quint32 ListViewModel::iconIndex(const QString &key)
{
    if (key.isEmpty())
        return 0;
    // Rows come in runs with one icon: the last one found is asked first.
    if (m_iconKeys[m_lastIcon] == key)
        return m_lastIcon;
    auto it = m_iconIndex.constFind(key);
    if (it == m_iconIndex.constEnd()) {
        it = m_iconIndex.insert(key, quint32(m_iconKeys.size()));
        m_iconKeys.push_back(key);
    }
    m_lastIcon = it.value();
    return m_lastIcon;
}

// Keeps integers in the row itself and anything else in m_tags, with the slot number in tagValue.
// The kind records which integer type came in, so tag() returns the same type. A row that already
// holds a slot must go through releaseTag() first, or that slot is never reused.
void ListViewModel::storeTag(ListRow &row, const QVariant &tag)
{
    if (!tag.isValid()) {
        row.tagKind = kNoTag;
    } else if (tag.metaType().id() == QMetaType::LongLong) {
        row.tagKind = kRecordTag;
        row.tagValue = tag.toLongLong();
    } else if (tag.metaType().id() == QMetaType::Int) {
        row.tagKind = kIntTag;
        row.tagValue = tag.toInt();
    } else {
        row.tagKind = kOtherTag;
        if (m_freeTags.empty()) {
            row.tagValue = qint64(m_tags.size());
            m_tags.push_back(tag);
        } else {
            row.tagValue = m_freeTags.back();
            m_freeTags.pop_back();
            m_tags[size_t(row.tagValue)] = tag;
        }
    }
}

void ListViewModel::releaseTag(ListRow &row)
{
    if (row.tagKind == kOtherTag) {
        // The value is let go at once, while the slot stays in place so that the numbers held by
        // other rows remain right.
        m_tags[size_t(row.tagValue)] = QVariant();
        m_freeTags.push_back(quint32(row.tagValue));
    }
    row.tagKind = kNoTag;
    row.tagValue = 0;
}

int ListViewModel::firstSelected() const
{
    // The count spares a walk over the whole list when nothing is selected.
    if (m_selectedCount == 0)
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (m_rows[size_t(i)].selected)
            return i;
    }
    return -1;
}

// --- removing -------------------------------------------------------------------------

void ListViewModel::renumberFrom(int r)
{
    // When every slot is free, no row has an anchor and the walk can be skipped.
    if (m_anchors.size() == m_freeAnchors.size())
        return;
    for (int i = r; i < count(); ++i) {
        if (const quint32 a = m_rows[size_t(i)].anchor)
            m_anchors[a - 1]->row = i;
    }
}

// Handles share the anchor, so clearing its fields tells all of them that the row is gone. The
// model then drops its own reference and frees the slot for another row.
void ListViewModel::detachAnchor(ListRow &row)
{
    if (row.anchor == 0)
        return;
    std::shared_ptr<ListItemAnchor> &a = m_anchors[row.anchor - 1];
    a->model = nullptr;
    a->row = -1;
    a.reset();
    m_freeAnchors.push_back(row.anchor - 1);
    row.anchor = 0;
}

// Releases what the row holds outside m_rows, but leaves the row itself for the caller to erase.
// It must run while r is still the row's number, because the index entry is found by hash and row.
void ListViewModel::dropRow(ListRow &row, int r)
{
    if (!row.key.isEmpty())
        m_byKey.erase(qHash(folded(row.key)), r);
    if (row.selected)
        --m_selectedCount;
    detachAnchor(row);
    releaseTag(row);
}

void ListViewModel::removeAt(int r)
{
    if (!validRow(r))
        return;
    // The removal is announced by row number, so the views must know the row first.
    publish();
    beginRemoveRows(QModelIndex(), r, r);
    dropRow(m_rows[size_t(r)], r);
    m_rows.erase(m_rows.begin() + r);
    --m_published;
    // After the erase the former row r + 1 sits at r, so anchors are renumbered from r, while the
    // index still holds the old numbers and is shifted from r + 1.
    renumberFrom(r);
    m_byKey.shiftFrom(r + 1, -1);
    endRemoveRows();
}

// Takes the rows in any order, ignoring invalid and repeated ones, and returns how many went. In a
// list of 10 rows, {5, 3, 3, 99} becomes {3, 5}: two runs, two rows removed.
int ListViewModel::removeRows(std::vector<int> rows)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return !validRow(r); }), rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return 0;
    publish();
    int runs = 1;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i] != rows[i - 1] + 1)
            ++runs;
    }
    if (runs <= kFewRuns) {
        // A few blocks: tell the views block by block, from the bottom so rows above stay put.
        size_t end = rows.size();
        while (end > 0) {
            size_t begin = end - 1;
            while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
                --begin;
            const int first = rows[begin];
            const int last = rows[end - 1];
            beginRemoveRows(QModelIndex(), first, last);
            for (int r = first; r <= last; ++r)
                dropRow(m_rows[size_t(r)], r);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            m_published -= last - first + 1;
            renumberFrom(first); // handles read in the views' slots must see their rows
            // Removing rows 4 to 6 shifts the entries from 7 on by 4 - 6 - 1 = -3, so old row 7
            // becomes 4.
            m_byKey.shiftFrom(last + 1, first - last - 1);
            endRemoveRows();
            end = begin;
        }
    } else {
        // Scattered rows: one pass over the list instead of one shift per row.
        emit aboutToReorder();
        // A reset makes views forget their current row and selection, so aboutToReorder and
        // reordered enclose it for listeners that need to act on both sides.
        beginResetModel();
        size_t next = 0;
        size_t out = size_t(rows.front());
        std::vector<int> newRowOf(m_rows.size(), -1);
        // Kept rows slide up over the gaps while newRowOf notes where each went. If rows 1 and 3
        // of six are removed, 2 goes to 1, 4 to 2 and 5 to 3. Removed rows stay at -1, as do the
        // untouched ones above the first removal, which the remapping starts after.
        for (size_t i = out; i < m_rows.size(); ++i) {
            if (next < rows.size() && int(i) == rows[next]) {
                dropRow(m_rows[i], int(i));
                ++next;
                continue;
            }
            newRowOf[i] = int(out);
            if (out != i)
                m_rows[out] = std::move(m_rows[i]);
            ++out;
        }
        // What lies past out has been moved up or dropped already, so it is cut off without
        // releasing anchors or tags again.
        m_rows.resize(out);
        m_published = count();
        renumberFrom(rows.front());
        m_byKey.remapFrom(rows.front(), newRowOf);
        endResetModel();
        emit reordered();
        return int(rows.size());
    }
    return int(rows.size());
}

void ListViewModel::clear()
{
    emit aboutToReorder();
    beginResetModel();
    // Only the handles are told; the key index and the counts are emptied whole below, not
    // row by row (a big list would keep the window waiting for that).
    for (ListRow &r : m_rows)
        detachAnchor(r);
    // The room stays: the next big list fills it without growing.
    m_rows.clear();
    // The anchors had to be detached before this, since detachAnchor() reaches them through
    // m_anchors.
    m_byKey.clear();
    m_anchors.clear();
    m_freeAnchors.clear();
    m_tags.clear();
    m_freeTags.clear();
    // Slot 0, the one for no icon, must survive because rows without an icon still point to it.
    m_iconKeys.resize(1);
    m_iconIndex.clear();
    m_lastIcon = 0;
    // m_publishScheduled is left alone: a call still queued will serve the rows added after this.
    m_published = 0;
    m_selectedCount = 0;
    m_pendingSelected = false;
    m_sortDirty = false;
    endResetModel();
    emit reordered();
}

// --- changing cells -------------------------------------------------------------------

void ListViewModel::rowChanged(int r, int column, int role)
{
    // Unpublished rows need no signal, as views read them afresh once they are announced.
    if (r < m_published) {
        const QModelIndex i = index(r, column);
        emit dataChanged(i, i, {role});
    }
}

// Returns true when the row ends up with the key, also if it had it already, and false for an
// invalid row or a key held by another row.
bool ListViewModel::setKey(int r, const QString &key)
{
    if (!validRow(r))
        return false;
    ListRow &row = m_rows[size_t(r)];
    if (row.key == key)
        return true;
    // Another spelling of this row's own key (a change of case in a host) is no clash.
    const int holder = containsKey(key) ? rowOfKey(key) : -1;
    if (holder >= 0 && holder != r)
        return false;
    // The old entry is found through the old key, so it must go before row.key is overwritten.
    if (!row.key.isEmpty())
        m_byKey.erase(qHash(folded(row.key)), r);
    row.key = key;
    if (!key.isEmpty())
        m_byKey.insert(qHash(folded(key)), r);
    return true;
}

void ListViewModel::setText(int r, const QString &text)
{
    if (!validRow(r) || m_rows[size_t(r)].text == text)
        return;
    m_rows[size_t(r)].text = text;
    // Like the original control, a Sorted list places rows when they are added, not when
    // their texts change.
    rowChanged(r, 0, Qt::DisplayRole);
}

// k counts from 1 and equals the column number, while the stored texts count from 0. Missing cells
// read as empty.
QString ListViewModel::subItem(int r, int k) const
{
    if (!validRow(r) || k < 1)
        return QString();
    return m_rows[size_t(r)].subItems.value(k - 1);
}

void ListViewModel::setSubItem(int r, int k, const QString &text)
{
    if (!validRow(r) || k < 1 || k > kMaxSubItems)
        return;
    ListSubItems &s = m_rows[size_t(r)].subItems;
    // Writing "x" to sub-item 5 of a row with two grows it to five, with 3 and 4 empty. An empty
    // text past the end changes nothing that could be read, so the row is not grown for it.
    if (k > s.size()) {
        if (text.isEmpty())
            return;
        s.resize(k);
    }
    if (s[k - 1] == text)
        return;
    s[k - 1] = text;
    // A text may be stored for a column that does not exist yet; there is no cell to repaint then.
    if (k < columnCount())
        rowChanged(r, k, Qt::DisplayRole);
}

QVariant ListViewModel::tag(int r) const
{
    if (!validRow(r))
        return QVariant();
    const ListRow &row = m_rows[size_t(r)];
    switch (row.tagKind) {
    case kRecordTag:
        return QVariant(qlonglong(row.tagValue));
    case kIntTag:
        return QVariant(int(row.tagValue));
    case kOtherTag:
        return m_tags[size_t(row.tagValue)];
    default:
        return QVariant();
    }
}

void ListViewModel::setTag(int r, const QVariant &tag)
{
    if (!validRow(r))
        return;
    // Releasing first lets the new value take over the slot the old one just freed.
    releaseTag(m_rows[size_t(r)]);
    storeTag(m_rows[size_t(r)], tag);
}

QString ListViewModel::smallIcon(int r) const
{
    return validRow(r) ? m_iconKeys[m_rows[size_t(r)].smallIcon] : QString();
}

void ListViewModel::setSmallIcon(int r, const QString &key)
{
    if (!validRow(r) || smallIcon(r) == key)
        return;
    m_rows[size_t(r)].smallIcon = iconIndex(key);
    rowChanged(r, 0, Qt::DecorationRole);
}

QColor ListViewModel::foreColor(int r) const
{
    if (!validRow(r) || !m_rows[size_t(r)].foreColorSet)
        return QColor();
    return QColor::fromRgba(m_rows[size_t(r)].foreColor);
}

void ListViewModel::setForeColor(int r, const QColor &color)
{
    // Kept as the 8-bit colour it is painted in.
    if (!validRow(r) || foreColor(r) == (color.isValid() ? QColor::fromRgba(color.rgba()) : QColor()))
        return;
    ListRow &row = m_rows[size_t(r)];
    // An invalid colour removes the row's own colour, and the view then paints the text in its
    // default one.
    row.foreColorSet = color.isValid();
    row.foreColor = color.isValid() ? color.rgba() : 0;
    rowChanged(r, 0, Qt::ForegroundRole);
}

void ListViewModel::setSelected(int r, bool selected)
{
    if (!validRow(r) || m_rows[size_t(r)].selected == selected)
        return;
    // In single selection the other row is cleared before the new one is set. m_lastSelected is
    // only a hint and may name a row that has since moved, so it is used only if exactly one row
    // is selected and that row is the one.
    if (selected && !m_multiSelect && m_selectedCount > 0) {
        // The row selected last is usually the one to clear; a stale guess falls back to a walk.
        if (m_selectedCount == 1 && validRow(m_lastSelected) && m_rows[size_t(m_lastSelected)].selected) {
            m_rows[size_t(m_lastSelected)].selected = false;
            --m_selectedCount;
        } else {
            for (ListRow &row : m_rows) {
                if (row.selected) {
                    row.selected = false;
                    --m_selectedCount;
                }
            }
        }
    }
    if (selected)
        m_lastSelected = r;
    m_rows[size_t(r)].selected = selected;
    m_selectedCount += selected ? 1 : -1;
    // The views cannot select a row they do not know, so publish() is asked to repeat the signal.
    if (r >= m_published)
        m_pendingSelected = true;
    emit selectionFlagsChanged();
}

void ListViewModel::setAllSelected(bool selected)
{
    // In single selection, selecting all comes down to selecting the first row; clearing all works
    // in both modes.
    if (selected && !m_multiSelect) {
        if (count() > 0)
            setSelected(0, true);
        return;
    }
    for (ListRow &row : m_rows)
        row.selected = selected;
    m_selectedCount = selected ? count() : 0;
    emit selectionFlagsChanged();
}

// Takes the view's selection into the flags without emitting selectionFlagsChanged, since the
// change came from the view. Counting only flags that really change keeps m_selectedCount right
// when ranges repeat rows.
void ListViewModel::applyViewSelection(const QItemSelection &selection, bool selected)
{
    for (const QItemSelectionRange &range : selection) {
        for (int r = range.top(); r <= range.bottom() && r < count(); ++r) {
            ListRow &row = m_rows[size_t(r)];
            if (row.selected != selected) {
                row.selected = selected;
                m_selectedCount += selected ? 1 : -1;
            }
        }
    }
}

void ListViewModel::setMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on && m_selectedCount > 1) {
        // The topmost selected row is the one kept, and it must be looked up before the flags are
        // cleared.
        const int keep = firstSelected();
        setAllSelected(false);
        setSelected(keep, true);
    }
}

// Scrolling is the view's work, so the model only passes the row on as a signal and ignores an
// invalid one.
void ListViewModel::requestEnsureVisible(int r)
{
    if (validRow(r))
        emit ensureVisibleRequested(r);
}
