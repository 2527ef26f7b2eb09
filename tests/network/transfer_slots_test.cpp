#include "network/transfer_slots.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The tables of one pool and the set of loaded elements standing for its controls.
struct PoolFixture {
    SlotPool::TextTable urls{};
    SlotPool::IndexTable rows{};
    SlotPool::TextTable paths{};
    long count = 6;
    std::set<int> loaded;
    SlotPool pool{urls, rows, &paths, count, [this](int slot) { return loaded.count(slot) > 0; }};

    void fill(int slot, const QString &url, long row)
    {
        urls[size_t(slot)] = url;
        rows[size_t(slot)] = row;
        paths[size_t(slot)] = QStringLiteral("/d/") + url.section(QLatin1Char('/'), -1);
    }
};

} // namespace

TEST(SlotPool, FirstIdleSlotIsTheLowestFreeNumberWithinTheCount)
{
    struct Case {
        std::set<int> busy;
        int expected;
    };
    const Case cases[] = {
        {{}, 1},
        {{1, 3}, 2},
        {{1, 2, 3, 4, 5}, 6},
        {{1, 2, 3, 4, 5, 6}, 0},
        // Elements beyond the count are never slots, busy or not.
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {{7, 8, 9}, 1},
    };
    for (const Case &c : cases) {
        PoolFixture f;
        f.loaded = c.busy;
        EXPECT_EQ(f.pool.firstIdle(), c.expected) << c.busy.size();
        EXPECT_EQ(f.pool.anyBusy(), c.expected != 1) << c.busy.size();
    }
}

TEST(SlotPool, ResetClearsIdleSlotsOnlyAndLookUpIgnoresCase)
{
    PoolFixture f;
    f.fill(2, QStringLiteral("http://h/Song.mp3"), 5);
    f.fill(4, QStringLiteral("http://h/old.mp3"), 7);
    f.fill(5, QStringLiteral("http://h/never.mp3"), 9);
    f.loaded = {2};

    // The look-up reads the tables alone: a stale idle entry is found until a reset.
    EXPECT_EQ(f.pool.slotOfUrl(QStringLiteral("HTTP://H/OLD.MP3")), 4);
    f.pool.reset();
    EXPECT_EQ(f.pool.slotOfUrl(QStringLiteral("http://h/old.mp3")), 0);
    EXPECT_FALSE(f.pool.containsUrl(QStringLiteral("http://h/never.mp3")));
    for (int slot : {1, 3, 4, 5, 6}) {
        EXPECT_TRUE(f.urls[size_t(slot)].isEmpty()) << slot;
        EXPECT_EQ(f.rows[size_t(slot)], 0) << slot;
        EXPECT_TRUE(f.paths[size_t(slot)].isEmpty()) << slot;
    }
    EXPECT_EQ(f.pool.slotOfUrl(QStringLiteral("http://H/song.MP3")), 2);
    EXPECT_EQ(f.rows[2], 5);
    EXPECT_EQ(f.paths[2], QStringLiteral("/d/Song.mp3"));
    // Cleared slots hold "": an empty key must not find one of them.
    EXPECT_EQ(f.pool.slotOfUrl(QString()), 0);
}

TEST(SlotPool, CountIsKeptWithinTheTables)
{
    PoolFixture f;
    f.count = 40;
    EXPECT_EQ(f.pool.lastSlot(), 11);
    f.loaded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(f.pool.firstIdle(), 0);
    f.count = 0;
    EXPECT_FALSE(f.pool.anyBusy());
    EXPECT_EQ(f.pool.firstIdle(), 0);
}
