/*
 * Exercises MediaControl with a real mpv engine on generated clips, a disc, a local HTTP server
 * and sources it must refuse. An open call answers at once with a bool, while progress and the
 * outcome arrive as signals once the event loop runs; the tests attach spies first and then wait
 * on them. The finished signal carries the reason, which separates a natural end, a stop, an error
 * and a refusal. Further tests cover the default options and the exact target handed to mpv.
 */
#include "tests/platform/media/media_test_support.h"

#include "platform/media/mpv_video_widget.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

using State = MediaControl::State;
using EndReason = MediaControl::EndReason;

TEST_F(MediaTest, PlaysAClipFromOpenToEnd)
{
    MediaControl media;
    ASSERT_TRUE(media.isValid()) << media.initError().toStdString();
    QSignalSpy opened(&media, &MediaControl::mediaOpened);
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    QSignalSpy finished(&media, &MediaControl::finished);
    QSignalSpy positions(&media, &MediaControl::positionChanged);
    QList<State> states;
    // Records each state as it is emitted, since a short one such as Opening could pass between
    // two polls.
    QObject::connect(&media, &MediaControl::stateChanged, [&](State s) { states << s; });

    ASSERT_TRUE(media.open(clip("video.mp4")));
    // Holds before the event loop has run, so open sets the state itself and does not wait for
    // mpv.
    EXPECT_EQ(media.state(), State::Opening);
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }, 15000));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_GT(positions.count(), 0);
    EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Eof);
    EXPECT_EQ(media.state(), State::Stopped);
    // Keeps the indexed reads below in range. Further states between Playing and Stopped are
    // allowed.
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.at(0), State::Opening);
    EXPECT_EQ(states.at(1), State::Playing);
    EXPECT_EQ(states.last(), State::Stopped);
}

// A damaged file and a missing one must look the same to the caller: one finished with Error, one
// error signal, a text, and no start. The result of open is left unchecked because the failure may
// only show once mpv reads the file.
TEST_F(MediaTest, BrokenOrMissingFilesFailWithAnError)
{
    for (const QString &path : {clip("broken.mp4"), clip("no-such-file.mp4")}) {
        MediaControl media;
        QSignalSpy finished(&media, &MediaControl::finished);
        QSignalSpy errors(&media, &MediaControl::errorOccurred);
        QSignalSpy started(&media, &MediaControl::playbackStarted);
        media.open(path);
        ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }, 15000)) << path.toStdString();
        EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Error) << path.toStdString();
        EXPECT_EQ(media.state(), State::Failed);
        EXPECT_EQ(errors.count(), 1);
        EXPECT_FALSE(media.errorText().isEmpty());
        EXPECT_EQ(started.count(), 0);
    }
}

TEST_F(MediaTest, RefusesSourcesOutsideTheAllowedSchemesAfterOpenReturns)
{
    const char *sources[] = {"lavfi://sine", "av://lavfi:sine", "ytdl://abc", "memory://abc",
                             "javascript:alert(1)", "sh://id", "edl://x", "relative.mp4", "pnm://h/a.rm"};
    for (const char *source : sources) {
        MediaControl media;
        QSignalSpy refused(&media, &MediaControl::sourceRefused);
        QSignalSpy finished(&media, &MediaControl::finished);
        QSignalSpy opening(&media, &MediaControl::opening);
        EXPECT_FALSE(media.open(QString::fromLatin1(source))) << source;
        // The caller gets false first and the signals later, so its handlers do not run in the
        // middle of its own call to open.
        EXPECT_EQ(refused.count(), 0) << "reported from inside open(): " << source;
        ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; })) << source;
        EXPECT_EQ(refused.count(), 1) << source;
        EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Refused) << source;
        EXPECT_EQ(opening.count(), 0) << source;
        EXPECT_EQ(media.state(), State::Failed) << source;
        // The path property exists only while mpv has a file, so an invalid value shows that
        // nothing was loaded.
        EXPECT_FALSE(media.mpvProperty("path").isValid()) << "mpv was given " << source;
    }
}

