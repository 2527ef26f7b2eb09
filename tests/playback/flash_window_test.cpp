// The Flash window over a stand-in engine: when a movie ends, what the ticks report, and the
// main window's play/pause and seek on it.
#include "tests/playback/playback_test_support.h"

#include "platform/controls/status_bar.h"
#include "platform/media/flash/flash_engine.h"
#include "platform/media/flash/flash_module.h"
#include "platform/web/allowed_requests.h"
#include "playback/form_flash.h"
#include "tests/playback/failure_checks.h"
#include "tests/support/http_fixture_server.h"

#include <QPointer>

namespace {

// Drives the Flash window with an engine whose state the tests write themselves, so end-of-movie
// rules can be checked at exact positions without a browser. The factory set in SetUp() hands the
// window a FakeFlashEngine and keeps a pointer to it, and start() opens the movie through the main
// window's own player choice. A test then changes s, calls refresh() where the page would report,
// and calls Timer1_Timer() to see whether the window stays, moves the slider or unloads. Downloads
// come from a local HTTP server, and the last test checks the address filter on its own.
class FakeFlashEngine : public FlashEngine {
public:
    explicit FakeFlashEngine(QWidget *parent) : m_widget(new QWidget(parent)) {}
    ~FakeFlashEngine() override { delete m_widget; }
    QWidget *widget() override { return m_widget; }
    void load(const QByteArray &swf) override { loaded = swf; }
    // Changes the state without calling the listener, so the window learns of it only by reading
    // state() or at the next refresh().
    void resume() override
    {
        ++resumes;
        s.playing = true;
    }
    void suspend() override
    {
        ++suspends;
        s.playing = false;
    }
    const FlashEngineState &state() const override { return s; }
    void setStateListener(std::function<void()> l) override { listener = std::move(l); }
    // The page's refresh: the test changed s.
    void refresh()
    {
        // The listener is empty until the window's control sets one, and calling an empty
        // std::function would throw.
        if (listener)
            listener();
    }
    // Sets all the fields before the single refresh, so the listener never sees a frame count
    // without its rate.
    void headerRead(int frames, double rate)
    {
        s.metadata = true;
        s.numFrames = frames;
        s.frameRate = rate;
        s.playing = true;
        refresh();
    }

    // state() returns this by reference, so a value written here is visible at the next read even
    // without refresh().
    FlashEngineState s;
    // Stays empty until load() is called; the download test uses that to tell when the bytes have
    // arrived.
    QByteArray loaded;
    int resumes = 0, suspends = 0;
    std::function<void()> listener;

private:
    // The widget's parent may delete it first. The pointer is then null and the delete in the
    // destructor does nothing.
    QPointer<QWidget> m_widget;
};

class FlashWindow : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        FlashModule::setEngineFactory([this](QWidget *parent) {
            // The fixture only borrows the engine: the pointer names the latest one made and is
            // never deleted here.
            engine = new FakeFlashEngine(parent);
            return engine;
        });
        movie = dir.filePath(QStringLiteral("movie.swf"));
        QFile f(movie);
        f.open(QIODevice::WriteOnly);
        // These bytes need not be a movie, because the fake engine only stores them.
        f.write("FWS-bytes");
    }
    void TearDown() override
    {
        // The factory captures this fixture, so it must be dropped before the fixture goes, but
        // only after the base class has finished with its windows.
        PlaybackTest::TearDown();
        FlashModule::setEngineFactory({});
    }
    Form_Flash *start()
    {
        addRow(form->ListView1, movie);
        // Set by hand because the player is called directly and not through a double-click;
        // failure marks are expected in this row.
        form->PlayIndex = 1;
        // A copy, so the call cannot change the movie path the tests compare with.
        QString key = movie;
        form->自动选择播放器播放(key);
        return Forms::Find<Form_Flash>(QStringLiteral("Form_Flash"));
    }
    static bool loaded(Form_Flash *w) { return Forms::IsLoaded(w); }

    FakeFlashEngine *engine = nullptr;
    QString movie;
};

} // namespace

TEST_F(FlashWindow, OpensTheMovieAndHandsTheBytesToThePage)
{
    Form_Flash *w = start();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->loaded, QByteArray("FWS-bytes"));
    EXPECT_EQ(w->ShockwaveFlash1.Movie(), movie);
    EXPECT_FALSE(w->ShockwaveFlash1.Loop());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Timer1.isActive());
    EXPECT_EQ(w->Timer1.interval(), 500);
}

