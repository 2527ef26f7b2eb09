// Every engine's failure ends the same way, started by hand or by auto-advance: the window goes,
// the row says "无法播放", the status bar names the file and says why in Chinese, a play started
// by hand gets one box, and auto-advance goes on with the next entry.
#include "tests/playback/playback_test_support.h"

#include "platform/lazy/lazy_library.h"
#include "tests/platform/sound/sound_test_util.h"
#include "tests/playback/cut_movie.h"
#include "tests/playback/failure_checks.h"

#include <QScopeGuard>

#include <functional>
#include <optional>

using SoundTest::ScopedEnv;

TEST_F(PlaybackTest, EachEngineFailureIsToldTheSameWayByHandAndByAutoAdvance)
{
    // An Ogg page header, then bytes that are no Vorbis: a damaged download.
    QByteArray damagedOgg = fileBytes(clip("sine.ogg")).left(64);
    damagedOgg.append(QByteArray(4096, '\x5a'));
    // Opens as a movie, then has not one frame or sound to play.
    const QByteArray cutMovie = CutMovie::afterItsHeader(dir.path());
    ASSERT_FALSE(cutMovie.isEmpty()) << "ffmpeg could not make the movie";
    const struct Row {
        const char *engine;
        const char *name;
        QByteArray bytes;
        const char *reason;     // what the status bar must say (a part of it)
        const char *sdlDriver;  // the own player's sound output; nullptr: the tests' dummy
    } rows[] = {
        {"Windows Media", "broken.wma", fileBytes(clip("broken.mp4")), "无法识别的文件格式", nullptr},
        {"RealPlayer", "broken.rm", fileBytes(clip("broken.mp4")), "无法识别的文件格式", nullptr},
        {"QuickTime", "broken.mov", fileBytes(clip("broken.mp4")), "QuickTime无法打开播放该文件！ broken.mov：无法识别的文件格式", nullptr},
        {"Windows Media, cut after its header", "cut.wmv", cutMovie, "文件里没有可播放的声音或图像", nullptr},
        {"RealPlayer, cut after its header", "cut.rm", cutMovie, "文件里没有可播放的声音或图像", nullptr},
        {"QuickTime, cut after its header", "cut.mov", cutMovie,
         "QuickTime无法打开播放该文件！ cut.mov：文件里没有可播放的声音或图像", nullptr},
        {"own player, damaged Ogg", "damaged.ogg", damagedOgg, "文件无法打开", nullptr},
        {"own player, no sound device", "sine.ogg", fileBytes(clip("sine.ogg")),
         "无法打开声音设备（Konnte DirectSound 8 (Default Device) nicht initialisieren!）", "no-such-driver"},
    };
    const QString next = clip("clip.wmv");
    for (const Row &r : rows) {
        for (const bool byHand : {true, false}) {
            SCOPED_TRACE(std::string(r.engine) + (byHand ? ", by hand" : ", by auto-advance"));
            std::optional<ScopedEnv> driver;
            if (r.sdlDriver)
                driver.emplace("SDL_AUDIODRIVER", r.sdlDriver);
            const QString key = dir.filePath(QString::fromLatin1(r.name));
            QFile f(key);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.bytes);
            f.close();
            form->卸载所有播放窗口();
            flushDeletes();
            form->ListView1->ListItems().Clear();
            addRow(form->ListView1, key);
            addRow(form->ListView1, next);
            form->StatusBar1->Panels().Item(2)->setText(QString());
            MsgBoxTestHook::Clear();
            setMode(3);
            FailureChecks::startFirstRow(*form, byHand);
            EXPECT_TRUE(FailureChecks::waitUntilTold(*form, byHand)) << "the entry ended without a word";
            QCoreApplication::processEvents();
            FailureChecks::expectToldAsFailure(*form, 1, QString::fromLatin1(r.name), byHand,
                                               QString::fromUtf8(r.reason));

            // Auto-advance goes on: the next entry plays.
            flushDeletes();
            form->Timer1_Timer();
            EXPECT_EQ(form->PlayIndex, 2);
            EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
        }
    }
}

TEST_F(PlaybackTest, AnEngineLibraryThatCannotBeLoadedIsToldInChineseWithTheLoadersWordsInBrackets)
{
    std::vector<QuorbelLazyLibrary *> video = LazyLibraries::libraries(LazyLibraries::Engine::Video);
    if (video.empty())
        GTEST_SKIP() << "this build links the playback libraries directly";
    // A damaged copy of the library: an empty file where libmpv should be.
    const QByteArray damaged = QFile::encodeName(dir.filePath(QStringLiteral("libmpv.so.2")));
    QFile(QFile::decodeName(damaged)).open(QIODevice::WriteOnly);
    for (QuorbelLazyLibrary *library : video) {
        LazyLibraries::forget(*library);
        LazyLibraries::setFileName(*library, damaged.constData());
    }
    auto restore = qScopeGuard([&] {
        for (QuorbelLazyLibrary *library : video) {
            LazyLibraries::setFileName(*library, nullptr);
            LazyLibraries::forget(*library);
        }
    });
    addRow(form->ListView1, clip("sine.wma"));
    setMode(3);
    FailureChecks::startFirstRow(*form, true);
    ASSERT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
    ASSERT_TRUE(FailureChecks::waitUntilTold(*form, true)) << "the entry ended without a word";
    QCoreApplication::processEvents();
    // "无法载入播放库 …/libmpv.so.2（…/libmpv.so.2: file too short）"
    FailureChecks::expectToldAsFailure(*form, 1, QStringLiteral("sine.wma"), true,
                                       QStringLiteral("：无法载入播放库 ") + QFile::decodeName(damaged) + QStringLiteral("（"));
    const QString status = FailureChecks::panel2(*form);
    EXPECT_TRUE(status.endsWith(QStringLiteral("file too short）"))) << status.toStdString();
}
