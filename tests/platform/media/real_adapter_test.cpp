/*
 * Drives RealPlayerControl mainly through its dispatch ids and checks states, positions and
 * errors. The control reports an event in two ways, as a signal of its own and through eventRaised
 * with an event number and an argument list, and the tests look at both. A source is set first and
 * then played with 257; the outcome arrives later through the event loop. Clip facts such as the
 * width are read after a wait, since they depend on the open clip.
 */
#include "tests/platform/media/media_test_support.h"

#include "platform/media/real_player_control.h"

using Real = RealPlayerControl;

TEST_F(MediaTest, RealPlaysThroughDispatchIdsWithStateAndPositionEvents)
{
    // In real time: faster than that, a loaded machine may see no position between start and end.
    MediaControl::Options realTime;
    // A fresh Options replaces the one from SetUp, so the silent audio output has to be named
    // again. TearDown resets the defaults afterwards.
    realTime.audioOutput = QStringLiteral("null");
    MediaControl::setDefaultOptions(realTime);
    Real real;
    QList<int> states;
    QList<QPair<int, int>> positions;
    QObject::connect(&real, &Real::stateChange, [&](int s) { states << s; });
    QObject::connect(&real, &Real::positionChange, [&](int p, int l) { positions << qMakePair(p, l); });
    QSignalSpy byIndex(&real, &Real::eventRaised);

    EXPECT_TRUE(real.Invoke(104, DispatchKind::PropertyPut, {QStringLiteral("ImageWindow,ControlPanel")}).ok);
    EXPECT_TRUE(real.Invoke(105, DispatchKind::PropertyPut, {false}).ok);
    EXPECT_TRUE(real.Invoke(106, DispatchKind::PropertyPut, {false}).ok);
    // Empty before there is a source; the same property must hold some text once the clip plays.
    EXPECT_EQ(real.Invoke(214, DispatchKind::PropertyGet).value.toString(), QString());
    ASSERT_TRUE(real.Invoke(102, DispatchKind::PropertyPut, {clip("clip.rm")}).ok);
    EXPECT_EQ(real.Invoke(102, DispatchKind::PropertyGet).value.toString(), clip("clip.rm"));
    ASSERT_TRUE(real.Invoke(257).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return states.contains(Real::Playing); }, 15000));
    EXPECT_EQ(real.Invoke(265, DispatchKind::PropertyGet).value.toInt(), 176);
    EXPECT_EQ(real.Invoke(266, DispatchKind::PropertyGet).value.toInt(), 144);
    EXPECT_FALSE(real.Invoke(214, DispatchKind::PropertyGet).value.toString().isEmpty());
    // Looks at the last state, not at whether Stopped occurs somewhere, so a stop that is followed
    // by another state does not end the wait.
    ASSERT_TRUE(TestEnv::waitFor([&] { return !states.isEmpty() && states.last() == Real::Stopped; }, 15000));

    EXPECT_EQ(states.first(), Real::Contacting);
    EXPECT_TRUE(states.contains(Real::Playing));
    ASSERT_FALSE(positions.isEmpty());
    int furthest = 0;
    for (const auto &[position, length] : positions) {
        // Milliseconds: a clip of about two seconds. A position may run past the length by up to
        // 100.
        EXPECT_NEAR(length, 2000, 300);
        EXPECT_GE(position, 0);
        EXPECT_LE(position, length + 100);
        furthest = qMax(furthest, position);
    }
    // Past three quarters of the 2000 ms, which shows that position events kept coming while the
    // clip played and did not end after the first few.
    EXPECT_GT(furthest, 1500);
    bool sawState = false, sawPosition = false;
    for (const QList<QVariant> &event : byIndex) {
        sawState |= event.at(0).toInt() == Real::kOnStateChange;
        // One matching event is enough to set the flag and later ones cannot clear it. The
        // position event must carry both position and length, hence a list of two.
        sawPosition |= event.at(0).toInt() == Real::kOnPositionChange && event.at(1).toList().size() == 2;
    }
    EXPECT_TRUE(sawState);
    EXPECT_TRUE(sawPosition);
    EXPECT_FALSE(real.Invoke(999).ok);
}

