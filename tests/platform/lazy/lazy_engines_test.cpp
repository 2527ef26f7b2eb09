// The playback engines through their stubs: they answer once loaded, a missing engine is a
// message rather than a crash, and the program shows its window without mapping any of them.
#include "platform/lazy/lazy_library.h"
#include "platform/media/media_control.h"
#include "platform/sound/sound_device.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <SDL.h>
#include <mpv/client.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Points an engine's libraries at a missing file for the test's span; the next load after
// it opens the real ones again.
class EngineMissing {
public:
    // Each library is forgotten before its name changes, since one already open would go on
    // answering from the real file.
    explicit EngineMissing(LazyLibraries::Engine engine) : m_libraries(LazyLibraries::libraries(engine))
    {
        for (QuorbelLazyLibrary *library : m_libraries) {
            LazyLibraries::forget(*library);
            LazyLibraries::setFileName(*library, "/nonexistent/libquorbel-engine.so.1");
        }
    }
    // The null name goes in before the last forget, so no opening made under the false name
    // survives into the next test.
    ~EngineMissing()
    {
        for (QuorbelLazyLibrary *library : m_libraries) {
            LazyLibraries::setFileName(*library, nullptr);
            LazyLibraries::forget(*library);
        }
    }

private:
    // Points at the loader's own records, which are changed in place and not owned here.
    std::vector<QuorbelLazyLibrary *> m_libraries;
};

// An empty name list marks a build that links the engines directly. Tests that need a missing or
// unmapped library skip themselves there.
bool lazyBuild()
{
    return !LazyLibraries::libraryNames(LazyLibraries::Engine::Video).isEmpty();
}

} // namespace

TEST(LazyEngines, EachEngineNamesItsLibraries)
{
    if (!lazyBuild())
        GTEST_SKIP() << "this build links the playback libraries directly";
    const struct {
        LazyLibraries::Engine engine;
        QStringList prefixes;
    } rows[] = {
        {LazyLibraries::Engine::Video, {QStringLiteral("libmpv.so.")}},
        {LazyLibraries::Engine::Sound,
         {QStringLiteral("libavformat.so."), QStringLiteral("libavcodec.so."), QStringLiteral("libswresample.so."),
          QStringLiteral("libavutil.so."), QStringLiteral("libSDL2-2.0.so.")}},
    };
    for (const auto &row : rows) {
        const QStringList names = LazyLibraries::libraryNames(row.engine);
        // Prefixes end before the version number, so a newer library version still matches, while
        // the trailing dot keeps a longer library name from passing.
        for (const QString &prefix : row.prefixes)
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.startsWith(prefix); }))
                << qPrintable(prefix) << " not in " << qPrintable(names.join(QLatin1Char(' ')));
    }
}

// Has no skip, so load must report success in a directly linked build as well.
TEST(LazyEngines, LoadedEnginesAnswerThroughTheirStubs)
{
    QString error;
    ASSERT_TRUE(LazyLibraries::load(LazyLibraries::Engine::Video, &error)) << qPrintable(error);
    ASSERT_TRUE(LazyLibraries::load(LazyLibraries::Engine::Sound, &error)) << qPrintable(error);
    // The running library's version is compared with the header's, which proves that the call got
    // through the stub and that the return value is intact. The mpv and FFmpeg numbers must match
    // the headers exactly; for SDL the major version is enough.
    EXPECT_EQ(mpv_client_api_version(), MPV_CLIENT_API_VERSION);
    EXPECT_EQ(avformat_version(), unsigned(LIBAVFORMAT_VERSION_INT));
    EXPECT_EQ(avcodec_version(), unsigned(LIBAVCODEC_VERSION_INT));
    SDL_version sdl {};
    SDL_GetVersion(&sdl);
    EXPECT_EQ(sdl.major, SDL_MAJOR_VERSION);
}

// The player must take the failed load as its own state: invalid, with an error naming the file,
// and refusing to open anything. The inner block ends the failing player before the real names
// come back, because locals are destroyed in reverse order.
TEST(LazyEngines, MissingVideoEngineIsAMessageNotACrash)
{
    if (!lazyBuild())
        GTEST_SKIP() << "this build links the playback libraries directly";
    {
        EngineMissing missing(LazyLibraries::Engine::Video);
        MediaControl media;
        EXPECT_FALSE(media.isValid());
        EXPECT_TRUE(media.initError().contains(QStringLiteral("无法载入播放库"))) << qPrintable(media.initError());
        EXPECT_TRUE(media.initError().contains(QStringLiteral("libquorbel-engine"))) << qPrintable(media.initError());
        EXPECT_FALSE(media.open(TestEnv::root() + QStringLiteral("/none.wav")));
    }
    // With the library back, the next player starts.
    MediaControl media;
    EXPECT_TRUE(media.isValid()) << qPrintable(media.initError());
}

// Init must return false instead of reaching a stub that has no library behind it.
TEST(LazyEngines, MissingSoundEngineRefusesTheDevice)
{
    if (!lazyBuild())
        GTEST_SKIP() << "this build links the playback libraries directly";
    EngineMissing missing(LazyLibraries::Engine::Sound);
    SoundDevice device;
    EXPECT_FALSE(device.Init(44100, 2, 16, QString()));
}

// The real program, run to its shown window: the loader's own record of every file it
// mapped names none of the playback libraries.
TEST(LazyEngines, WindowIsShownWithoutMappingPlaybackLibraries)
{
    if (!lazyBuild())
        GTEST_SKIP() << "this build links the playback libraries directly";
    const QString logs = TestEnv::root() + QStringLiteral("/ld");
    QDir().mkpath(logs);
    QProcess p;
    // Starts from the current environment so that display and library settings reach the child
    // too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORBEL_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs + QStringLiteral("/files"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORBEL_EXE), {});
    // The limit is given because QProcess waits only 30 seconds by default.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_TRUE(p.readAllStandardOutput().contains("shown"));
    QByteArray record;
    // The loader appends the process id to the output name, so there may be several files; all are
    // joined and searched as one.
    for (const QFileInfo &f : QDir(logs).entryInfoList(QDir::Files)) {
        QFile in(f.filePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        record += in.readAll();
    }
    // A control for the loop below: an empty record would contain no playback library either and
    // the test would pass without having checked anything.
    ASSERT_TRUE(record.contains("libQt6Widgets")) << "the loader wrote no record";
    // The names come from this test's own tables, so the test and the program have to be built
    // with the same engine libraries.
    QStringList libraries = LazyLibraries::libraryNames(LazyLibraries::Engine::Video);
    libraries += LazyLibraries::libraryNames(LazyLibraries::Engine::Sound);
    for (const QString &name : libraries)
        EXPECT_FALSE(record.contains(name.toUtf8())) << qPrintable(name) << " was mapped before the window was shown";
}
