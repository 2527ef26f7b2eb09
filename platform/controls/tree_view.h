#pragma once

// TreeView: nodes by key and by 1-based index over a QTreeWidget.
//   tv->Nodes().Add("root", "专辑");                                    // top level, last
//   tv->Nodes().Add(tv->Nodes().Item("root"), tvwChild, "k", "text", "closed", "open");
//   tv->Nodes().Add("root", tvwChild, "k2", "text")                     // relative by key
//   Relationships: tvwFirst, tvwLast, tvwNext, tvwPrevious, tvwChild; a null relative adds a
//   top-level node (first for tvwFirst, else last); a removed relative adds nothing.
//   tv->Nodes().Count(), Item(i), Item(key), Exists(key), Remove(i|key|node), Clear()
//   Node: Key, Text/setText, Tag/setTag, Index (order of adding, renumbered after removals),
//         Selected/setSelected, Expanded/setExpanded, Image/SelectedImage/ExpandedImage keys,
//         Parent, Child (first), Next, Previous, Children (count), FullPath, EnsureVisible;
//         a removed node's handle is null.
//   tv->SelectedItem()/setSelectedItem(node), HitTest(x, y) (control pixels), DropHighlight,
//   setImageList(&imageList), PathSeparator, LabelEdit (tvwAutomatic|tvwManual), StartLabelEdit().
// Signals: nodeClick(Node) (mouse only, not when the program selects), expand(Node),
//   collapse(Node), click(), dblClick(), keyDown/keyUp(int &keyCode, int shift), keyPress(int &keyAscii),
//   mouseDown/mouseUp/mouseMove(button, shift, x, y), beforeLabelEdit(bool &cancel),
//   afterLabelEdit(bool &cancel, QString &newString), and with setOLEDropMode(1)
//   oleDragOver(data, int &effect, button, shift, x, y, state), oleDragDrop(data, int &effect, ...).
// A right-button press does not select.
// Selecting a node from the program opens its closed ancestors (raising expand for each).
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <QVariant>

#include <vector>

class ImageList;
class QMimeData;
class TreeView;

enum TreeRelationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

class Node {
public:
    Node() = default;
    Node(TreeView *tree, quint64 id) : m_tree(tree), m_id(id) {}
    bool isNull() const;
    explicit operator bool() const { return !isNull(); }
    bool operator==(const Node &other) const;
    bool operator!=(const Node &other) const { return !(*this == other); }

    int Index() const; // 1-based; 0 when removed
    QString Key() const;
    QString Text() const;
    void setText(const QString &text);
    QVariant Tag() const;
    void setTag(const QVariant &tag);
    bool Selected() const;
    void setSelected(bool selected);
    bool Expanded() const;
    void setExpanded(bool expanded);
    QString Image() const;
    void setImage(const QString &key);
    QString SelectedImage() const;
    void setSelectedImage(const QString &key);
    QString ExpandedImage() const;
    void setExpandedImage(const QString &key);
    int Children() const;
    Node Child() const;
    Node Parent() const;
    Node Next() const;
    Node Previous() const;
    QString FullPath() const;
    void EnsureVisible();
    QTreeWidgetItem *treeItem() const;

private:
    friend class NodeCollection;
    QPointer<TreeView> m_tree;
    quint64 m_id = 0;
};

class NodeCollection {
public:
    explicit NodeCollection(TreeView *tree) : m_tree(tree) {}
    int Count() const;
    Node Add(const QString &key = QString(), const QString &text = QString(), const QString &image = QString(),
             const QString &selectedImage = QString());
    // Null when the key is taken or the relative is gone (nothing is added then).
    Node Add(const Node &relative, TreeRelationship relationship, const QString &key, const QString &text,
             const QString &image = QString(), const QString &selectedImage = QString());
    // The relative given by its key ("" = none; a missing key adds nothing).
    Node Add(const QString &relativeKey, TreeRelationship relationship, const QString &key, const QString &text,
             const QString &image = QString(), const QString &selectedImage = QString());
    Node Item(int index) const;
    Node Item(const QString &key) const;
    Node operator()(int index) const { return Item(index); }
    Node operator()(const QString &key) const { return Item(key); }
    bool Exists(const QString &key) const;
    bool Remove(int index);
    bool Remove(const QString &key);
    bool Remove(const Node &node);
    void Clear();

private:
    TreeView *m_tree;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    enum LabelEditMode { tvwAutomatic = 0, tvwManual = 1 };

    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;
    using QTreeWidget::edit;

    NodeCollection Nodes() { return NodeCollection(this); }
    Node SelectedItem() const;
    void setSelectedItem(const Node &node);
    Node HitTest(int x, int y) const;
    Node DropHighlight() const { return nodeOf(m_dropId); }
    void setDropHighlight(const Node &node);
    void setImageList(ImageList *images);
    ImageList *imageList() const { return m_images; }
    QString PathSeparator() const { return m_separator; }
    void setPathSeparator(const QString &separator) { m_separator = separator; }
    LabelEditMode LabelEdit() const { return m_labelEdit; }
    void setLabelEdit(LabelEditMode mode);
    void StartLabelEdit();

    Node nodeFromItem(QTreeWidgetItem *item) const;

    // Manual drop mode: drags over the control raise oleDragOver/oleDragDrop instead of Qt's
    // own drop handling (OLEDropMode 1); 0 leaves the control to Qt.
    int OLEDropMode() const { return m_oleDropManual ? 1 : 0; }
    void setOLEDropMode(int mode);

signals:
    void oleDragOver(const QMimeData *data, int &effect, int button, int shift, int x, int y, int state);
    void oleDragDrop(const QMimeData *data, int &effect, int button, int shift, int x, int y);
    void nodeClick(const Node &node);
    void expand(const Node &node);
    void collapse(const Node &node);
    void click();
    void dblClick();
    void keyDown(int &keyCode, int shift);
    void keyUp(int &keyCode, int shift);
    void keyPress(int &keyAscii);
    void mouseDown(int button, int shift, int x, int y);
    void mouseUp(int button, int shift, int x, int y);
    void mouseMove(int button, int shift, int x, int y);
    void beforeLabelEdit(bool &cancel);
    void afterLabelEdit(bool &cancel, QString &newString);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    friend class Node;
    friend class NodeCollection;
    struct NodeRecord {
        QTreeWidgetItem *item = nullptr;
        QString key;
        QVariant tag;
        QString image;
        QString selectedImage;
        QString expandedImage;
    };
    NodeRecord *record(quint64 id);
    const NodeRecord *record(quint64 id) const;
    Node nodeOf(quint64 id) const;
    int indexOf(quint64 id) const;
    Node addNode(QTreeWidgetItem *parent, int position, const QString &key, const QString &text,
                 const QString &image, const QString &selectedImage);
    void removeNode(quint64 id);
    void clearNodes();
    void updateIcon(quint64 id);
    void expandAncestors(QTreeWidgetItem *item);
    void commitLabel(const QModelIndex &index, const QString &text);

    QHash<quint64, NodeRecord> m_nodes;
    QHash<QString, quint64> m_byKey;
    std::vector<quint64> m_order; // the collection's order: order of adding
    mutable QHash<quint64, int> m_position;
    mutable bool m_positionDirty = false;
    quint64 m_nextId = 1;
    quint64 m_dropId = 0;
    QSet<quint64> m_iconSelected;
    QPointer<ImageList> m_images;
    QString m_separator = QStringLiteral("\\");
    bool m_oleDropManual = false;
    LabelEditMode m_labelEdit = tvwAutomatic;
};
