#pragma once

// Player windows under a real X server with a window manager (openbox), playing in real time:
// what full screen and back needs. The ctest entries *_full_screen*_xvfb run these under
// Xvfb; elsewhere the tests skip.

#include "tests/playback/playback_test_support.h"

#include "core/module1_globals.h"
#include "platform/media/mpv_video_widget.h"
#include "playback/form_wmp.h"
#include "tests/support/lit_share.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

class FullScreenUnderWindowManager : public PlaybackTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display; the ctest entries *full_screen*_xvfb run it under Xvfb";
        if (!TestEnv::WindowManager::available())
            GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
        wm = std::make_unique<TestEnv::WindowManager>();
        ASSERT_TRUE(wm->started());
        PlaybackTest::SetUp();
        Module1::FullScreenWanted = false;
    }
    void TearDown() override
    {
        if (form)
            PlaybackTest::TearDown();
        Module1::FullScreenWanted = false;
        wm.reset();
    }
    bool untimed() const override { return false; }

    // A minute of a red quarter at the top left on blue (a cropped picture shows only red),
    // encoded with the ffmpeg arguments given into the file named.
    QString quarterClip(const QString &name, const QStringList &encoding)
    {
        const QString path = dir.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("color=c=red:size=160x120:rate=5:duration=60,pad=320:240:0:0:blue"),
                                 QStringLiteral("-an")}
                         + encoding + QStringList{path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return QString();
        return path;
    }
    QString quarterClip() { return quarterClip(QStringLiteral("quarter.wmv"), {QStringLiteral("-c:v"), QStringLiteral("wmv2")}); }

    // What the screen shows of the window's inside.
    static QImage onScreen(QWidget *w)
    {
        const QRect inside(w->mapToGlobal(QPoint(0, 0)), w->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height())
            .toImage();
    }
    // The window is mapped and exposed, and the screen shows a picture where it stands.
    static bool showsPicture(QWidget *w)
    {
        return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() && litShare(onScreen(w)) > 0.3;
    }

    // Plays the clip from the list in the Windows Media window and waits until the window, at
    // 320x240, shows the picture (shows(window)); null when it does not.
    Form_WMP *playInSmallWindow(const QString &clip, const std::function<bool(QWidget *)> &shows)
    {
        addRow(form->ListView1, clip).setSelected(true);
        form->ListView1_DblClick();
        auto *w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
        auto *video = w ? w->findChild<MpvVideoWidget *>() : nullptr;
        if (!video || !TestEnv::waitFor([&] { return w->isVisible() && video->framesRendered() > 0; }, 30000))
            return nullptr;
        w->resize(320, 240);
        return TestEnv::waitFor([&] { return shows(w); }, 30000) ? w : nullptr;
    }

    std::unique_ptr<TestEnv::WindowManager> wm;
};
