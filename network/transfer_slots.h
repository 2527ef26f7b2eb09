#pragma once

// One pool of transfer slots of the main window (downloads or size probes).
//
//   SlotPool pool(form.DownloadUrl, form.DownloadListIndex, &form.DownloadSavePath,
//                 form.DownloadSlotCount, [&](int slot) { return controls.IsLoaded(slot); });
//   pool.reset();                       // clears every idle slot's entries
//   int slot = pool.firstIdle();        // lowest idle slot 1..count, 0 when all are busy
//   int s = pool.slotOfUrl(key);        // by the table's URLs, letter case ignored
//   bool busy = pool.anyBusy();
//
// The tables stay the window's own fields; the pool only reads and clears them. A slot is
// busy exactly while its control element is loaded: there is no flag of its own to go stale.

#include <QString>

#include <array>
#include <functional>

class SlotPool {
public:
    // Entries 0 to 11; slot 0 is the design-time template and never used.
    static constexpr int kTableSize = 12;
    using TextTable = std::array<QString, kTableSize>;
    using IndexTable = std::array<long, kTableSize>;
    using LoadedTest = std::function<bool(int slot)>;

    // savePaths may be null (the probe pool keeps no file).
    SlotPool(TextTable &urls, IndexTable &rows, TextTable *savePaths, const long &count, LoadedTest loaded);

    // The highest slot number in use: the count, kept within the tables.
    int lastSlot() const;
    bool isBusy(int slot) const;

    // Clears URL, row index and save path of every idle slot 1..count; busy slots keep theirs.
    void reset();
    int firstIdle() const;
    bool anyBusy() const;
    // The first slot whose table URL equals url ignoring letter case, busy or not; 0 when none.
    // An empty url finds nothing: it would match every cleared slot.
    int slotOfUrl(const QString &url) const;
    bool containsUrl(const QString &url) const { return slotOfUrl(url) != 0; }

private:
    TextTable &m_urls;
    IndexTable &m_rows;
    TextTable *m_savePaths;
    const long &m_count;
    LoadedTest m_loaded;
};
