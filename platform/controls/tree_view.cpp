/*
 * Wraps QTreeWidget in a tree of nodes reached by handle, key or 1-based index. Each item carries
 * an id in its data; m_nodes maps the id to a record with the item, key, tag and image names,
 * m_byKey maps keys to ids, and m_order lists ids in the order they were added. A Node holds just
 * tree and id and looks its record up on each use, so it turns null once the node is removed.
 * Expanding, selecting and image changes all go through updateIcon(), and input, label edit and
 * drag events are raised as signals around Qt's own handling.
 */
#include "platform/controls/tree_view.h"

#include "platform/controls/image_list.h"
#include "platform/controls/label_edit.h"
#include "platform/controls/vb_input.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kIdRole = Qt::UserRole + 0x5a1;

// Gives 0 for no item, which the rest of the code takes as no node.
quint64 idOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kIdRole).toULongLong() : 0;
}

} // namespace

// --- Node -----------------------------------------------------------------------------

bool Node::isNull() const
{
    return !m_tree || !m_tree->record(m_id);
}

bool Node::operator==(const Node &other) const
{
    // Null handles are equal to each other, whichever tree or removed node they came from.
    if (isNull() || other.isNull())
        return isNull() == other.isNull();
    return m_tree == other.m_tree && m_id == other.m_id;
}

QTreeWidgetItem *Node::treeItem() const
{
    if (!m_tree)
        return nullptr;
    const auto *rec = m_tree->record(m_id);
    return rec ? rec->item : nullptr;
}

// The place in the order of adding, not in the tree: a node put first among three existing ones
// still gets index 4. A null handle gives 0.
int Node::Index() const
{
    return isNull() ? 0 : m_tree->indexOf(m_id) + 1;
}

QString Node::Key() const
{
    return isNull() ? QString() : m_tree->record(m_id)->key;
}

QString Node::Text() const
{
    QTreeWidgetItem *item = treeItem();
    return item ? item->text(0) : QString();
}

void Node::setText(const QString &text)
{
    // The text lives in the item and not in the record, so label edits and this setter change the
    // same text.
    if (QTreeWidgetItem *item = treeItem())
        item->setText(0, text);
}

QVariant Node::Tag() const
{
    return isNull() ? QVariant() : m_tree->record(m_id)->tag;
}

void Node::setTag(const QVariant &tag)
{
    if (!isNull())
        m_tree->record(m_id)->tag = tag;
}

bool Node::Selected() const
{
    QTreeWidgetItem *item = treeItem();
    return item && item->isSelected();
}

void Node::setSelected(bool selected)
{
    QTreeWidgetItem *item = treeItem();
    if (!item)
        return;
    // The ancestors are opened first so that the node can be seen. Making it current also selects
    // it and, in single selection, deselects the old one.
    if (selected) {
        m_tree->expandAncestors(item);
        m_tree->setCurrentItem(item);
    }
    else
        item->setSelected(false);
}

bool Node::Expanded() const
{
    QTreeWidgetItem *item = treeItem();
    return item && item->isExpanded();
}

void Node::setExpanded(bool expanded)
{
    if (QTreeWidgetItem *item = treeItem())
        item->setExpanded(expanded);
}

QString Node::Image() const
{
    return isNull() ? QString() : m_tree->record(m_id)->image;
}

void Node::setImage(const QString &key)
{
    if (isNull())
        return;
    m_tree->record(m_id)->image = key;
    // The record just holds the name; which of the three images shows depends on the node's state,
    // so the icon is worked out again.
    m_tree->updateIcon(m_id);
}

QString Node::SelectedImage() const
{
    return isNull() ? QString() : m_tree->record(m_id)->selectedImage;
}

void Node::setSelectedImage(const QString &key)
{
    if (isNull())
        return;
    m_tree->record(m_id)->selectedImage = key;
    m_tree->updateIcon(m_id);
}

QString Node::ExpandedImage() const
{
    return isNull() ? QString() : m_tree->record(m_id)->expandedImage;
}

void Node::setExpandedImage(const QString &key)
{
    if (isNull())
        return;
    m_tree->record(m_id)->expandedImage = key;
    m_tree->updateIcon(m_id);
}

int Node::Children() const
{
    QTreeWidgetItem *item = treeItem();
    return item ? item->childCount() : 0;
}