TEST_F(MediaTest, RealPausesResumesAndSeeksInMilliseconds)
{
    Real real;
    QList<int> states;
    QObject::connect(&real, &Real::stateChange, [&](int s) { states << s; });
    QSignalSpy positions(&real, &Real::positionChange);
    real.SetSource(clip("video.mp4"));
    real.Invoke(257);
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.GetPlayState() == Real::Playing; }, 15000));
    real.Invoke(258);
    // The state read through 260 uses the same numbers as GetPlayState.
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.Invoke(260, DispatchKind::PropertyGet).value.toInt() == Real::Paused; }));
    ASSERT_TRUE(real.Invoke(269, DispatchKind::Method, {500}).ok);
    // Drops positions reported before the seek, so that the next one to arrive can be held against
    // the 500 ms asked for.
    positions.clear();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !positions.isEmpty(); }));
    EXPECT_NEAR(positions.last().at(0).toInt(), 500, 50);
    EXPECT_TRUE(states.contains(Real::Seeking));
    // A seek made while paused passes through Seeking and must settle in Paused again, without
    // starting playback.
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.GetPlayState() == Real::Paused; }));
    real.Invoke(201);   // resume
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.GetPlayState() == Real::Playing; }));
    real.Invoke(202);
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.GetPlayState() == Real::Stopped; }));

    // Play after stop starts the clip again; a new source replaces the old one.
    real.Invoke(257);
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.GetPlayState() == Real::Playing; }, 15000));
    real.Invoke(102, DispatchKind::PropertyPut, {clip("clip.rm")});
    real.Invoke(257);
    // The width tells that the new clip is really open: 176 belongs to clip.rm, and the source
    // property alone would change before anything is loaded.
    ASSERT_TRUE(TestEnv::waitFor([&] { return real.GetClipWidth() == 176; }, 15000));
    EXPECT_EQ(real.media()->source(), clip("clip.rm"));
}

TEST_F(MediaTest, RealReportsAnErrorForBrokenAndUnplayableSources)
{
    for (const QString &source : {clip("broken.mp4"), QStringLiteral("pnm://example.com/a.rm"),
                                  QStringLiteral("lavfi://sine")}) {
        Real real;
        QSignalSpy errors(&real, &Real::errorMessage);
        QSignalSpy byIndex(&real, &Real::eventRaised);
        real.Invoke(102, DispatchKind::PropertyPut, {source});
        real.Invoke(257);
        // Even a source that is refused outright must not raise its error before the play call has
        // returned.
        EXPECT_EQ(errors.count(), 0) << "raised inside the play call";
        ASSERT_TRUE(TestEnv::waitFor([&] { return errors.count() > 0; }, 15000)) << source.toStdString();
        EXPECT_EQ(real.GetPlayState(), Real::Stopped);
        // The message text is the last of the six arguments, at index 5. For the pnm source it
        // must also name the scheme.
        EXPECT_FALSE(errors.at(0).at(5).toString().isEmpty());
        if (source.startsWith(QLatin1String("pnm"))) {
            EXPECT_TRUE(errors.at(0).at(5).toString().contains(QLatin1String("pnm")));
        }
        bool sawError = false;
        for (const QList<QVariant> &event : byIndex)
            sawError |= event.at(0).toInt() == Real::kOnErrorMessage && event.at(1).toList().size() == 6;
        EXPECT_TRUE(sawError) << source.toStdString();
    }
}

TEST_F(MediaTest, RealFullScreenAndOriginalSize)
{
    Real real;
    QSignalSpy native(real.media(), &MediaControl::nativeSizeRequested);
    EXPECT_FALSE(real.Invoke(292, DispatchKind::PropertyGet).value.toBool());
    real.Invoke(293);
    EXPECT_TRUE(real.Invoke(292, DispatchKind::PropertyGet).value.toBool());
    // One call does two things: it ends full screen and asks the underlying player, once, for the
    // clip's native size.
    real.Invoke(289);
    EXPECT_FALSE(real.GetFullScreen());
    EXPECT_EQ(native.count(), 1);
}
