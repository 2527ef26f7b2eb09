#pragma once

// The VB-style face of a ListView's rows, 1-based:
//   ListItemCollection items = listView->ListItems();
//   ListItem it = items.Add("key", "text", "smallIconKey");   // null when the key is taken
//   items.Add(1, "k0", "first");                              // insert at index 1
//   items.Count(); items.Item(3); items.Item("key"); items.Exists("key"); items.IndexOf("key")
//   items.Remove(2); items.Remove("key"); items.RemoveMany({1, 3, 5}); items.Clear();
//   items.AddMany(rows)                                       // bulk load, returns the number added
//   items.RemoveMany(items.SelectedIndices())                 // remove the selection in one pass
// A ListItem stays valid across removals and sorts (Index() follows its row) and turns null
// (Index() == 0, setters do nothing) once its row is removed or the list is gone:
//   it.Key()/setKey (false when taken), Text/setText, Tag/setTag, SubItems(i)/setSubItems(i, s),
//   SmallIcon/setSmallIcon, ForeColor/setForeColor, Selected/setSelected, EnsureVisible(), Index()
#include "platform/controls/list_view_model.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class ListItem {
public:
    ListItem() = default;
    explicit ListItem(std::shared_ptr<ListItemAnchor> anchor) : m_anchor(std::move(anchor)) {}

    bool isNull() const { return !m_anchor || !m_anchor->model; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const ListItem &other) const;
    bool operator!=(const ListItem &other) const { return !(*this == other); }

    int Index() const; // 1-based; 0 once removed
    QString Key() const;
    bool setKey(const QString &key);
    QString Text() const;
    void setText(const QString &text);
    QVariant Tag() const;
    void setTag(const QVariant &tag);
    QString SubItems(int i) const;
    void setSubItems(int i, const QString &text);
    QString SmallIcon() const;
    void setSmallIcon(const QString &key);
    QColor ForeColor() const; // black unless a colour was set
    void setForeColor(const QColor &color);
    bool Selected() const;
    void setSelected(bool selected);
    void EnsureVisible();

private:
    const ListRow *row() const;
    std::shared_ptr<ListItemAnchor> m_anchor;
};

class ListItemCollection {
public:
    explicit ListItemCollection(ListViewModel *model) : m_model(model) {}

    int Count() const { return m_model->count(); }
    ListItem Add(const QString &key = QString(), const QString &text = QString(), const QString &smallIcon = QString());
    // index 1..Count()+1 inserts there; 0 appends.
    ListItem Add(int index, const QString &key, const QString &text, const QString &smallIcon = QString());
    int AddMany(const std::vector<NewListItem> &items);
    ListItem Item(int index) const;
    ListItem Item(const QString &key) const;
    ListItem operator()(int index) const { return Item(index); }
    ListItem operator()(const QString &key) const { return Item(key); }
    bool Exists(const QString &key) const { return m_model->containsKey(key); }
    int IndexOf(const QString &key) const; // 0 when missing
    bool Remove(int index);
    bool Remove(const QString &key);
    int RemoveMany(const std::vector<int> &indices);
    void Clear() { m_model->clear(); }
    // The 1-based indices of the selected rows, in list order.
    std::vector<int> SelectedIndices() const;

private:
    ListViewModel *m_model;
};