TEST_F(MediaTest, ANameHoldingASchemeSeparatorPlaysAsTheFileItNames)
{
    const QString dir = TestEnv::root() + QStringLiteral("/lavfi:");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::copy(clip("video.mp4"), dir + QStringLiteral("/clip.mp4")));
    MediaControl media;
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    ASSERT_TRUE(media.open(TestEnv::root() + QStringLiteral("/lavfi://clip.mp4")));
    EXPECT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
    EXPECT_TRUE(media.hasVideo());
}

TEST_F(MediaTest, PausesSeeksAndStaysAtTheEndWhenAsked)
{
    MediaControl media;
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    QSignalSpy seeked(&media, &MediaControl::seeked);
    MediaControl::OpenOptions options;
    // Starting paused keeps the two-second clip from running away during the checks; stayAtEnd
    // makes it rest on its end instead of unloading.
    options.startPaused = true;
    options.stayAtEnd = true;
    ASSERT_TRUE(media.open(clip("video.mp4"), options));
    ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
    EXPECT_EQ(media.state(), State::Paused);
    EXPECT_EQ(media.pictureSize(), QSize(160, 120));
    ASSERT_TRUE(media.duration().has_value());
    EXPECT_NEAR(*media.duration(), 2.0, 0.1);

    ASSERT_TRUE(media.seek(1.0));
    // A seek only takes effect later, so the position is read after the seeked signal.
    ASSERT_TRUE(TestEnv::waitFor([&] { return seeked.count() > 0; }));
    EXPECT_NEAR(*media.position(), 1.0, 0.05);
    EXPECT_EQ(media.state(), State::Paused);

    media.play();
    ASSERT_TRUE(TestEnv::waitFor([&] { return media.state() == State::AtEnd; }, 15000));
    // AtEnd differs from Stopped: the file stays loaded with a position, though the end reason is
    // already set.
    EXPECT_TRUE(media.isLoaded());
    EXPECT_EQ(media.endReason(), EndReason::Eof);
    EXPECT_GT(*media.position(), 1.5);

    // Play at the end starts again from the beginning. Faster than real time the clip may be
    // at its end again before a poll: the states passed through tell.
    QList<State> states;
    QObject::connect(&media, &MediaControl::stateChanged, [&](State s) { states << s; });
    media.play();
    ASSERT_TRUE(TestEnv::waitFor([&] { return states.contains(State::Playing) && media.state() == State::AtEnd; }, 15000))
        << states.size();
    EXPECT_EQ(states.last(), State::AtEnd);

    // Created only now, so it counts just the end caused by stop.
    QSignalSpy finished(&media, &MediaControl::finished);
    media.stop();
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Stopped);
    EXPECT_FALSE(media.isLoaded());
    // With nothing loaded the position has no value, so callers must test it before dereferencing.
    EXPECT_FALSE(media.position().has_value());
}

TEST_F(MediaTest, AnAudioFileHasNoPicture)
{
    MediaControl media;
    QSignalSpy opened(&media, &MediaControl::mediaOpened);
    ASSERT_TRUE(media.open(clip("sine.mp3")));
    ASSERT_TRUE(TestEnv::waitFor([&] { return opened.count() > 0; }, 15000));
    EXPECT_FALSE(media.hasVideo());
    // A default QSize is invalid (-1 by -1), which is not the same as an empty 0 by 0 picture.
    EXPECT_EQ(media.pictureSize(), QSize());
}

// Replacing a clip must not look like its end. Two starts but a single finished with Eof mean that
// the signal belongs to the second clip alone.
TEST_F(MediaTest, ANewOpenReplacesTheOldOneWithoutItsEnd)
{
    MediaControl media;
    QSignalSpy finished(&media, &MediaControl::finished);
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    ASSERT_TRUE(media.open(clip("video.mp4"), {true, false, {}}));
    ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() == 1; }, 15000));
    ASSERT_TRUE(media.open(clip("clip.wmv")));
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }, 15000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Eof);
    EXPECT_EQ(started.count(), 2);
}

