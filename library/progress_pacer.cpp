#include "library/progress_pacer.h"

#include "platform/controls/status_bar.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<ProgressPacer::Clock> g_clock{nullptr};

qint64 now()
{
    const ProgressPacer::Clock clock = g_clock.load();
    return clock ? clock() : steadyMs();
}

} // namespace

ProgressPacer::ProgressPacer(ProgressBar *bar, int total)
    : m_bar(bar), m_total(std::max(total, 0)), m_shownAt(now())
{
    if (!m_bar)
        return;
    m_bar->setValue(0);
    // The maximum is one more than the count, so the bar is never full while work remains.
    m_bar->setMax(m_total + 1);
}

ProgressPacer::~ProgressPacer()
{
    finish();
}

void ProgressPacer::advance(int done)
{
    const qint64 t = now();
    if (!m_bar || t - m_shownAt < kIntervalMs)
        return;
    m_shownAt = t;
    // A count not known beforehand: the bar keeps a third of its length ahead.
    if (done >= m_bar->Max())
        m_bar->setMax(done + done / 2 + 1);
    m_bar->setValue(done);
}

void ProgressPacer::setTotal(int total)
{
    m_total = std::max(total, 0);
    if (m_bar && !m_finished)
        m_bar->setMax(m_total + 1);
}

void ProgressPacer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_bar)
        m_bar->setValue(0);
}

void ProgressPacer::setClock(Clock clock)
{
    g_clock.store(clock);
}
