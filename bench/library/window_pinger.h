#pragma once

// Asks a window's event loop "are you there?" every few milliseconds from a thread of its
// own, as a window manager's ping does, and keeps the longest time the loop took to answer.
// The answer comes only when the loop has finished what it was doing (appending, laying out,
// painting, talking to the X server), so a busy loop shows as a long round trip.
#include <QObject>

#include <atomic>
#include <thread>

class WindowPinger {
public:
    // receiver: an object living on the window's thread.
    explicit WindowPinger(QObject *receiver, int everyMs = 5);
    ~WindowPinger();
    WindowPinger(const WindowPinger &) = delete;
    WindowPinger &operator=(const WindowPinger &) = delete;

    // The longest round trip since the last reset, in milliseconds (a ping still unanswered
    // counts with its time so far).
    double longestMs() const;
    void reset();
    int answered() const { return m_answered.load(); }

private:
    void run();

    QObject *m_receiver;
    int m_everyMs;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longestNs{0};
    std::atomic<qint64> m_outstandingSinceNs{0};
    std::atomic<unsigned> m_answeredStamp{0};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};
