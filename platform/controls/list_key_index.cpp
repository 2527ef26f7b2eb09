/*
 * Maintains an open-addressing table of row numbers and 32-bit hashes. Inserting grows the table
 * when needed and then places the slot; erasing closes the gap it leaves. Rows that move are
 * renumbered in place, since a slot's position depends on its hash alone.
 */
#include "platform/controls/list_key_index.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr size_t kFewestSlots = 16;

} // namespace

void ListKeyIndex::place(Slot slot)
{
    // A slot placed farther from its home than the one it meets takes that place.
    for (size_t i = slot.hash & mask(), dist = 0;; i = (i + 1) & mask(), ++dist) {
        if (m_slots[i].row < 0) {
            m_slots[i] = slot;
            return;
        }
        // The slot now in hand carries on from here with its own distance, until a free slot ends
        // the loop.
        const size_t theirs = distance(m_slots[i], i);
        if (theirs < dist) {
            std::swap(slot, m_slots[i]);
            dist = theirs;
        }
    }
}

void ListKeyIndex::grow(size_t slots)
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(slots, Slot());
    for (const Slot &s : old) {
        if (s.row >= 0)
            place(s);
    }
}

size_t ListKeyIndex::slotsFor(size_t rows)
{
    // The extra slot and the rounding up always leave a free one, which ends each probe. 12 rows
    // need 12 + 3 + 1 = 16 slots; 13 need 17 and so get 32.
    return std::bit_ceil(std::max(kFewestSlots, rows + rows / 4 + 1));
}

void ListKeyIndex::reserve(int rows)
{
    const size_t wanted = slotsFor(size_t(std::max(rows, 0)));
    if (wanted > m_slots.size())
        grow(wanted);
}

void ListKeyIndex::insert(size_t hash, int row)
{
    if (slotsFor(m_used + 1) > m_slots.size())
        grow(std::max(kFewestSlots, 2 * m_slots.size()));
    place(Slot{quint32(hash), qint32(row)});
    ++m_used;
}

void ListKeyIndex::erase(size_t hash, int row)
{
    if (m_slots.empty())
        return;
    size_t i = quint32(hash) & mask();
    for (size_t dist = 0;; i = (i + 1) & mask(), ++dist) {
        const Slot &s = m_slots[i];
        // A free slot or one nearer its home proves that the row is not held.
        if (s.row < 0 || distance(s, i) < dist)
            return;
        if (s.row == row)
            break;
    }
    // The slots after it that are away from home move back one, so no chain is cut.
    for (size_t j = (i + 1) & mask(); m_slots[j].row >= 0 && distance(m_slots[j], j) > 0; j = (j + 1) & mask()) {
        m_slots[i] = m_slots[j];
        i = j;
    }
    m_slots[i] = Slot();
    --m_used;
}

void ListKeyIndex::shiftFrom(int from, int by)
{
    if (m_used == 0)
        return;
    // Free slots hold -1, so a `from` of 0 or more passes them by.
    for (Slot &s : m_slots) {
        if (s.row >= from)
            s.row += by;
    }
}

void ListKeyIndex::remapFrom(int from, const std::vector<int> &newRowOf)
{
    if (m_used == 0)
        return;
    for (Slot &s : m_slots) {
        if (s.row >= from)
            s.row = newRowOf[size_t(s.row)];
    }
}

void ListKeyIndex::clear()
{
    if (m_used > 0)
        std::fill(m_slots.begin(), m_slots.end(), Slot());
    m_used = 0;
}