TEST_F(FlashWindow, AMovieStillLoadingIsNotEndedByTheTick)
{
    Form_Flash *w = start();
    ASSERT_NE(w, nullptr);
    // Until the header is read there is no frame count, so these ticks have no end to compare with
    // and must leave the window open.
    for (int i = 0; i < 3; ++i)
        w->Timer1_Timer();
    EXPECT_TRUE(loaded(w));
    EXPECT_FALSE(w->ShockwaveFlash1.TotalFrames());
    engine->headerRead(100, 10.0);
    EXPECT_EQ(w->ShockwaveFlash1.ReadyState(), 4);
    EXPECT_EQ(w->windowTitle(), movie);
    EXPECT_GE(engine->resumes, 2); // the main window's Play, then the ready state's
    // The frame is the played time multiplied by the rate and cut to a whole number: 5.05 s at 10
    // a second is 50.5, so frame 50. Frames count from 0, so 9.85 s gives 98 and goes on, while
    // 9.95 s gives 99, the last of 100, and ends the movie.
    struct Row {
        double played;
        int frame;
        bool ends;
    } rows[] = {{0.0, 0, false}, {5.05, 50, false}, {9.85, 98, false}, {9.95, 99, true}};
    for (const Row &r : rows) {
        engine->s.playedSeconds = r.played;
        // Read before the tick, because the tick of the last row unloads the window.
        EXPECT_EQ(w->ShockwaveFlash1.FrameNum(), r.frame) << r.played;
        w->Timer1_Timer();
        EXPECT_EQ(form->ucSliderProgress->Max(), 100) << r.played;
        EXPECT_EQ(loaded(w), !r.ends) << r.played;
        if (!loaded(w))
            break;
        EXPECT_EQ(form->ucSliderProgress->Value(), r.frame) << r.played;
        EXPECT_EQ(form->Image1->Tag, QStringLiteral("Playing"));
    }
    EXPECT_EQ(form->Image1->Tag, QString());
}

TEST_F(FlashWindow, AOneFrameMovieEndsAtTheFirstTickAfterItIsLoaded)
{
    Form_Flash *w = start();
    ASSERT_NE(w, nullptr);
    w->Timer1_Timer();
    EXPECT_TRUE(loaded(w)) << "still loading: nothing to end yet";
    // Ruffle shows the one frame and goes on "playing" it: no stop ever comes.
    engine->headerRead(1, 12.0);
    EXPECT_TRUE(engine->s.playing);
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w));
    EXPECT_EQ(form->Image1->Tag, QString());
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QString()) << "it played";
}

TEST_F(FlashWindow, AResumedMovieIsNotEndedBeforeThePageSaysItPlays)
{
    Form_Flash *w = start();
    engine->headerRead(100, 10.0);
    // One second is frame 10 of 100, far from the last, so any end in this test can come only from
    // the playing flag.
    engine->s.playedSeconds = 1;
    w->Timer1_Timer();
    form->Image1_Click(); // pause
    engine->refresh();
    w->Timer1_Timer();
    ASSERT_TRUE(loaded(w));
    form->Image1_Click(); // play again
    // The page takes the resume at once but its state arrives with the next poll: until then
    // the last state read (not playing) is all there is, and it is not the movie's end.
    engine->s.playing = false;
    w->Timer1_Timer();
    EXPECT_TRUE(loaded(w)) << "the tick between the resume and the next poll ended the movie";
    // Once playing has been seen after the resume, a later false counts again as the movie's own
    // stop, which the last tick checks.
    engine->s.playing = true;
    engine->refresh();
    w->Timer1_Timer();
    EXPECT_TRUE(loaded(w));
    engine->s.playing = false;
    engine->refresh();
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w)) << "stopped by itself after playing again";
}

TEST_F(FlashWindow, AHeldSliderStaysButTheEndTestRuns)
{
    Form_Flash *w = start();
    engine->headerRead(20, 10.0);
    engine->s.playedSeconds = 0.5;
    w->Timer1_Timer();
    EXPECT_EQ(form->ucSliderProgress->Value(), 5);
    form->ucSliderProgress_MouseDown();
    // Frame 12 by now, yet the slider must stay at 5 while the user holds it.
    engine->s.playedSeconds = 1.2;
    w->Timer1_Timer();
    EXPECT_EQ(form->ucSliderProgress->Value(), 5);
    // 2.0 s gives frame 20, past 19, the last of 20, so the window ends even with the slider held.
    engine->s.playedSeconds = 2.0;
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w));
}