Node Node::Child() const
{
    QTreeWidgetItem *item = treeItem();
    return item && item->childCount() > 0 ? m_tree->nodeFromItem(item->child(0)) : Node();
}

Node Node::Parent() const
{
    QTreeWidgetItem *item = treeItem();
    return item ? m_tree->nodeFromItem(item->parent()) : Node();
}

Node Node::Next() const
{
    QTreeWidgetItem *item = treeItem();
    if (!item)
        return Node();
    QTreeWidgetItem *parent = item->parent();
    // For the last sibling the index is one past the end; Qt returns no item there, which becomes
    // a null Node.
    if (parent)
        return m_tree->nodeFromItem(parent->child(parent->indexOfChild(item) + 1));
    return m_tree->nodeFromItem(m_tree->topLevelItem(m_tree->indexOfTopLevelItem(item) + 1));
}

Node Node::Previous() const
{
    QTreeWidgetItem *item = treeItem();
    if (!item)
        return Node();
    QTreeWidgetItem *parent = item->parent();
    if (parent)
        return m_tree->nodeFromItem(parent->child(parent->indexOfChild(item) - 1));
    return m_tree->nodeFromItem(m_tree->topLevelItem(m_tree->indexOfTopLevelItem(item) - 1));
}

QString Node::FullPath() const
{
    QStringList parts;
    // Climbs from the node to its top-level ancestor, putting each text in front, so the path
    // reads from the root down.
    for (QTreeWidgetItem *item = treeItem(); item; item = item->parent())
        parts.prepend(item->text(0));
    return isNull() ? QString() : parts.join(m_tree->PathSeparator());
}

void Node::EnsureVisible()
{
    QTreeWidgetItem *item = treeItem();
    if (!item)
        return;
    m_tree->expandAncestors(item);
    m_tree->scrollToItem(item);
}

// --- the collection -------------------------------------------------------------------

int NodeCollection::Count() const
{
    return int(m_tree->m_order.size());
}

Node NodeCollection::Add(const QString &key, const QString &text, const QString &image, const QString &selectedImage)
{
    return m_tree->addNode(nullptr, -1, key, text, image, selectedImage);
}

Node NodeCollection::Add(const Node &relative, TreeRelationship relationship, const QString &key, const QString &text,
                         const QString &image, const QString &selectedImage)
{
    // A live node of another tree is refused, since its item cannot serve as a place in this one.
    if (!relative.isNull() && relative.m_tree != m_tree)
        return Node();
    QTreeWidgetItem *rel = relative.treeItem();
    // An id without an item means the handle once named a node. Failing here keeps the new node
    // from turning up at top level by surprise.
    if (!rel && relative.m_id != 0)
        return Node(); // the relative was removed
    if (!rel) // no relative: a top-level node, first or last
        return m_tree->addNode(nullptr, relationship == tvwFirst ? 0 : -1, key, text, image, selectedImage);
    QTreeWidgetItem *parent = rel->parent();
    // Place of the relative among its siblings. If it stands at 2, tvwNext inserts at 3, while
    // tvwPrevious inserts at 2 and pushes the relative to 3.
    const int at = parent ? parent->indexOfChild(rel) : m_tree->indexOfTopLevelItem(rel);
    switch (relationship) {
    case tvwChild:
        return m_tree->addNode(rel, -1, key, text, image, selectedImage);
    case tvwFirst:
        return m_tree->addNode(parent, 0, key, text, image, selectedImage);
    case tvwLast:
        return m_tree->addNode(parent, -1, key, text, image, selectedImage);
    case tvwNext:
        return m_tree->addNode(parent, at + 1, key, text, image, selectedImage);
    case tvwPrevious:
        return m_tree->addNode(parent, at, key, text, image, selectedImage);
    }
    return Node();
}

Node NodeCollection::Add(const QString &relativeKey, TreeRelationship relationship, const QString &key,
                         const QString &text, const QString &image, const QString &selectedImage)
{
    const Node relative = Item(relativeKey);
    // An empty key means no relative and adds at top level; a key that is not found adds nothing.
    if (relative.isNull() && !relativeKey.isEmpty())
        return Node();
    return Add(relative, relationship, key, text, image, selectedImage);
}

