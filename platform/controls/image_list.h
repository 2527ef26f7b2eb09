#pragma once

// ImageList: pictures by key and by 1-based index, for the icons of list and tree views.
//   ImageList il;  il.ListImages().Add("网络通用文件", pixmap) -> index (0 when the key is taken)
//   il.ListImages().Count(), Item(i), Item(key), Exists(key), IndexOf(key), Remove(i|key), Clear()
//   il.icon(key) -> QIcon (cached) for views; signal changed() after every change.
// Keys are compared exactly; an empty key is allowed but cannot be looked up.
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <vector>

class ImageList;

// The ListImages collection of an image list (a light handle; valid while its list lives).
class ListImageCollection {
public:
    explicit ListImageCollection(ImageList *list) : m_list(list) {}
    int Add(const QString &key, const QPixmap &picture);
    int Count() const;
    QPixmap Item(int index) const;
    QPixmap Item(const QString &key) const;
    bool Exists(const QString &key) const;
    int IndexOf(const QString &key) const; // 0 when missing
    QString Key(int index) const;
    bool Remove(int index);
    bool Remove(const QString &key);
    void Clear();

private:
    ImageList *m_list;
};

class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject *parent = nullptr);

    ListImageCollection ListImages() { return ListImageCollection(this); }
    // Picture size (0 x 0 = the size of the first picture added).
    QSize ImageSize() const { return m_size; }
    void setImageSize(const QSize &size) { m_size = size; }

    QIcon icon(const QString &key) const;
    QIcon icon(int index) const;

signals:
    void changed();

private:
    friend class ListImageCollection;
    struct Entry {
        QString key;
        QPixmap picture;
        QIcon icon;
    };
    int indexOf(const QString &key) const;
    void removeAt(int row);

    std::vector<Entry> m_entries;
    QHash<QString, int> m_byKey; // key -> 0-based row
    QSize m_size;
};