TEST_F(FlashWindow, SeekingIsNotSupportedAndChangesNothing)
{
    Form_Flash *w = start();
    engine->headerRead(20, 10.0);
    engine->s.playedSeconds = 0.5;
    EXPECT_FALSE(w->ShockwaveFlash1.GotoFrame(15));
    form->ucSliderProgress_MouseDown();
    // Acts out a whole drag to 15; the release must leave the movie at frame 5, from 0.5 s at 10 a
    // second.
    form->ucSliderProgress->setValue(15);
    form->ucSliderProgress_MouseUp();
    EXPECT_EQ(w->ShockwaveFlash1.FrameNum(), 5);
    EXPECT_TRUE(loaded(w));
}

TEST_F(FlashWindow, AMovieThatCannotPlayEndsAndIsMarked)
{
    struct Row {
        const char *what;
        std::function<void(FakeFlashEngine *)> breakIt;
    } rows[] = {
        {"Ruffle failed", [](FakeFlashEngine *e) { e->s.error = QStringLiteral("panic"); }},
        {"no frames", [](FakeFlashEngine *e) { e->headerRead(0, 12.0); }},
    };
    for (const Row &r : rows) {
        Form_Flash *w = start();
        ASSERT_NE(w, nullptr) << r.what;
        r.breakIt(engine);
        w->Timer1_Timer();
        EXPECT_FALSE(loaded(w)) << r.what;
        flushDeletes();
        form->ListView1->ListItems().Clear();
    }
    // A file that cannot be read never reaches the page.
    QFile::remove(movie);
    addRow(form->ListView1, movie);
    form->PlayIndex = 1;
    // Opened without the main window's player choice, so the failure can be checked right after
    // setMovie(), before a tick runs.
    Form_Flash *w = Form_Flash::load();
    w->ShockwaveFlash1.setMovie(movie);
    EXPECT_TRUE(w->ShockwaveFlash1.failed());
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
    // The file and why, in the user's words.
    const QString status = form->StatusBar1->Panels().Item(2)->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("无法播放 movie.swf："))) << status.toStdString();
    EXPECT_TRUE(FailureChecks::saysWhyInChinese(status, QStringLiteral("movie.swf"))) << status.toStdString();
}

TEST_F(FlashWindow, WithoutItsEngineTheWindowEndsAndSaysWhy)
{
    // Replaces the factory from SetUp(), so engine stays null in this test and must not be used.
    FlashModule::setEngineFactory([](QWidget *) -> FlashEngine * { return nullptr; });
    Form_Flash *w = start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ShockwaveFlash1.failed());
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
    EXPECT_TRUE(form->StatusBar1->Panels().Item(2)->text().contains(QStringLiteral("Flash播放模块")));
}

TEST_F(FlashWindow, AModuleThatWillNotLoadIsToldInChineseWithTheLoadersWordsInBrackets)
{
    // The real loader, pointed at a module that is not there.
    FlashModule::setEngineFactory({});
    // Needed only while start() loads the module. It is unset before the first assertion, so a
    // failure cannot leave it behind for later tests.
    qputenv("QUORBEL_FLASH_MODULE", QFile::encodeName(dir.filePath(QStringLiteral("no-such-module.so"))));
    Form_Flash *w = start();
    qunsetenv("QUORBEL_FLASH_MODULE");
    ASSERT_NE(w, nullptr);
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w));
    // The message box may come after the tick has returned, so its record is waited for.
    EXPECT_TRUE(TestEnv::waitFor([&] { return !MsgBoxTestHook::Records().isEmpty(); }));
    // The expected text stops at the opening bracket, because the loader's own words after it
    // differ between systems.
    FailureChecks::expectToldAsFailure(*form, 1, QStringLiteral("movie.swf"), true,
                                       QStringLiteral("movie.swf：无法载入Flash播放模块（"));
}

