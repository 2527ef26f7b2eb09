/*
 * Plays clips through QuickTimeControl, partly by dispatch number and partly by named setters, and
 * follows what comes back as signals. Setting the URL yields the movie object at once, while the
 * open result, the rate changes and the time events arrive later, so the tests wait for them.
 * Listeners go onto the movie between the URL and the autoplay setting, which puts them in place
 * before playback starts. The failure and full screen tests need no listeners.
 */
#include "tests/platform/media/media_test_support.h"

#include "platform/media/quicktime_control.h"

namespace {

// Keeps the rate events in the order they arrive, picked out of the shared event signal by class
// and id. Rates are stored as text, so the tests compare with "1" for playing and "0" for standing
// still.
struct RateLog {
    QList<QString> rates;
    explicit RateLog(QuickTimeControl &qt)
    {
        QObject::connect(&qt, &QuickTimeControl::qtEvent, [this](quint32 cls, quint32 id, int, const QVariantMap &o) {
            if (cls == fourCC("stat") && id == fourCC("rate"))
                rates << o.value(QStringLiteral("rate")).toString();
        });
    }
};

// Uses the movie without a null check, so call it after a URL has been set.
void addListeners(QuickTimeMovie *movie)
{
    movie->EventListeners()->Add(fourCC("appl"), fourCC("stts"));
    movie->EventListeners()->Add(fourCC("stat"), fourCC("rate"));
    movie->EventListeners()->Add(fourCC("time"), fourCC("ctim"));
    movie->EventListeners()->Add(fourCC("audi"), fourCC("cvol"));
}

} // namespace

TEST_F(MediaTest, QuickTimePlaysWhenAutoPlayIsSetAndStaysAtTheEnd)
{
    QuickTimeControl qt;
    RateLog log(qt);
    QSignalSpy result(&qt, &QuickTimeControl::movieOpenFinished);
    qt.Invoke(21, DispatchKind::PropertyPut, {2});
    qt.Invoke(19, DispatchKind::PropertyPut, {2});
    qt.Invoke(3, DispatchKind::PropertyPut, {clip("clip.mov")});
    // The movie object is there at once, so the listeners added now stay.
    QuickTimeMovie *movie = qt.Movie();
    ASSERT_NE(movie, nullptr);
    addListeners(movie);
    // This comes after the listeners, so that the change to rate "1" is logged and not missed.
    EXPECT_TRUE(qt.Invoke(4099, DispatchKind::PropertyPut, {QStringLiteral("1")}).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return result.count() > 0; }, 15000));
    EXPECT_TRUE(result.at(0).at(0).toBool());
    ASSERT_TRUE(TestEnv::waitFor([&] { return log.rates.contains(QStringLiteral("1")); }, 15000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !log.rates.isEmpty() && log.rates.last() == QStringLiteral("0"); }, 15000));
    // The whole list is compared: one start and one stop. A repeated "1" or a second "0" on the
    // way would fail here.
    EXPECT_EQ(log.rates, (QList<QString>{QStringLiteral("1"), QStringLiteral("0")}));

    // At the end: still open, standing on the last time unit.
    EXPECT_EQ(qt.Movie(), movie);
    EXPECT_TRUE(qt.isMovieOpen());
    // In movie time units, not seconds. At 24 units a frame, 1200 units are 50 frames, and the
    // tolerance of 30 is a little over one frame.
    EXPECT_NEAR(movie->Duration(), 1200, 30);
    EXPECT_EQ(movie->Time(), movie->Duration());
    EXPECT_EQ(movie->Rate(), 0.0);

    // The main window's seek writes Time; a time event follows.
    QSignalSpy events(&qt, &QuickTimeControl::qtEvent);
    movie->setTime(300);
    // Other events share this signal, so the loop looks through what has arrived for the time
    // event's id, which is the second argument.
    ASSERT_TRUE(TestEnv::waitFor([&] {
        for (const auto &e : events)
            if (e.at(1).toUInt() == fourCC("ctim"))
                return true;
        return false;
    }));
    // On the first frame at or after the time asked: frames of this clip are 24 units apart.
    EXPECT_GE(movie->Time(), 300);
    EXPECT_LE(movie->Time(), 324);
    movie->Play();
    ASSERT_TRUE(TestEnv::waitFor([&] { return movie->Rate() == 1.0; }));
    movie->Pause();
    ASSERT_TRUE(TestEnv::waitFor([&] { return log.rates.last() == QStringLiteral("0"); }));
}

TEST_F(MediaTest, QuickTimeWithoutAutoPlayWaitsPausedAndHonoursALateAutoPlay)
{
    QuickTimeControl qt;
    RateLog log(qt);
    QSignalSpy result(&qt, &QuickTimeControl::movieOpenFinished);
    qt.setURL(clip("clip.mov"));
    addListeners(qt.Movie());
    ASSERT_TRUE(TestEnv::waitFor([&] { return result.count() > 0; }, 15000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return qt.media()->state() == MediaControl::State::Paused; }));
    // Opening without autoplay must not raise a rate event, not even a "0"; the late autoplay
    // below then brings the first "1".
    EXPECT_TRUE(log.rates.isEmpty());
    qt.setAutoPlay(QStringLiteral("1"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return log.rates.contains(QStringLiteral("1")); }));
    // An empty URL drops the movie during the call itself, hence no wait before the check.
    qt.setURL(QString());
    EXPECT_EQ(qt.Movie(), nullptr);
}

TEST_F(MediaTest, QuickTimeOpenFailureIsReportedAndLeavesNoMovie)
{
    // One source is a clip file, the other a scheme that MediaSource refuses. Both must end in the
    // same signal: false first, then a non-empty reason.
    for (const QString &url : {clip("broken.mp4"), QStringLiteral("av://lavfi:sine")}) {
        QuickTimeControl qt;
        QSignalSpy result(&qt, &QuickTimeControl::movieOpenFinished);
        qt.setURL(url);
        qt.setAutoPlay(QStringLiteral("1"));
        ASSERT_TRUE(TestEnv::waitFor([&] { return result.count() > 0; }, 15000)) << url.toStdString();
        EXPECT_FALSE(result.at(0).at(0).toBool());
        EXPECT_FALSE(result.at(0).at(1).toString().isEmpty());
        EXPECT_EQ(qt.Movie(), nullptr);
        // The dispatch route must agree with Movie() and hand out a null object.
        EXPECT_EQ(qt.Invoke(4, DispatchKind::PropertyGet).value.value<QObject *>(), nullptr);
    }
}

TEST_F(MediaTest, QuickTimeFullScreenRaisesStatusUpdates)
{
    QuickTimeControl qt;
    QSignalSpy status(&qt, &QuickTimeControl::statusUpdate);
    qt.Invoke(18, DispatchKind::PropertyPut, {true});
    qt.Invoke(18, DispatchKind::PropertyPut, {false});
    // There is no wait here, so both updates have to be raised inside the Invoke calls: 4097 on
    // entering full screen, 4098 on leaving it.
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status.at(0).at(1).toInt(), 4097);
    EXPECT_EQ(status.at(1).at(1).toInt(), 4098);
    EXPECT_EQ(status.at(0).at(0).toInt(), 0);
}
