#include "tests/platform/media/media_test_support.h"

#include "platform/media/mpv_video_widget.h"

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
    QObject::connect(&media, &MediaControl::stateChanged, [&](State s) { states << s; });

    ASSERT_TRUE(media.open(clip("video.mp4")));
    EXPECT_EQ(media.state(), State::Opening);
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished.count() > 0; }, 15000));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_GT(positions.count(), 0);
    EXPECT_EQ(finished.at(0).at(0).value<EndReason>(), EndReason::Eof);
    EXPECT_EQ(media.state(), State::Stopped);
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.at(0), State::Opening);
    EXPECT_EQ(states.at(1), State::Playing);
    EXPECT_EQ(states.last(), State::Stopped);
}