TEST_F(FlashWindow, TheEndLetsAutoAdvanceStartTheNextEntry)
{
    Form_Flash *w = start();
    addRow(form->ListView1, madeFile(QStringLiteral("next.vob")));
    setMode(3);
    form->StopFlag = false;
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 1) << "a loaded Flash window is an entry playing";
    engine->headerRead(2, 10.0);
    // 0.2 s at 10 a second is frame 2, past frame 1, the last of two, so the next tick ends the
    // movie.
    engine->s.playedSeconds = 0.2;
    w->Timer1_Timer();
    ASSERT_FALSE(loaded(w));
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
}

TEST_F(FlashWindow, AMovieFromAWebAddressIsDownloadedAndHandedOver)
{
    HttpFixtureServer server;
    HttpScript movieScript;
    movieScript.body = QByteArray("FWS-from-the-web");
    server.route(QStringLiteral("/m.swf"), movieScript);
    struct Row {
        const char *path;
        QByteArray handedOver;
        bool fails;
    } rows[] = {{"/m.swf", QByteArray("FWS-from-the-web"), false}, {"/gone.swf", QByteArray(), true}};
    for (const Row &r : rows) {
        form->ListView1->ListItems().Clear();
        const QString key = server.url(QString::fromLatin1(r.path)).toString();
        addRow(form->ListView1, key);
        form->PlayIndex = 1;
        QString k = key;
        form->自动选择播放器播放(k);
        auto *w = Forms::Find<Form_Flash>(QStringLiteral("Form_Flash"));
        ASSERT_NE(w, nullptr) << r.path;
        // Waits for either outcome, so the row that fails does not have to run into the time
        // limit.
        ASSERT_TRUE(TestEnv::waitFor([&] { return !engine->loaded.isEmpty() || w->ShockwaveFlash1.failed(); })) << r.path;
        EXPECT_EQ(engine->loaded, r.handedOver) << r.path;
        EXPECT_EQ(w->ShockwaveFlash1.failed(), r.fails) << r.path;
        // Unloading lets the next round start with a new engine whose loaded is empty; the old
        // bytes would otherwise end its wait at once.
        form->卸载所有播放窗口();
        flushDeletes();
    }
}

TEST_F(FlashWindow, AServerThatNeverAnswersEndsTheEntry)
{
    HttpFixtureServer server;
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(QStringLiteral("/silent.swf"), silent);
    // The limit is static and shared by all Flash controls, so it is saved here and put back
    // before the assertion that could leave the test.
    const int stall = ShockwaveFlash::downloadStallMs;
    ShockwaveFlash::downloadStallMs = 300;
    const QString key = server.url(QStringLiteral("/silent.swf")).toString();
    addRow(form->ListView1, key);
    form->PlayIndex = 1;
    QString k = key;
    form->自动选择播放器播放(k);
    auto *w = Forms::Find<Form_Flash>(QStringLiteral("Form_Flash"));
    ASSERT_NE(w, nullptr);
    const bool failed = TestEnv::waitFor([&] { return w->ShockwaveFlash1.failed(); });
    ShockwaveFlash::downloadStallMs = stall;
    ASSERT_TRUE(failed) << "a silent server kept the movie loading";
    w->Timer1_Timer();
    EXPECT_FALSE(loaded(w));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
}

TEST(AllowedRequests, OnlyTheAllowedFoldersAreReachable)
{
    // A folder must match as a whole path part: /tmp/pages begins with the text /tmp/page but is
    // another folder. The address with ".." leads to /etc/passwd once resolved, and a file address
    // that names a host is refused even when its path fits. The data and blob addresses name no
    // folder and are allowed.
    const QStringList folders = {QStringLiteral("/tmp/page"), QStringLiteral("/opt/ruffle")};
    struct Row {
        const char *url;
        bool allowed;
    } rows[] = {
        {"file:///tmp/page/flash.html", true},
        {"file:///opt/ruffle/core.wasm", true},
        {"file:///opt/ruffle/../../etc/passwd", false},
        {"file:///tmp/pages/x.html", false},
        {"file:///etc/passwd", false},
        {"file://host/opt/ruffle/ruffle.js", false},
        {"http://127.0.0.1/", false},
        {"https://example.com/movie.swf", false},
        {"ws://127.0.0.1:9/", false},
        {"data:text/plain,x", true},
        {"blob:file:///1234", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(AllowedRequests::allowed(QUrl(QString::fromLatin1(r.url)), folders), r.allowed) << r.url;
}
