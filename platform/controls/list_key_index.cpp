#include "platform/controls/list_key_index.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kFewestSlots = 16;

} // namespace

void ListKeyIndex::place(Slot slot)
{
    size_t i = slot.hash & mask();
    while (m_slots[i].row >= 0)
        i = (i + 1) & mask();
    m_slots[i] = slot;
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

void ListKeyIndex::reserve(int rows)
{
    // At most half full: misses, the common case of a dedupe, end after a probe or two.
    const size_t wanted = std::bit_ceil(std::max(kFewestSlots, 2 * size_t(std::max(rows, 0))));
    if (wanted > m_slots.size())
        grow(wanted);
}

void ListKeyIndex::insert(size_t hash, int row)
{
    if (2 * (m_used + 1) > m_slots.size())
        grow(std::max(kFewestSlots, 2 * m_slots.size()));
    place(Slot{quint32(hash), qint32(row)});
    ++m_used;
}

void ListKeyIndex::erase(size_t hash, int row)
{
    if (m_slots.empty())
        return;
    size_t i = quint32(hash) & mask();
    while (m_slots[i].row >= 0 && m_slots[i].row != row)
        i = (i + 1) & mask();
    if (m_slots[i].row < 0)
        return;
    // Slots after it that probed past this one move back, so no chain is cut.
    for (size_t j = (i + 1) & mask(); m_slots[j].row >= 0; j = (j + 1) & mask()) {
        const size_t home = m_slots[j].hash & mask();
        if (((j - home) & mask()) >= ((j - i) & mask())) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Slot();
    --m_used;
}

void ListKeyIndex::shiftFrom(int from, int by)
{
    if (m_used == 0)
        return;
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