TEST_F(MediaTest, RateVolumeAndMuteReachTheEngine)
{
    MediaControl media;
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    ASSERT_TRUE(media.open(clip("video.mp4"), {true, true, {}}));
    ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
    EXPECT_TRUE(media.setRate(1.5));
    // Zero is refused, and the later wait for 1.5 shows that the earlier rate was kept.
    EXPECT_FALSE(media.setRate(0.0));
    media.setVolume(40);
    media.setMuted(true);
    // The getters follow what the engine reports back, so the values are awaited and not read at
    // once.
    EXPECT_TRUE(TestEnv::waitFor([&] { return media.rate() == 1.5 && media.volume() == 40 && media.muted(); }));
    // Asks mpv directly; it prints a double as text with six decimals.
    EXPECT_EQ(media.mpvProperty("speed").toString(), QStringLiteral("1.500000"));
}

TEST_F(MediaTest, DvdFolderOpensWithChaptersAndSteps)
{
    for (const QString &device : {clip("dvd"), clip("dvd/VIDEO_TS"), clip("dvd.iso")}) {
        MediaControl media;
        QSignalSpy started(&media, &MediaControl::playbackStarted);
        MediaControl::OpenOptions options;
        options.startPaused = true;
        options.dvdDevice = device;
        ASSERT_TRUE(media.open(QStringLiteral("dvd://"), options));
        ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000)) << device.toStdString();
        EXPECT_EQ(media.chapterCount(), 3) << device.toStdString();
        EXPECT_TRUE(media.hasVideo());
        // The chapter may not be known yet when playback starts, and a step is counted from the
        // current one.
        ASSERT_TRUE(TestEnv::waitFor([&] { return media.chapter() == 0; }));
        EXPECT_TRUE(media.nextChapter());
        ASSERT_TRUE(TestEnv::waitFor([&] { return media.chapter() == 1; })) << media.chapter();
        EXPECT_GT(*media.position(), 1.5);
        EXPECT_TRUE(media.nextChapter());
        ASSERT_TRUE(TestEnv::waitFor([&] { return media.chapter() == 2; }));
        // Index 2 is the last of three, so there is nothing to step to and the call says so.
        EXPECT_FALSE(media.nextChapter());
        EXPECT_TRUE(media.previousChapter());
        ASSERT_TRUE(TestEnv::waitFor([&] { return media.chapter() == 1; }));
    }
}

// The old clip must go away even though the new source was never loaded, and it must not add an
// end of its own to the refusal.
TEST_F(MediaTest, ARefusedSourceStopsWhatPlayedBefore)
{
    MediaControl media;
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    ASSERT_TRUE(media.open(clip("video.mp4"), {true, true, {}}));
    ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
    QSignalSpy finished(&media, &MediaControl::finished);
    EXPECT_FALSE(media.open(QStringLiteral("lavfi://sine")));
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }));
    // The condition never holds, so this just runs the event loop for 200 ms and gives a surplus
    // finished time to arrive.
    TestEnv::waitFor([] { return false; }, 200);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Refused);
    EXPECT_FALSE(media.mpvProperty("path").isValid()) << "the old clip still plays";
}

namespace {

// Serves one file over HTTP/1.0 on 127.0.0.1, whatever the request asks for.
class OneFileServer : public QObject {
public:
    // Reads the file once and answers from memory. No port is given to listen, so the system picks
    // a free one and parallel runs do not collide.
    explicit OneFileServer(const QString &path)
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            m_body = file.readAll();
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces; the answer waits for the blank line that
                    // ends the headers.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    m_request.clear();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Closes only after the pending bytes are written, so the body is not cut
                    // short.
                    socket->disconnectFromHost();
                });
                // The server would otherwise keep each closed socket until its own end.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The name affects only the address the player sees, since the server ignores the requested
    // path.
    QString url(const char *name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QLatin1String(name));
    }
    // Counts completed requests, not connections.
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
};

} // namespace

TEST_F(MediaTest, PlaysAnHttpAddressToItsEnd)
{
    // Declared before the player, so it is destroyed after it and can serve it to the last.
    OneFileServer server(clip("sine.mp3"));
    MediaControl media;
    QSignalSpy finished(&media, &MediaControl::finished);
    QSignalSpy started(&media, &MediaControl::playbackStarted);
    ASSERT_TRUE(media.open(server.url("Sine.MP3")));
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }, 20000));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Eof) << media.errorText().toStdString();
    // The player may ask more than once, so only a lower bound is checked.
    EXPECT_GE(server.requests, 1);
}

