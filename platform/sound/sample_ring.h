#pragma once
// SampleRing: a single-producer single-consumer ring of 16-bit samples. The output's worker
// writes decoded blocks, the device callback reads them; neither takes a lock. Reset() is only
// for moments when both sides are held still (the output holds the decoding lock and the
// device's own lock while it seeks).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

class SampleRing {
public:
    void Allocate(size_t capacity)
    {
        m_buffer.assign(capacity, 0);
        Reset();
    }

    void Reset()
    {
        m_read.store(0, std::memory_order_relaxed);
        m_write.store(0, std::memory_order_release);
    }

    size_t Capacity() const { return m_buffer.size(); }

    size_t Available() const
    {
        return static_cast<size_t>(m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
    }

    size_t Free() const { return Capacity() - Available(); }

    // Producer: the caller checked Free() >= count.
    void Write(const int16_t *src, size_t count)
    {
        const uint64_t w = m_write.load(std::memory_order_relaxed);
        copyIn(static_cast<size_t>(w % m_buffer.size()), src, count);
        m_write.store(w + count, std::memory_order_release);
    }

    // Consumer: takes up to count samples, gives how many it took.
    size_t Read(int16_t *dst, size_t count)
    {
        const uint64_t r = m_read.load(std::memory_order_relaxed);
        const size_t n = std::min(count, static_cast<size_t>(m_write.load(std::memory_order_acquire) - r));
        copyOut(static_cast<size_t>(r % m_buffer.size()), dst, n);
        m_read.store(r + n, std::memory_order_release);
        return n;
    }

private:
    void copyIn(size_t at, const int16_t *src, size_t count)
    {
        const size_t first = std::min(count, m_buffer.size() - at);
        std::memcpy(m_buffer.data() + at, src, first * sizeof(int16_t));
        std::memcpy(m_buffer.data(), src + first, (count - first) * sizeof(int16_t));
    }

    void copyOut(size_t at, int16_t *dst, size_t count) const
    {
        const size_t first = std::min(count, m_buffer.size() - at);
        std::memcpy(dst, m_buffer.data() + at, first * sizeof(int16_t));
        std::memcpy(dst + first, m_buffer.data(), (count - first) * sizeof(int16_t));
    }

    std::vector<int16_t> m_buffer;
    std::atomic<uint64_t> m_read {0};
    std::atomic<uint64_t> m_write {0};
};
