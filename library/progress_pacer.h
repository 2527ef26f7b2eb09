#pragma once

// The status bar's progress bar during long list work (loading, adding, removing rows).
//
//   ProgressPacer progress(ProgressBar1, paths.size());  // 0 of the total; 0 = not known
//   progress.setTotal(n);                                // a count learnt on the way
//   for (...) progress.advance(++done);                  // shown at most every 100 ms
//   progress.finish();                                   // back to 0 (also when destroyed)
//
// A progress bar repaints itself at once when its value changes: moving it for every row of
// a big album costs more than the rows, and moving it every so many rows leaves it still
// while slow rows (a folder on a network share) pass. It moves by time instead.
#include <QPointer>

class ProgressBar;

class ProgressPacer {
public:
    static constexpr qint64 kIntervalMs = 100;

    ProgressPacer(ProgressBar *bar, int total);
    ~ProgressPacer();
    ProgressPacer(const ProgressPacer &) = delete;
    ProgressPacer &operator=(const ProgressPacer &) = delete;

    void advance(int done);
    // The count, once it is known after the start (the bar then measures against it).
    void setTotal(int total);
    void finish();

    // The clock in milliseconds the pacer reads (tests give their own; nullptr: the steady clock).
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

private:
    QPointer<ProgressBar> m_bar;
    int m_total = 0;
    qint64 m_shownAt = 0;
    bool m_finished = false;
};
