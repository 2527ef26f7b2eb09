#pragma once

// ListKeyIndex: the list's key -> row index without a second copy of the keys. A slot holds
// a row number and the hash of that row's folded key; the model compares the key itself in
// its rows. Open addressing with Robin Hood placement, which keeps probes short with the table
// up to four fifths full. The rows it holds are kept exact: a row that moves is moved here too
// (shifted, remapped), so no lookup finds a stale row.
#include <QtGlobal>

#include <cstddef>
#include <vector>

class ListKeyIndex {
public:
    // The row whose key hashes to hash and passes same(row); -1 when there is none.
    template <typename Same>
    int find(size_t hash, Same same) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 h = quint32(hash);
        for (size_t i = h & mask(), dist = 0;; i = (i + 1) & mask(), ++dist) {
            const Slot &s = m_slots[i];
            // A slot nearer its home than this probe is: the key would have taken it.
            if (s.row < 0 || distance(s, i) < dist)
                return -1;
            if (s.hash == h && same(int(s.row)))
                return int(s.row);
        }
    }
    // The caller knows the key is not there yet.
    void insert(size_t hash, int row);
    // Drops the slot of this row (nothing when the row is not held, as a key that folds like
    // an earlier row's after a change of fold).
    void erase(size_t hash, int row);
    // Rows from `from` on move by `by` (rows inserted or removed before them).
    void shiftFrom(int from, int by);
    // Every held row r from `from` on becomes newRowOf[r].
    void remapFrom(int from, const std::vector<int> &newRowOf);
    // Empties it; the room stays for the next list.
    void clear();
    void reserve(int rows);

private:
    struct Slot {
        quint32 hash = 0;
        qint32 row = -1;
    };
    size_t mask() const { return m_slots.size() - 1; }
    size_t distance(const Slot &s, size_t at) const { return (at - (s.hash & mask())) & mask(); }
    // Slots for this many rows: at most four fifths full.
    static size_t slotsFor(size_t rows);
    void grow(size_t slots);
    void place(Slot slot);

    std::vector<Slot> m_slots; // a power of two in size, or empty
    size_t m_used = 0;
};
