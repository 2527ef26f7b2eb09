#pragma once

// A timer without a window, and the module that runs all of them.
//
//   auto *t = new clsTimer(this);                  // stops when its owner goes
//   connect(t, &clsTimer::timerTick, this, &Form::onTick);   // the design's event Timer
//   t->setInterval(200);                            // ms; 0 runs at 10 ms
//   t->setEnabled(true);
//
// One guard serves every timer: while the handler of any timer runs, ticks of all timers
// are dropped, not queued, so no handler ever runs inside another, even when a handler lets
// events through. A timer stops when it is destroyed (its owner's end, or its own); the
// table of running timers never keeps one alive.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

class clsTimer : public QObject {
    Q_OBJECT
public:
    explicit clsTimer(QObject *parent = nullptr);
    ~clsTimer() override;

    // Raises timerTick (called by modTimer on each tick that is not dropped).
    void TimerEvent();

    bool Enabled() const { return m_enabled; }
    // Setting the value it has does nothing; true starts a system timer, false stops it.
    void setEnabled(bool n_Enabled);
    int Interval() const { return m_interval; }
    // Restarts a running timer with the new period.
    void setInterval(int n_Interval);

    // The system timer's id while one runs, else 0.
    int timerId() const { return m_timerId; }

signals:
    void timerTick();

private:
    void StartTimer();
    void StopTimer();

    int m_interval = 0;
    bool m_enabled = false;
    int m_timerId = 0;
    bool m_running = false;
};

namespace modTimer {

// The shortest period a timer runs at; shorter intervals, 0 included, take it.
constexpr int kMinimumInterval = 10;

int StartApiTimer(int interval);
void StopApiTimer(int timerId);
// The tick of system timer timerId: dropped while any handler runs.
void TimerProc(int timerId);
int AddTimer(clsTimer *timer, int interval);
void RemoveTimer(int timerId);

// The running timers by system timer id.
const QHash<int, QPointer<clsTimer>> &TimerCollection();
// True while a handler runs.
bool TimerBusy();

} // namespace modTimer

// Milliseconds since creation or the last Reset.
class CStopWatch {
public:
    CStopWatch() { m_clock.start(); }
    void Reset() { m_clock.restart(); }
    qint64 Elapsed() const { return m_clock.elapsed(); }
    // The period range of the clock behind it, in milliseconds.
    static int MinimumResolution() { return 1; }
    static int MaximumResolution() { return 1000000; }

private:
    QElapsedTimer m_clock;
};
