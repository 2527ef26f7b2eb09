/*
 * Finds free, busy or matching slots by scanning from slot 1 up to lastSlot(). The pool caches
 * nothing: it reads the owner's count and tables by reference and asks the loaded callback afresh
 * on each check, so those fields must outlive it.
 */
#include "network/transfer_slots.h"

#include <algorithm>

SlotPool::SlotPool(TextTable &urls, IndexTable &rows, TextTable *savePaths, const long &count, LoadedTest loaded)
    : m_urls(urls), m_rows(rows), m_savePaths(savePaths), m_count(count), m_loaded(std::move(loaded))
{
}

int SlotPool::lastSlot() const
{
    // A count of 20 gives 11, the last table entry; 0 or less gives 0, so the scans find nothing.
    return int(std::clamp<long>(m_count, 0, kTableSize - 1));
}

bool SlotPool::isBusy(int slot) const
{
    // The range test comes first, so the callback is not asked about slot 0.
    return slot >= 1 && slot <= lastSlot() && m_loaded && m_loaded(slot);
}

void SlotPool::reset()
{
    for (int slot = 1; slot <= lastSlot(); ++slot) {
        if (isBusy(slot))
            continue;
        m_urls[size_t(slot)].clear();
        m_rows[size_t(slot)] = 0;
        if (m_savePaths)
            (*m_savePaths)[size_t(slot)].clear();
    }
}

int SlotPool::firstIdle() const
{
    for (int slot = 1; slot <= lastSlot(); ++slot)
        if (!isBusy(slot))
            return slot;
    return 0;
}

bool SlotPool::anyBusy() const
{
    for (int slot = 1; slot <= lastSlot(); ++slot)
        if (isBusy(slot))
            return true;
    return false;
}

int SlotPool::slotOfUrl(const QString &url) const
{
    if (url.isEmpty())
        return 0;
    for (int slot = 1; slot <= lastSlot(); ++slot)
        if (QString::compare(m_urls[size_t(slot)], url, Qt::CaseInsensitive) == 0)
            return slot;
    return 0;
}
