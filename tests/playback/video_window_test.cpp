#include "tests/playback/playback_test_support.h"

#include "platform/media/mpv_video_widget.h"
#include "playback/form_qt.h"
#include "playback/form_wmp.h"
#include "tests/support/lit_share.h"

#include <QGuiApplication>

namespace {

class VideoWindow : public PlaybackTest {
protected:
    bool untimed() const override { return false; }
};

} // namespace

// Needs a GL display: runs under Xvfb (see CMakeLists.txt), skipped offscreen.
TEST_F(VideoWindow, DoubleClickedVideoIsVisibleInItsWindow)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a GL display; run under Xvfb";
    addRow(form->ListView1, clip("clip.mov")).setSelected(true);
    form->ListView1_DblClick();
    auto *w = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
    ASSERT_TRUE(w);
    w->resize(320, 240);
    auto *video = w->findChild<MpvVideoWidget *>();
    ASSERT_TRUE(video);
    // One drawn frame is enough to judge: a slow (sanitized, loaded) machine draws few.
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->isVisible() && video->framesRendered() > 0; }, 15000));
    const QImage frame = video->grabFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(litShare(frame), 0.3) << "the picture is black";
}
