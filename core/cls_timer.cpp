#include "core/cls_timer.h"

#include <QTimerEvent>

namespace modTimer {

namespace {

// Owns the system timers, as a window-less SetTimer would: one object on the UI thread.
class Dispatcher : public QObject {
protected:
    void timerEvent(QTimerEvent *event) override { TimerProc(event->timerId()); }
};

Dispatcher &dispatcher()
{
    // Made on first use by the UI thread, whose event loop delivers its ticks; never freed,
    // so a timer released during shut-down still finds it.
    static Dispatcher *d = new Dispatcher;
    return *d;
}

QHash<int, QPointer<clsTimer>> &table()
{
    static QHash<int, QPointer<clsTimer>> t;
    return t;
}

bool g_busy = false;

} // namespace

int StartApiTimer(int interval)
{
    return dispatcher().startTimer(std::max(interval, kMinimumInterval));
}

void StopApiTimer(int timerId)
{
    if (timerId != 0)
        dispatcher().killTimer(timerId);
}

void TimerProc(int timerId)
{
    if (g_busy)
        return;
    g_busy = true;
    struct Release {
        ~Release() { g_busy = false; }
    } release;
    const QPointer<clsTimer> timer = table().value(timerId);
    if (timer)
        timer->TimerEvent();
}

int AddTimer(clsTimer *timer, int interval)
{
    const int id = StartApiTimer(interval);
    if (id != 0 && !table().contains(id))
        table().insert(id, timer);
    return id;
}

void RemoveTimer(int timerId)
{
    StopApiTimer(timerId);
    table().remove(timerId);
}

const QHash<int, QPointer<clsTimer>> &TimerCollection()
{
    return table();
}

bool TimerBusy()
{
    return g_busy;
}

} // namespace modTimer

clsTimer::clsTimer(QObject *parent) : QObject(parent) {}

clsTimer::~clsTimer()
{
    // A timer never outlives its owner.
    StopTimer();
}

void clsTimer::TimerEvent()
{
    emit timerTick();
}

void clsTimer::setEnabled(bool n_Enabled)
{
    if (n_Enabled == m_enabled)
        return;
    m_enabled = n_Enabled;
    if (m_enabled)
        StartTimer();
    else
        StopTimer();
}

void clsTimer::setInterval(int n_Interval)
{
    m_interval = n_Interval;
    if (m_enabled)
        StartTimer();
}

void clsTimer::StartTimer()
{
    StopTimer();
    m_timerId = modTimer::AddTimer(this, m_interval);
    m_running = m_timerId != 0;
}

void clsTimer::StopTimer()
{
    if (!m_running)
        return;
    modTimer::RemoveTimer(m_timerId);
    m_timerId = 0;
    m_running = false;
}
