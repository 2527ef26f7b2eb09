/*
 * Keeps pictures in a vector in the order they were added, with a hash from each non-empty key to
 * its 0-based row. The collection handle owns nothing: it works straight on the private vector,
 * hash and size of its list and turns the callers' 1-based indices into rows. Vector and hash
 * agree again before changed() goes out, so a slot may look pictures up at once.
 */
#include "platform/controls/image_list.h"

ImageList::ImageList(QObject *parent) : QObject(parent) {}

int ImageList::indexOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    return m_byKey.value(key, -1);
}

// The row must already be checked by the caller. Erasing moves the later entries down, so their
// rows are written anew: with row 1 of 4 gone, old rows 2 and 3 become 1 and 2 in the hash.
void ImageList::removeAt(int row)
{
    if (!m_entries[size_t(row)].key.isEmpty())
        m_byKey.remove(m_entries[size_t(row)].key);
    m_entries.erase(m_entries.begin() + row);
    for (int i = row; i < int(m_entries.size()); ++i) {
        if (!m_entries[size_t(i)].key.isEmpty())
            m_byKey[m_entries[size_t(i)].key] = i;
    }
    emit changed();
}

QIcon ImageList::icon(const QString &key) const
{
    const int row = indexOf(key);
    return row < 0 ? QIcon() : m_entries[size_t(row)].icon;
}

QIcon ImageList::icon(int index) const
{
    if (index < 1 || index > int(m_entries.size()))
        return QIcon();
    return m_entries[size_t(index - 1)].icon;
}

int ListImageCollection::Add(const QString &key, const QPixmap &picture)
{
    // A taken key is refused before anything changes; empty keys may repeat, since they never
    // enter the hash.
    if (!key.isEmpty() && m_list->m_byKey.contains(key))
        return 0;
    QPixmap pm = picture;
    // The first picture that is not null fixes the size, and later ones are stretched to it
    // regardless of proportions: 32 x 16 becomes 16 x 16 in a 16 x 16 list.
    if (m_list->m_size.isEmpty())
        m_list->m_size = pm.size();
    else if (!pm.isNull() && pm.size() != m_list->m_size)
        pm = pm.scaled(m_list->m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_list->m_entries.push_back({key, pm, QIcon(pm)});
    const int row = int(m_list->m_entries.size()) - 1;
    if (!key.isEmpty())
        m_list->m_byKey.insert(key, row);
    emit m_list->changed();
    return row + 1;
}

int ListImageCollection::Count() const
{
    return int(m_list->m_entries.size());
}

QPixmap ListImageCollection::Item(int index) const
{
    if (index < 1 || index > Count())
        return QPixmap();
    return m_list->m_entries[size_t(index - 1)].picture;
}

QPixmap ListImageCollection::Item(const QString &key) const
{
    const int row = m_list->indexOf(key);
    return row < 0 ? QPixmap() : m_list->m_entries[size_t(row)].picture;
}

bool ListImageCollection::Exists(const QString &key) const
{
    return m_list->indexOf(key) >= 0;
}

int ListImageCollection::IndexOf(const QString &key) const
{
    // A miss is -1 there, which makes 0 here.
    return m_list->indexOf(key) + 1;
}

QString ListImageCollection::Key(int index) const
{
    if (index < 1 || index > Count())
        return QString();
    return m_list->m_entries[size_t(index - 1)].key;
}

bool ListImageCollection::Remove(int index)
{
    if (index < 1 || index > Count())
        return false;
    m_list->removeAt(index - 1);
    return true;
}

bool ListImageCollection::Remove(const QString &key)
{
    const int row = m_list->indexOf(key);
    if (row < 0)
        return false;
    m_list->removeAt(row);
    return true;
}

// The picture size survives, so pictures added afterwards are still scaled to it.
void ListImageCollection::Clear()
{
    m_list->m_entries.clear();
    m_list->m_byKey.clear();
    emit m_list->changed();
}