Node NodeCollection::Item(int index) const
{
    if (index < 1 || index > Count())
        return Node();
    // Indexes follow the order of adding, so removing a node lowers the index of those added after
    // it.
    return Node(m_tree, m_tree->m_order[size_t(index - 1)]);
}

Node NodeCollection::Item(const QString &key) const
{
    if (key.isEmpty())
        return Node();
    auto it = m_tree->m_byKey.constFind(key);
    return it == m_tree->m_byKey.constEnd() ? Node() : Node(m_tree, it.value());
}

bool NodeCollection::Exists(const QString &key) const
{
    return !key.isEmpty() && m_tree->m_byKey.contains(key);
}

bool NodeCollection::Remove(const Node &node)
{
    if (node.isNull() || node.m_tree != m_tree)
        return false;
    m_tree->removeNode(node.m_id);
    return true;
}

bool NodeCollection::Remove(int index)
{
    return Remove(Item(index));
}

bool NodeCollection::Remove(const QString &key)
{
    return Remove(Item(key));
}

void NodeCollection::Clear()
{
    m_tree->clearNodes();
}

// --- the view -------------------------------------------------------------------------

TreeView::TreeView(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate hands an edited text to commitLabel(), so afterLabelEdit can change or refuse
    // it before it reaches the item.
    setItemDelegate(new LabelEditDelegate([this](const QModelIndex &i, const QString &t) { commitLabel(i, t); }, this));
    setLabelEdit(tvwAutomatic);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { emit nodeClick(nodeFromItem(item)); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        updateIcon(idOf(item));
        emit expand(nodeFromItem(item));
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        updateIcon(idOf(item));
        emit collapse(nodeFromItem(item));
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        QSet<quint64> now;
        for (QTreeWidgetItem *item : selectedItems())
            now.insert(idOf(item));
        // Nodes that lost the selection need a new icon as much as those that gained it. Going
        // from node 3 to node 7, before holds 3 and now holds 7, and both are updated.
        const QSet<quint64> before = std::exchange(m_iconSelected, now);
        for (quint64 id : before | now)
            updateIcon(id);
    });
}

TreeView::~TreeView() = default;

// The pointer leads into m_nodes, so use it at once and don't keep it across adding or removing
// nodes.
TreeView::NodeRecord *TreeView::record(quint64 id)
{
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : &it.value();
}

const TreeView::NodeRecord *TreeView::record(quint64 id) const
{
    auto it = m_nodes.constFind(id);
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}

Node TreeView::nodeOf(quint64 id) const
{
    // A Node can change its tree, so it takes a non-const pointer even when a const method hands
    // it out.
    return record(id) ? Node(const_cast<TreeView *>(this), id) : Node();
}

Node TreeView::nodeFromItem(QTreeWidgetItem *item) const
{
    return nodeOf(idOf(item));
}

int TreeView::indexOf(quint64 id) const
{
    // Positions are rebuilt on the first question after a removal, so a run of removals costs one
    // rebuild. With order 5, 6, 7, removing 6 moves 7 from position 2 to 1.
    if (m_positionDirty) {
        m_position.clear();
        for (size_t i = 0; i < m_order.size(); ++i)
            m_position.insert(m_order[i], int(i));
        m_positionDirty = false;
    }
    return m_position.value(id, -1);
}

Node TreeView::addNode(QTreeWidgetItem *parent, int position, const QString &key, const QString &text,
                       const QString &image, const QString &selectedImage)
{
    // A taken key adds nothing and gives a null Node. Nodes without a key stay out of m_byKey, so
    // there can be many of them.
    if (!key.isEmpty() && m_byKey.contains(key))
        return Node();
    auto *item = new QTreeWidgetItem;
    // Ids are not reused, and clearNodes() leaves the counter alone, so an old handle cannot come
    // to mean a newer node.
    const quint64 id = m_nextId++;
    item->setData(0, kIdRole, id);
    item->setText(0, text);
    // Tree widget items are not editable by default, and without this flag no label editor would
    // open.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    // A negative or too large position appends: among three siblings, -1 and 7 both become 3.
    if (position < 0 || position > count)
        position = count;
    if (parent)
        parent->insertChild(position, item);
    else
        insertTopLevelItem(position, item);
    m_nodes.insert(id, NodeRecord{item, key, QVariant(), image, selectedImage, QString()});
    if (!key.isEmpty())
        m_byKey.insert(key, id);
    // A new node goes at the end of m_order, so its position is known without a rebuild. If the
    // table is dirty, the next indexOf() replaces it anyway.
    m_position.insert(id, int(m_order.size()));
    m_order.push_back(id);
    updateIcon(id);
    return Node(this, id);
}

