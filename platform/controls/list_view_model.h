#pragma once

// ListViewModel: the one table model behind a ListView (report view).
// Rows are plain structs in a std::vector, addressed 0-based here (ListItems adds the
// 1-based face). Keys are unique (exact compare, or compare after the list's key fold); an
// index maps key -> row and moves with the rows. Rows appended in a burst are published to views with
// one beginInsertRows when the event loop next runs or when anything needs the view in step
// (settle()). Column 0 shows Text, column k shows SubItems(k).
#include <QAbstractTableModel>
#include <QColor>
#include <QRgb>
#include <QHash>
#include <QItemSelection>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/controls/image_list.h"
#include "platform/controls/list_key_index.h"
class ListViewModel;

// What a ListItem handle holds: where its row is now (row = -1 once removed).
struct ListItemAnchor {
    ListViewModel *model = nullptr;
    int row = -1;
};

// The sub-item texts of a row, subItems[0] being SubItems(1). Most rows hold two (size and
// type): those stay in the row itself, so a list of 100,000 rows does not pay a list block
// each; a row with more (tag columns) keeps them all in a list of its own.
class ListSubItems {
public:
    ListSubItems() = default;
    ListSubItems(const QStringList &texts) { assign(texts); }
    ListSubItems(std::initializer_list<QString> texts) { assign(QStringList(texts)); }
    ListSubItems(const ListSubItems &other) { *this = other; }
    ListSubItems(ListSubItems &&other) noexcept = default;
    ListSubItems &operator=(const ListSubItems &other);
    ListSubItems &operator=(ListSubItems &&other) noexcept = default;

    qsizetype size() const { return m_more ? m_more->size() : m_size; }
    const QString &operator[](qsizetype i) const { return m_more ? (*m_more)[i] : m_inline[i]; }
    QString &operator[](qsizetype i) { return m_more ? (*m_more)[i] : m_inline[i]; }
    QString value(qsizetype i) const { return i >= 0 && i < size() ? (*this)[i] : QString(); }
    QStringList toList() const;
    // Grows with empty texts or drops the last ones.
    void resize(qsizetype n);

private:
    void assign(const QStringList &texts);

    static constexpr qsizetype kInline = 2;
    QString m_inline[kInline];
    std::unique_ptr<QStringList> m_more;
    quint8 m_size = 0; // inline texts in use; the row's small fields fill the bytes after it
};

// One row. Key, text and sub-items are read directly; the icon, the colour, the tag and the
// handle's anchor are kept small here (indices into the model's tables) and read through the
// model: a list of 100,000 rows pays for what its rows hold, not for room they rarely use.
struct ListRow {
    QString key;
    QString text;
    [[no_unique_address]] ListSubItems subItems;
    bool selected = false;

private:
    friend class ListViewModel;
    // These first three sit in the sub-items' tail padding.
    quint8 tagKind = 0;
    bool foreColorSet = false;
    QRgb foreColor = 0;       // meant only when foreColorSet
    qint64 tagValue = 0;      // the tag itself when it is a qlonglong (a record id), else its slot
    quint32 smallIcon = 0;    // index into the model's small-icon keys; 0: none
    quint32 anchor = 0;       // 1 + slot of the handle's anchor; 0: no handle asked yet
};
static_assert(sizeof(ListRow) <= 128, "a play list row grew: 100,000 of them are an album");

struct NewListItem {
    QString key;
    QString text;
    QString smallIcon;
    ListSubItems subItems;
    QVariant tag;
};

class ListViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListViewModel(QObject *parent = nullptr);
    ~ListViewModel() override;

    // Qt's side: only published rows are seen.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Rows, 0-based.
    int count() const { return int(m_rows.size()); }
    const ListRow &row(int r) const { return m_rows[size_t(r)]; }
    bool validRow(int r) const { return r >= 0 && r < count(); }
    // Adds a row; -1 when the key is taken (nothing is added). insert() takes 0..count().
    int append(const QString &key, const QString &text, const QString &smallIcon = QString());
    int insert(int r, const QString &key, const QString &text, const QString &smallIcon = QString());
    // Appends many rows; rows whose key is taken (also earlier in the batch) are skipped.
    int appendMany(const std::vector<NewListItem> &items);
    // Makes room for this many rows in all, so a list filled in many batches up to a size
    // known beforehand never moves its rows on the way.
    void reserve(int rows);
    int rowOfKey(const QString &key) const;
    bool containsKey(const QString &key) const { return rowOfKey(key) >= 0; }
    // Two keys are the same row when their folds are equal; keys themselves stay as given.
    // The fold must give a key that needs no folding its own fold (the default is none).
    using KeyFold = QString (*)(const QString &);
    void setKeyFold(KeyFold fold);
    void removeAt(int r);
    // Removes the given rows (any order, repeats and invalid rows ignored); returns the count removed.
    int removeRows(std::vector<int> rows);
    void clear();

    bool setKey(int r, const QString &key);
    void setText(int r, const QString &text);
    QString subItem(int r, int k) const;
    void setSubItem(int r, int k, const QString &text);
    QVariant tag(int r) const;
    void setTag(int r, const QVariant &tag);
    QString smallIcon(int r) const; // key in the list's small-icon ImageList
    void setSmallIcon(int r, const QString &key);
    QColor foreColor(int r) const;  // invalid: the default text colour
    void setForeColor(int r, const QColor &color);
    void setSelected(int r, bool selected);
    void setAllSelected(bool selected);
    int selectedCount() const { return m_selectedCount; }
    int firstSelected() const;
    std::shared_ptr<ListItemAnchor> anchor(int r);

    // Sorting: column 0 = Text, k = SubItems(k); case-insensitive text order, stable.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool sorted() const { return m_sorted; }
    void setSorted(bool on);
    int sortKey() const { return m_sortKey; }
    void setSortKey(int column);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(Qt::SortOrder order);

    // Column captions (widths belong to the view's header).
    int columnHeaderCount() const { return int(m_columns.size()); }
    QString columnCaption(int c) const;
    void setColumnCaption(int c, const QString &caption);
    Qt::Alignment columnAlignment(int c) const;
    void setColumnAlignment(int c, Qt::Alignment alignment);
    int addColumn(const QString &caption); // 0-based column, appended
    void removeColumn(int c);
    void clearColumns();

    void setImageList(ImageList *images);
    ImageList *imageList() const { return m_images; }
    void setLabelEditable(bool on) { m_labelEditable = on; }
    bool multiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool on);

    // Brings views in step: publishes appended rows and sorts a Sorted list.
    void settle();
    // Selection coming from the view (does not raise selectionFlagsChanged).
    void applyViewSelection(const QItemSelection &selection, bool selected);
    void requestEnsureVisible(int r);

signals:
    void selectionFlagsChanged();     // Selected flags changed by the program
    void aboutToReorder();            // before a sort or a bulk removal
    void reordered();                 // after it
    void ensureVisibleRequested(int row);

private:
    int addRow(int r, const QString &key, const QString &text, const QString &smallIcon);
    void publish();
    void schedulePublish();
    void renumberFrom(int r);
    void dropRow(ListRow &row, int r);
    void detachAnchor(ListRow &row);
    void rowChanged(int r, int column, int role);
    void sortNow();
    QString folded(const QString &key) const { return m_keyFold ? m_keyFold(key) : key; }
    // The row holding a key whose fold is foldedKey (hashed to hash), or -1.
    int findFolded(const QString &foldedKey, size_t hash) const;
    void rehash();
    quint32 iconIndex(const QString &key);
    void storeTag(ListRow &row, const QVariant &tag);
    void releaseTag(ListRow &row);

    std::vector<ListRow> m_rows;
    KeyFold m_keyFold = nullptr;
    ListKeyIndex m_byKey;
    // What rows refer to by index: small-icon keys (0 is none), tags other than record ids,
    // and the anchors of rows a handle asked for; freed slots are reused.
    std::vector<QString> m_iconKeys{QString()};
    QHash<QString, quint32> m_iconIndex;
    quint32 m_lastIcon = 0;
    std::vector<QVariant> m_tags;
    std::vector<quint32> m_freeTags;
    std::vector<std::shared_ptr<ListItemAnchor>> m_anchors;
    std::vector<quint32> m_freeAnchors;
    int m_published = 0;
    bool m_publishScheduled = false;
    bool m_publishing = false;
    bool m_pendingSelected = false;
    bool m_sortDirty = false;
    int m_selectedCount = 0;
    int m_lastSelected = -1; // a guess, checked before use
    std::vector<QString> m_columns;
    std::vector<Qt::Alignment> m_columnAlign;
    QPointer<ImageList> m_images;
    bool m_labelEditable = true;
    bool m_multiSelect = false;
    bool m_sorted = false;
    int m_sortKey = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
