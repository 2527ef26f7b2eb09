#pragma once
// SettingsMailbox<T>: hands the latest value of T from one writer thread to one reader thread
// without locks and without tearing (a triple buffer). The writer never waits for the reader and
// the reader never waits for the writer, so the audio worker can read the player's DSP settings
// (and the device callback the samples it last played) without a lock.
//
//   writer:  mailbox.Publish(value);            // or edit Back() and call Publish()
//   reader:  if (mailbox.Fetch()) use(mailbox.Front());   // Front() stays valid until the next Fetch
//
// T must be copyable; nothing here allocates after construction.

#include <atomic>
#include <cstdint>

template <typename T>
class SettingsMailbox {
public:
    SettingsMailbox() = default;
    explicit SettingsMailbox(const T &initial)
    {
        for (T &slot : m_slots)
            slot = initial;
    }

    // The writer's slot: fill it, then Publish().
    T &Back() { return m_slots[m_back]; }

    void Publish()
    {
        const uint8_t handed = m_middle.exchange(static_cast<uint8_t>(m_back | kFresh), std::memory_order_acq_rel);
        m_back = handed & kIndexMask;
    }

    void Publish(const T &value)
    {
        Back() = value;
        Publish();
    }

    // Takes the newest published value into Front(); false when nothing new came.
    bool Fetch()
    {
        if (!(m_middle.load(std::memory_order_acquire) & kFresh))
            return false;
        const uint8_t handed = m_middle.exchange(m_front, std::memory_order_acq_rel);
        m_front = handed & kIndexMask;
        return true;
    }

    const T &Front() const { return m_slots[m_front]; }

private:
    static constexpr uint8_t kFresh = 0x4;
    static constexpr uint8_t kIndexMask = 0x3;

    T m_slots[3] {};
    uint8_t m_back = 0;                 // writer only
    uint8_t m_front = 1;                // reader only
    std::atomic<uint8_t> m_middle {2};  // index of the slot in between, plus the fresh bit
};
