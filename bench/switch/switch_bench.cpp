// Switching entries while one plays, measured in one run (offscreen, null audio and video):
// MainForm.命令行播放 of another file while one plays, until the new one plays, against the
// same open from stopped; target at most 2x. The same again after the user moved the
// playing window, which then has its placement written. Then where a switch goes, each part
// timed in the same switch of the same round (the unload of the playing window, then the open
// of the next entry) and set against that round's open from stopped; the figures are medians
// of those per-round parts. Last, the window's placement save alone (no write when the window
// did not move, one when it did) and the five writes it used to make; the file reaches the
// disk off the caller's thread, so the calls are what the window pays.
// Usage: switch_bench [rounds]
#include "bench/support/bench_env.h"
#include "bench/support/null_media.h"
#include "bench/support/pump_clock.h"
#include "core/module1_placement.h"
#include "platform/controls/image_control.h"
#include "platform/media/media_control.h"
#include "platform/settings/settings.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"
#include "tests/support/silent_wav.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using BenchSupport::Clock;
using BenchSupport::median;
using BenchSupport::msSince;
using BenchSupport::pumpUntil;

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // The settings live where a user's do: on the disk of the build tree, not in a RAM
    // folder, so that the cost of their writes shows.
    QTemporaryDir root(QDir::currentPath() + QStringLiteral("/switch-bench-XXXXXX"));
    BenchSupport::useFoldersIn(root);
    QApplication app(argc, argv);
    BenchSupport::useNullMedia();

    const QString a = root.path() + QStringLiteral("/甲.wav");
    const QString b = root.path() + QStringLiteral("/乙.wav");
    if (!TestMedia::writeSilentWav(a, 20000) || !TestMedia::writeSilentWav(b, 20000))
        return 1;
    auto *form = new MainForm;
    form->show();
    form->Form_Load();

    auto playing = [form](const QString &key) {
        return form->PlayingKey == key && form->Image1->Tag == QLatin1String("Playing");
    };
    auto idle = [form] { return form->Image1->Tag != QLatin1String("Playing"); };
    auto stop = [&] {
        form->卸载所有播放窗口();
        return pumpUntil(idle);
    };
    auto playerWindow = [] {
        const QList<QWidget *> windows = PlayerWindows::loaded();
        return windows.isEmpty() ? nullptr : windows.last();
    };

    std::vector<double> fromStopped, switching, switchMoved, unload, openAfter, openRatio, split, saveOnce, saveSame, saveFive;
    for (int i = 0; i < rounds + 1; ++i) {
        // The first round warms caches and the engine's library; it is not counted.
        const bool count = i > 0;
        if (!stop())
            return 2;
        auto t0 = Clock::now();
        form->命令行播放(a);
        if (!pumpUntil([&] { return playing(a); }))
            return 3;
        if (count)
            fromStopped.push_back(msSince(t0));

        // A plays: switch to B.
        t0 = Clock::now();
        form->命令行播放(b);
        if (!pumpUntil([&] { return playing(b); }))
            return 4;
        if (count)
            switching.push_back(msSince(t0));

        // B plays in a window the user moved: its unload writes the placement once.
        QWidget *window = playerWindow();
        if (!window)
            return 5;
        window->move(window->pos() + QPoint(i % 2 ? 1 : -1, 0));
        t0 = Clock::now();
        form->命令行播放(a);
        if (!pumpUntil([&] { return playing(a); }))
            return 4;
        if (count)
            switchMoved.push_back(msSince(t0));

        // A plays: what its window's placement costs when it moved (one write), when it did
        // not (no write), and as the five writes it used to be.
        window = playerWindow();
        if (!window)
            return 5;
        window->move(window->pos() + QPoint(i % 2 ? 1 : -1, 0));
        t0 = Clock::now();
        Module1::SaveFormPosition(window);
        if (count)
            saveOnce.push_back(msSince(t0));
        t0 = Clock::now();
        Module1::SaveFormPosition(window);
        if (count)
            saveSame.push_back(msSince(t0));
        t0 = Clock::now();
        for (const char *key : {"分辨率", "上", "左", "宽", "高"})
            Settings::SaveSetting(QStringLiteral("Bench"), QString::fromUtf8(key), QString::number(i));
        if (count)
            saveFive.push_back(msSince(t0));

        // Where a switch goes, in one switch: the unload of the playing window (what the
        // switch's own unload does first), then the open of the next entry.
        t0 = Clock::now();
        form->卸载所有播放窗口();
        const double unloadMs = msSince(t0);
        const auto t1 = Clock::now();
        form->命令行播放(b);
        if (!pumpUntil([&] { return playing(b); }))
            return 4;
        const double openMs = msSince(t1);
        if (count) {
            split.push_back(unloadMs + openMs);
            unload.push_back(unloadMs);
            openAfter.push_back(openMs);
            // Whether the unload left work for the open: against this round's open from stopped.
            openRatio.push_back(openMs / fromStopped.back());
        }
    }
    stop();
    const double open = median(fromStopped), sw = median(switching), moved = median(switchMoved);
    const double once = median(saveOnce), same = median(saveSame), five = median(saveFive);
    std::printf("rounds: %d (medians, ms)\n", rounds);
    std::printf("switch while playing until playing: %7.2f   open from stopped until playing: %7.2f   ratio %.2f (target <= 2)\n",
                sw, open, sw / open);
    std::printf("the same after the user moved the playing window (one settings write): %7.2f   ratio %.2f\n",
                moved, moved / open);
    std::printf("where a switch goes (parts of one switch, medians over rounds): unload of the playing window %7.2f, "
                "open of the next %7.2f (%.2fx the same round's open from stopped); the whole %7.2f\n",
                median(unload), median(openAfter), median(openRatio), median(split));
    std::printf("the window's placement save in the unload: unchanged (no write) %.2f, moved (one write) %.2f, "
                "as the five writes it was %.2f\n",
                same, once, five);
    delete form;
    return 0;
}
