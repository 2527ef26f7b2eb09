/*
 * Measures how long an event loop leaves a queued call waiting. A worker thread posts one numbered
 * call at a time and polls until that number comes back; the results are shared through atomics.
 */
#include "bench/library/window_pinger.h"

#include <QMetaObject>

#include <chrono>

namespace {

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

WindowPinger::WindowPinger(QObject *receiver, int everyMs) : m_receiver(receiver), m_everyMs(everyMs)
{
    m_thread = std::thread([this] { run(); });
}

WindowPinger::~WindowPinger()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

double WindowPinger::longestMs() const
{
    qint64 longest = m_longestNs.load();
    // 0 means no ping is waiting. With a stored maximum of 12 ms and a ping out for 40 ms, the
    // result is 40.
    const qint64 since = m_outstandingSinceNs.load();
    if (since > 0)
        longest = std::max(longest, nowNs() - since);
    return double(longest) / 1e6;
}

void WindowPinger::reset()
{
    m_longestNs = 0;
}

void WindowPinger::run()
{
    // The first number sent is 1, since m_answeredStamp starts at 0 and would match a 0 at once.
    unsigned stamp = 0;
    while (!m_stop) {
        const unsigned sent = ++stamp;
        const qint64 at = nowNs();
        m_outstandingSinceNs = at;
        // Posted like any event the window gets: it waits behind whatever the loop is doing.
        QMetaObject::invokeMethod(m_receiver, [this, sent] { m_answeredStamp = sent; }, Qt::QueuedConnection);
        while (!m_stop && m_answeredStamp.load() != sent)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (m_stop)
            break;
        const qint64 took = nowNs() - at;
        m_outstandingSinceNs = 0;
        ++m_answered;
        qint64 longest = m_longestNs.load();
        while (took > longest && !m_longestNs.compare_exchange_weak(longest, took)) {
        }
        // Counted from the send: at 5 ms, an answer after 2 ms leaves 3 ms to wait, one after 12
        // ms none.
        const qint64 next = at + qint64(m_everyMs) * 1000000;
        while (!m_stop && nowNs() < next)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