// Removes the node with everything below it. Deleting the item deletes its children too, so their
// ids are collected first and dropped from all tables.
void TreeView::removeNode(quint64 id)
{
    NodeRecord *rec = record(id);
    if (!rec)
        return;
    QTreeWidgetItem *item = rec->item;
    QSet<quint64> gone;
    std::vector<QTreeWidgetItem *> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem *i = stack.back();
        stack.pop_back();
        gone.insert(idOf(i));
        for (int c = 0; c < i->childCount(); ++c)
            stack.push_back(i->child(c));
    }
    for (quint64 g : gone) {
        // The key is read from the record, so m_byKey has to be cleaned before the record goes.
        if (const NodeRecord *r = record(g); r && !r->key.isEmpty())
            m_byKey.remove(r->key);
        m_nodes.remove(g);
        m_iconSelected.remove(g);
    }
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [&gone](quint64 x) { return gone.contains(x); }),
                  m_order.end());
    m_positionDirty = true;
    if (gone.contains(m_dropId))
        m_dropId = 0;
    // Deleted last: the walk above needs the items, and a handler run by the deletion finds no
    // record of the removed nodes.
    delete item;
}

void TreeView::clearNodes()
{
    // The tables are emptied before the items, so signals raised by clear() meet null nodes and
    // not records of dying items.
    m_nodes.clear();
    m_byKey.clear();
    m_order.clear();
    m_position.clear();
    m_positionDirty = false;
    m_iconSelected.clear();
    m_dropId = 0;
    clear();
}

void TreeView::expandAncestors(QTreeWidgetItem *item)
{
    // Collected from the parent upwards and opened in reverse. The item itself is not expanded.
    std::vector<QTreeWidgetItem *> closed;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) {
        if (!p->isExpanded())
            closed.push_back(p);
    }
    // From the top down, as a user would open them.
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        (*it)->setExpanded(true);
}

// An expanded node shows its expanded image, else a selected one its selected image, and an empty
// name falls back to the plain image. A node both expanded and selected thus shows the expanded
// image if it has one.
void TreeView::updateIcon(quint64 id)
{
    const NodeRecord *rec = record(id);
    if (!rec)
        return;
    QString key = rec->image;
    if (rec->item->isExpanded() && !rec->expandedImage.isEmpty())
        key = rec->expandedImage;
    else if (rec->item->isSelected() && !rec->selectedImage.isEmpty())
        key = rec->selectedImage;
    rec->item->setIcon(0, m_images && !key.isEmpty() ? m_images->icon(key) : QIcon());
}

void TreeView::setImageList(ImageList *images)
{
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    const auto refresh = [this] {
        for (quint64 id : m_order)
            updateIcon(id);
    };
    if (images)
        connect(images, &ImageList::changed, this, refresh);
    // Run without a list as well, which clears the icons of the old one.
    refresh();
}

Node TreeView::SelectedItem() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? Node() : nodeFromItem(items.first());
}

void TreeView::setSelectedItem(const Node &node)
{
    if (node.isNull())
        clearSelection();
    else
        setCurrentItem(node.treeItem());
}

Node TreeView::HitTest(int x, int y) const
{
    // The point is relative to the whole widget, while itemAt() expects viewport coordinates,
    // which start inside the frame.
    return nodeFromItem(itemAt(viewport()->mapFrom(this, QPoint(x, y))));
}

void TreeView::setDropHighlight(const Node &node)
{
    // The old node is found again by id, so one removed meanwhile is simply skipped. A null node
    // just takes the highlight away.
    if (const NodeRecord *old = record(m_dropId))
        old->item->setBackground(0, QBrush());
    m_dropId = 0;
    if (QTreeWidgetItem *item = node.treeItem()) {
        m_dropId = idOf(item);
        item->setBackground(0, palette().brush(QPalette::Highlight).color().lighter(150));
    }
}

