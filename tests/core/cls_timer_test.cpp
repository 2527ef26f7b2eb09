#include "core/cls_timer.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

// Lets events through for a while, as a handler that pumps the message loop does.
void pumpEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(ClsTimer, SwitchingAndIntervals)
{
    clsTimer t;
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Interval(), 0);
    t.setInterval(50);  // stopped: starts nothing
    EXPECT_EQ(t.timerId(), 0);
    EXPECT_TRUE(modTimer::TimerCollection().isEmpty());

    t.setEnabled(true);
    const int first = t.timerId();
    ASSERT_NE(first, 0);
    t.setEnabled(true);  // the same value: one system timer only
    EXPECT_EQ(t.timerId(), first);
    EXPECT_EQ(modTimer::TimerCollection().size(), 1);

    t.setInterval(60);   // running: restarted under a new id
    EXPECT_NE(t.timerId(), 0);
    EXPECT_EQ(modTimer::TimerCollection().size(), 1);
    EXPECT_EQ(modTimer::TimerCollection().value(t.timerId()), &t);

    t.setEnabled(false);
    EXPECT_EQ(t.timerId(), 0);
    EXPECT_TRUE(modTimer::TimerCollection().isEmpty());
}

TEST(ClsTimer, IntervalZeroTicksAtTheMinimumNotInABusyLoop)
{
    clsTimer t;
    int ticks = 0;
    QObject::connect(&t, &clsTimer::timerTick, [&] { ++ticks; });
    t.setEnabled(true);
    ASSERT_TRUE(TestEnv::waitFor([&] { return ticks >= 2; }, 30000));
    t.setEnabled(false);
    // A zero-interval timer would tick on every pass of the loop; 10 ms allows a few.
    ticks = 0;
    t.setEnabled(true);
    pumpEvents(60);
    t.setEnabled(false);
    EXPECT_LE(ticks, 12);
}

TEST(ClsTimer, NoTickOfAnyTimerRunsInsideAnotherHandler)
{
    clsTimer slow;   // its handler lets events through, like a visualisation that pumps
    clsTimer fast;
    int fastTicks = 0;
    int fastTicksDuringSlow = 0;
    int slowTicks = 0;
    int depth = 0;
    int maxDepth = 0;
    bool inSlow = false;

    QObject::connect(&fast, &clsTimer::timerTick, [&] {
        ++fastTicks;
        if (inSlow)
            ++fastTicksDuringSlow;
    });
    QObject::connect(&slow, &clsTimer::timerTick, [&] {
        maxDepth = std::max(maxDepth, ++depth);
        ++slowTicks;
        if (slowTicks == 1) {
            inSlow = true;
            EXPECT_TRUE(modTimer::TimerBusy());
            pumpEvents(150);
            inSlow = false;
        }
        --depth;
    });
    fast.setInterval(10);
    slow.setInterval(20);
    fast.setEnabled(true);
    slow.setEnabled(true);

    ASSERT_TRUE(TestEnv::waitFor([&] { return slowTicks >= 2 && fastTicks >= 3; }, 5000));
    EXPECT_EQ(fastTicksDuringSlow, 0);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(modTimer::TimerBusy());
}

TEST(ClsTimer, ReleasingTheOwnerStopsTheTimer)
{
    int ticks = 0;
    auto owner = std::make_unique<QObject>();
    auto *timer = new clsTimer(owner.get());
    QObject::connect(timer, &clsTimer::timerTick, [&] { ++ticks; });
    timer->setInterval(10);
    timer->setEnabled(true);
    ASSERT_TRUE(TestEnv::waitFor([&] { return ticks >= 1; }, 30000));

    owner.reset(); // the running timer goes with its owner
    EXPECT_TRUE(modTimer::TimerCollection().isEmpty());
    const int before = ticks;
    pumpEvents(60);
    EXPECT_EQ(ticks, before);

    // A timer released by itself while running stops too.
    auto own = std::make_unique<clsTimer>();
    own->setEnabled(true);
    own.reset();
    EXPECT_TRUE(modTimer::TimerCollection().isEmpty());
    pumpEvents(30);
}

TEST(ClsTimer, StopWatchCounts)
{
    CStopWatch watch;
    pumpEvents(20);
    EXPECT_GE(watch.Elapsed(), 20);
    // Bounded by a clock started before the reset, not a fixed figure: a busy machine may
    // pause the test between the two lines.
    QElapsedTimer sinceReset;
    sinceReset.start();
    watch.Reset();
    const auto afterReset = watch.Elapsed();
    EXPECT_LE(afterReset, sinceReset.elapsed() + 1);
    EXPECT_LE(CStopWatch::MinimumResolution(), CStopWatch::MaximumResolution());
}
