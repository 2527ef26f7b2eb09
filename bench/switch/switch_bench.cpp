// Switching entries while one plays, measured in one run (offscreen, null audio and video):
// MainForm.命令行播放 of another file while one plays, until the new one plays, against the
// same open from stopped; target at most 2x. The same again after the user moved the
// playing window, which then has its placement written. Then where the difference goes:
// the unload of the playing window until idle, and within it the window's placement save (no write when
// the window did not move, one when it did), with the five writes it used to make.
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

    std::vector<double> fromStopped, switching, switchMoved, unload, saveOnce, saveSame, saveFive;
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

        // And the unload of a playing window until idle, the switch's first half.
        t0 = Clock::now();
        if (!stop())
            return 2;
        if (count)
            unload.push_back(msSince(t0));
    }
    stop();
    const double open = median(fromStopped), sw = median(switching), moved = median(switchMoved), un = median(unload);
    const double once = median(saveOnce), same = median(saveSame), five = median(saveFive);
    std::printf("rounds: %d (medians, ms)\n", rounds);
    std::printf("switch while playing until playing: %7.2f   open from stopped until playing: %7.2f   ratio %.2f (target <= 2)\n",
                sw, open, sw / open);
    std::printf("the same after the user moved the playing window (one settings write): %7.2f   ratio %.2f\n",
                moved, moved / open);
    std::printf("where the switch goes: unload of the playing window until idle %7.2f, open %7.2f, rest %7.2f\n",
                un, open, sw - un - open);
    std::printf("the window's placement save in the unload: unchanged (no write) %.2f, moved (one write) %.2f, "
                "as the five writes it was %.2f\n",
                same, once, five);
    delete form;
    return 0;
}