void TreeView::setLabelEdit(LabelEditMode mode)
{
    m_labelEdit = mode;
    setEditTriggers(mode == tvwAutomatic ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
}

void TreeView::StartLabelEdit()
{
    const Node node = SelectedItem();
    if (node.isNull())
        return;
    // AllEditTriggers forces the editor open, so this also works in the mode where clicks and keys
    // start no edit.
    edit(indexFromItem(node.treeItem()), QAbstractItemView::AllEditTriggers, nullptr);
}

bool TreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Views call edit() for many clicks and keys that open nothing; beforeLabelEdit is raised just
    // when labelEditOpens() says an editor is due.
    if (!labelEditOpens(this, state() == QAbstractItemView::EditingState, index, trigger))
        return QTreeWidget::edit(index, trigger, event);
    bool cancel = false;
    emit beforeLabelEdit(cancel);
    if (cancel)
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void TreeView::commitLabel(const QModelIndex &index, const QString &text)
{
    const Node node = nodeFromItem(itemFromIndex(index));
    if (node.isNull())
        return;
    bool cancel = false;
    QString newString = text;
    // The handler may set cancel to keep the old label, or replace newString, and it is newString
    // that gets stored.
    emit afterLabelEdit(cancel, newString);
    if (QTreeWidgetItem *item = node.treeItem(); item && !cancel) // the handler may have removed it
        item->setText(0, newString);
}

void TreeView::mousePressEvent(QMouseEvent *event)
{
    // A right-button press only reports itself; the selection stays.
    if (event->button() != Qt::RightButton)
        QTreeWidget::mousePressEvent(event);
    // Raised after Qt's handling, so for other buttons the handler already sees the new selection.
    VbInput::raiseMouse(this, event, &TreeView::mouseDown);
}

void TreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // mouseUp comes before click, and click follows the left button alone.
    VbInput::raiseMouse(this, event, &TreeView::mouseUp);
    if (event->button() == Qt::LeftButton)
        emit click();
}

void TreeView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeWidget::mouseMoveEvent(event);
    VbInput::raiseMouse(this, event, &TreeView::mouseMove);
}

void TreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit dblClick();
}

void TreeView::keyPressEvent(QKeyEvent *event)
{
    // keyDown is raised first, then keyPress with the typed text, then the tree's own handling. A
    // handler that swallows the key at one step stops the later ones, such as moving the selection
    // with the arrows.
    if (VbInput::raiseKey(this, event->key(), event->modifiers(), &TreeView::keyDown)) {
        event->accept(); // the handler swallowed the key
        return;
    }
    if (VbInput::raiseKeyPress(this, event->text(), &TreeView::keyPress)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TreeView::keyReleaseEvent(QKeyEvent *event)
{
    VbInput::raiseKey(this, event->key(), event->modifiers(), &TreeView::keyUp);
    QTreeWidget::keyReleaseEvent(event);
}

// --- drag and drop --------------------------------------------------------------------

void TreeView::setOLEDropMode(int mode)
{
    // Mode 1 sends drags to the ole signals; any other value leaves them to QTreeWidget.
    m_oleDropManual = mode == 1;
    if (m_oleDropManual)
        setAcceptDrops(true);
}

void TreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_oleDropManual)
        return QTreeWidget::dragEnterEvent(event);
    VbInput::raiseDragOver(this, event, VbInput::vbEnter, &TreeView::oleDragOver);
    event->accept(); // keep the drag-over events coming, whatever the effect
}

void TreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_oleDropManual)
        return QTreeWidget::dragMoveEvent(event);
    VbInput::raiseDragOver(this, event, VbInput::vbOver, &TreeView::oleDragOver);
}

void TreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!m_oleDropManual)
        return QTreeWidget::dragLeaveEvent(event);
    // A leave event has no data or position, so null and zeros are passed, and what the handler
    // puts in effect is not read.
    int effect = VbInput::vbDropEffectNone;
    emit oleDragOver(nullptr, effect, 0, 0, 0, 0, VbInput::vbLeave);
}

void TreeView::dropEvent(QDropEvent *event)
{
    if (!m_oleDropManual)
        return QTreeWidget::dropEvent(event);
    VbInput::raiseDragDrop(this, event, &TreeView::oleDragDrop);
}