// The first reset drops options set by an earlier test, which would hide the environment.
TEST(MediaOptions, DefaultsComeFromTheEnvironmentUnlessATestSetsThem)
{
    MediaControl::resetDefaultOptions();
    qputenv("QUORBEL_MEDIA_AO", "null");
    qputenv("QUORBEL_MEDIA_UNTIMED", "1");
    qputenv("QUORBEL_MEDIA_VO", "null");
    MediaControl::Options fromEnv = MediaControl::defaultOptions();
    EXPECT_EQ(fromEnv.audioOutput, QStringLiteral("null"));
    EXPECT_TRUE(fromEnv.untimed);
    EXPECT_EQ(fromEnv.video, MediaControl::Options::Video::Null);
    qunsetenv("QUORBEL_MEDIA_AO");
    qunsetenv("QUORBEL_MEDIA_UNTIMED");
    qunsetenv("QUORBEL_MEDIA_VO");
    // No reset lies between the two reads, so the defaults have to be taken from the environment
    // at each call and not remembered from the first.
    MediaControl::Options plain = MediaControl::defaultOptions();
    EXPECT_TRUE(plain.audioOutput.isEmpty());
    EXPECT_FALSE(plain.untimed);
    EXPECT_EQ(plain.video, MediaControl::Options::Video::Auto);
    MediaControl::Options set;
    set.audioOutput = QStringLiteral("pulse");
    MediaControl::setDefaultOptions(set);
    EXPECT_EQ(MediaControl::defaultOptions().audioOutput, QStringLiteral("pulse"));
    // Keeps the pulse setting from reaching players in later tests.
    MediaControl::resetDefaultOptions();
    // On the offscreen platform the automatic choice draws nothing.
    MediaControl media(plain);
    EXPECT_FALSE(media.rendersVideo());
}

TEST_F(MediaTest, AllowedSourcesReachTheEngineAsTheirTargets)
{
    const QString spaced = TestEnv::root() + QStringLiteral("/a b#1.mp4");
    ASSERT_TRUE(QFile::copy(clip("video.mp4"), spaced));
    const struct {
        QString source;
        QString handed;   // what mpv is asked to load
        bool plays;
    } rows[] = {
        {QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(spaced, "/")), spaced, true},
        {spaced, spaced, true},
        {QStringLiteral("HTTPS://127.0.0.1:9/Path/A.mp3"), QStringLiteral("https://127.0.0.1:9/Path/A.mp3"), false},
        {QStringLiteral("MMS://127.0.0.1:9/x.asf"), QStringLiteral("mms://127.0.0.1:9/x.asf"), false},
        {QStringLiteral("rtsp://127.0.0.1:9/x.rm"), QStringLiteral("rtsp://127.0.0.1:9/x.rm"), false},
        {QStringLiteral("ftp://127.0.0.1:9/x.wma"), QStringLiteral("ftp://127.0.0.1:9/x.wma"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        MediaControl media;
        QSignalSpy refused(&media, &MediaControl::sourceRefused);
        QSignalSpy started(&media, &MediaControl::playbackStarted);
        QSignalSpy finished(&media, &MediaControl::finished);
        // An allowed scheme is enough for true; whether the address can be reached shows only
        // later.
        ASSERT_TRUE(media.open(row.source));
        // Read straight after open, while the entry is still in mpv's playlist.
        EXPECT_EQ(media.mpvProperty("playlist/0/filename").toString(), row.handed);
        if (row.plays) {
            EXPECT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
        } else {
            // These addresses are not expected to play; what counts is that they end for some
            // reason other than a refusal.
            EXPECT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }, 15000));
            EXPECT_NE(finished.at(0).at(0).value<EndReason>(), EndReason::Refused);
        }
        EXPECT_EQ(refused.count(), 0);
    }
}
