#pragma once

// Timing what the player does in its own event loop: milliseconds since a point, the median
// of the rounds, and pumping events until something is true.
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace BenchSupport {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

inline bool pumpUntil(const std::function<bool()> &pred, int timeoutMs = 20000)
{
    const auto t0 = Clock::now();
    while (!pred()) {
        if (msSince(t0) > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace BenchSupport
