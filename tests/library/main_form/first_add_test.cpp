// The first add of a run comes while the check of music.dat still runs (a file manager starts
// the player with a file): it waits for the answer without holding up the window.
#include "tests/library/main_form/library_fixture.h"

#include "shell/start_line.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

TEST_F(LibraryTest, AnAddWaitingForTheCheckLeavesTheWindowAnsweringAndLandsInOrderAfterIt)
{
    // A file not checked yet in this run, whose check answers only when the test says so.
    ModuleDataBase::ReleaseSharedConnection();
    const QString fresh = App::Path() + QStringLiteral("/music-unchecked.dat");
    ASSERT_TRUE(QFile::copy(ModuleDataBase::DbPath(), fresh));
    ModuleDataBase::SetDbPath(fresh);
    std::atomic<bool> answered{false};
    ModuleDataBase::NoteCheckRunning(fresh, [&] {
        while (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    std::thread check([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ModuleDataBase::NoteCheckAnswered(fresh, true);
        answered = true;
    });
    struct Join {
        std::thread &t;
        ~Join() { t.join(); }
    } join{check};

    const QString first = makeFile(QStringLiteral("wait/first.mp3"));
    const QString second = makeFile(QStringLiteral("wait/second.mp3"));
    int ticks = 0;
    bool landedEarly = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (answered)
            return;
        ++ticks;
        landedEarly = landedEarly || !rowKeys().isEmpty() || !records(Module1::CurrentAlbum).empty();
    });
    timer.start(10);
    // As the start's own line and a later start's come in.
    StartLine::handle(*form, first);
    StartLine::handle(*form, second);
    EXPECT_TRUE(panel(2).contains(QStringLiteral("正在检查数据库文件"))) << panel(2).toStdString();
    ASSERT_TRUE(TestEnv::waitFor([&] { return rowKeys().size() == 2; }, 30000));
    // The window answered while they waited, and nothing reached the file before the answer.
    EXPECT_GE(ticks, 20);
    EXPECT_FALSE(landedEarly);
    EXPECT_EQ(rowKeys(), (QStringList{first, second}));
    EXPECT_EQ(pathsOf(records(Module1::CurrentAlbum)), (QStringList{first, second}));
    EXPECT_EQ(form->PlayingKey, second);
}
