// Windows the program opens by itself while the user types a new name into the play list: the
// player window of the next entry, a failure box, a full-screen picture that came up under the
// box. The name is the user's until he presses Enter; the player window still comes to the
// front. Under a real X server with openbox, keys and clicks sent through the X server; the
// ctest entry library_list_edit_windows_xvfb runs these under Xvfb.
#include "list_by_hand_fixture.h"

#include "core/module1_globals.h"
#include "platform/media/media_control.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/forms.h"
#include "playback/form_wmp.h"
#include "shell/start_line.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <string>

namespace {

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString xOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The window that has the keyboard, as the window manager says.
quint64 activeWindow()
{
    return xOutput(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULongLong();
}

// The managed windows from the bottom to the top, as the window manager stacks them.
QList<quint64> stacking()
{
    const QString line = xOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> ids;
    const QString list = line.section(QLatin1Char('#'), 1);
    for (const QString &id : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// Names in one line, readable in a failure.
std::string joined(const QStringList &names)
{
    return names.join(QLatin1Char('|')).toStdString();
}

// a stands above b.
bool above(quint64 a, quint64 b)
{
    const QList<quint64> ids = stacking();
    return ids.contains(a) && ids.contains(b) && ids.indexOf(a) > ids.indexOf(b);
}

class ListEditUnderWindowManager : public ListByHandTest {
public:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display; the ctest entry library_list_edit_windows_xvfb runs it under Xvfb";
        if (!TestEnv::WindowManager::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "openbox and xdotool are not installed (scripts/setup installs them)";
        wm = std::make_unique<TestEnv::WindowManager>();
        ASSERT_TRUE(wm->started());
        // Real players without a sound device, in real time: the picture must stay a while.
        MediaControl::Options options;
        options.audioOutput = QStringLiteral("null");
        MediaControl::setDefaultOptions(options);
        Module1::FullScreenWanted = false;
        ListByHandTest::SetUp();
        form->menu隐藏不含图像的播放窗口->setChecked(true);
        form->menu播放方式_Click(3); // 顺序播放
        form->Timer1.setInterval(300);
        ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(form->winId())}));
        ASSERT_TRUE(TestEnv::waitFor([&] { return form->isActiveWindow(); }, 30000));
    }

    void TearDown() override
    {
        if (form) {
            form->Timer1.stop();
            form->卸载所有窗口();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ListByHandTest::TearDown();
        }
        MediaControl::resetDefaultOptions();
        Module1::FullScreenWanted = false;
        wm.reset();
    }

    // A copy of a fixture under the test's media folder.
    static QString copyOf(const char *fixture, const QString &relative)
    {
        const QString path = makeFile(relative, 1);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(fixture)), path));
        return path;
    }

    // Half a minute of a moving picture, so its window stays while the test looks.
    static QString longVideo(const QString &relative)
    {
        const QString path = makeFile(relative, 1);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=5:duration=30"),
                      QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << "ffmpeg could not make the clip";
        return path;
    }

    QPoint onScreen(int row) const { return lv()->viewport()->mapToGlobal(rowPoint(row)); }

    bool clickRow(int row, int clicks = 1)
    {
        const QPoint at = onScreen(row);
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    }

    static bool keys(const QString &sequence) { return xdotool({QStringLiteral("key"), sequence}); }
    static bool type(const QString &text) { return xdotool({QStringLiteral("type"), text}); }

    // The user clicks the row, presses F2, selects the whole name and types a new one.
    QPointer<QLineEdit> typeNameInto(int row, const QString &name)
    {
        EXPECT_TRUE(clickRow(row));
        EXPECT_TRUE(TestEnv::waitFor([&] { return lv()->currentIndex().row() == row; }, 30000));
        EXPECT_TRUE(keys(QStringLiteral("F2")));
        const QPointer<QLineEdit> editor = waitEditor();
        if (!editor)
            return editor;
        EXPECT_TRUE(keys(QStringLiteral("ctrl+a")));
        EXPECT_TRUE(type(name));
        EXPECT_TRUE(TestEnv::waitFor([&] { return editor && editor->text() == name; }, 30000))
            << (editor ? editor->text().toStdString() : std::string("editor gone"));
        return editor;
    }

    // The editor is still open with the text typed, and nothing was renamed.
    void expectNameStillTyped(const QPointer<QLineEdit> &editor, const QString &typed, const QString &folder,
                              const QStringList &names, const QStringList &paths)
    {
        EXPECT_EQ(joined(namesIn(folder)), joined(names));
        EXPECT_EQ(joined(storedPaths()), joined(paths));
        ASSERT_TRUE(editor && editor->isVisible()) << "the edit was ended by a window the program opened";
        EXPECT_EQ(editor->text(), typed);
    }

    // The user types on and presses Enter: the file and its record get the name typed.
    void finishName(const QPointer<QLineEdit> &editor, const QString &more)
    {
        ASSERT_TRUE(TestEnv::waitFor([&] { return form->isActiveWindow() && editor && editor->hasFocus(); }, 30000))
            << "the editor did not get the keyboard back";
        ASSERT_TRUE(type(more));
        ASSERT_TRUE(keys(QStringLiteral("Return")));
        waitEditEnded(editor);
    }

    Form_WMP *player() const { return Forms::Find<Form_WMP>(QStringLiteral("Form_WMP")); }

    // A file handed over by a later start cannot be played: its box waits for the user.
    // Meanwhile auto-advance opens a video in full screen. The box stays on top while it is up;
    // once the user answers it, the picture comes to the front, with the keyboard unless a name
    // is being typed in the list.
    void fullScreenUnderABox(bool typing);

    std::unique_ptr<TestEnv::WindowManager> wm;
};

void ListEditUnderWindowManager::fullScreenUnderABox(bool typing)
{
    const QString video = longVideo(QStringLiteral("box/video.mp4"));
    const QString wav = copyOf("sine.wav", QStringLiteral("box/中文歌曲.wav"));
    const QString broken = makeFile(QStringLiteral("box/broken.mp4"));
    const QString folder = QFileInfo(video).path();
    album({video, wav});
    const QStringList names = namesIn(folder);
    QStringList paths = storedPaths();
    paths << broken; // the handed-over file is added
    paths.sort();
    Module1::FullScreenWanted = true;

    QPointer<QLineEdit> editor;
    if (typing) {
        editor = typeNameInto(1, QStringLiteral("zzz"));
        ASSERT_TRUE(editor);
    }
    // The user answers this box on the screen. It runs its own loop: the test looks from a
    // timer inside that loop, and never waits there, since the timer may fire inside any pass of
    // events the program lets through (a wait there would hold up the program's own steps).
    MsgBoxTestHook::Uninstall();
    QPointer<QWidget> box;
    quint64 pictureId = 0;
    bool answered = false;
    enum class Step { Box, Picture, Front, Done } step = Step::Box;
    QDeadlineTimer deadline;
    auto answer = [&] {
        step = Step::Done;
        if (typing)
            expectNameStillTyped(editor, QStringLiteral("zzz"), folder, names, paths);
        answered = keys(QStringLiteral("Return")); // the user answers the box
    };
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, form.get(), [&] {
        switch (step) {
        case Step::Box:
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || activeWindow() != quint64(box->winId()))
                return;
            step = Step::Picture;
            deadline.setRemainingTime(60000);
            return;
        case Step::Picture: {
            // The next entry (the first row, after the handed-over last one) opens in full screen.
            Form_WMP *w = player();
            MpvVideoWidget *picture = w ? w->findChild<MpvVideoWidget *>() : nullptr;
            if (form->PlayingKey == video && picture && picture->isFullScreen() && picture->windowHandle()
                && picture->windowHandle()->isExposed()) {
                pictureId = picture->winId();
                step = Step::Front;
                deadline.setRemainingTime(30000);
            } else if (deadline.hasExpired()) {
                ADD_FAILURE() << "the video did not open in full screen";
                step = Step::Done;
                if (box)
                    box->close();
            }
            return;
        }
        case Step::Front: {
            // The box stays above the picture, with the keyboard.
            const bool boxOnTop = box && above(box->winId(), pictureId) && activeWindow() == quint64(box->winId());
            if (!boxOnTop && !deadline.hasExpired())
                return;
            EXPECT_TRUE(box && above(box->winId(), pictureId)) << "the picture covers the box";
            EXPECT_EQ(activeWindow(), box ? quint64(box->winId()) : 0u);
            answer();
            return;
        }
        case Step::Done:
            return;
        }
    });
    watch.start();
    // The later start: its file is added and played, and fails.
    QTimer::singleShot(0, form.get(), [&] { StartLine::handle(*form, broken); });
    const bool gone = TestEnv::waitFor([&] { return step == Step::Done && (!box || !box->isVisible()); }, 120000);
    watch.stop();
    MsgBoxTestHook::Install();
    ASSERT_TRUE(gone && answered) << "no failure box, or it was not answered";
    ASSERT_NE(pictureId, 0u);

    EXPECT_TRUE(TestEnv::waitFor([&] { return above(pictureId, form->winId()); }, 30000))
        << "the full-screen picture stayed under the main window";
    if (!typing) {
        EXPECT_TRUE(TestEnv::waitFor([&] { return activeWindow() == pictureId; }, 30000))
            << "the picture in front did not get the keyboard";
        return;
    }
    expectNameStillTyped(editor, QStringLiteral("zzz"), folder, names, paths);
    EXPECT_TRUE(TestEnv::waitFor([&] { return activeWindow() == quint64(form->winId()); }, 30000))
        << "the picture took the keyboard from the name";
    finishName(editor, QStringLiteral("9"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/zzz9")));
    EXPECT_FALSE(QFileInfo::exists(wav));
    EXPECT_TRUE(storedPaths().contains(folder + QStringLiteral("/zzz9")));
}

} // namespace

TEST_F(ListEditUnderWindowManager, ANameBeingTypedOutlastsThePlayerWindowOfTheNextEntry)
{
    const QString song = copyOf("sine.mp3", QStringLiteral("edit/song1.mp3"));
    const QString wav = copyOf("sine.wav", QStringLiteral("edit/中文歌曲.wav"));
    const QString video = longVideo(QStringLiteral("edit/video.mp4"));
    const QString folder = QFileInfo(song).path();
    album({song, wav, video});
    const QStringList names = namesIn(folder);
    const QStringList paths = storedPaths();

    ASSERT_TRUE(clickRow(0, 2));
    ASSERT_TRUE(TestEnv::waitFor([&] { return form->PlayingKey == song; }, 30000));
    // However slow the machine, the name is being typed before the entry ends.
    form->Timer1.stop();
    const QPointer<QLineEdit> editor = typeNameInto(1, QStringLiteral("zzz"));
    ASSERT_TRUE(editor);
    form->Timer1.start();

    // Auto-advance plays the sound of the edited row, then opens the video's window.
    ASSERT_TRUE(TestEnv::waitFor([&] {
        Form_WMP *w = player();
        return form->PlayingKey == video && w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    }, 60000)) << "the video's window did not show";
    const quint64 window = player()->winId();
    EXPECT_TRUE(TestEnv::waitFor([&] { return above(window, form->winId()); }, 30000))
        << "the player window is not in front of the main window";
    expectNameStillTyped(editor, QStringLiteral("zzz"), folder, names, paths);
    EXPECT_EQ(activeWindow(), quint64(form->winId())) << "the player window took the keyboard from the name";

    // The user turns to the player window: the name waits for him.
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)}));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !form->isActiveWindow(); }, 30000));
    expectNameStillTyped(editor, QStringLiteral("zzz"), folder, names, paths);
    // A later start without a file brings the main window to the front, the name with it.
    StartLine::handle(*form, QString());
    ASSERT_TRUE(TestEnv::waitFor([&] { return activeWindow() == quint64(form->winId()); }, 30000));
    expectNameStillTyped(editor, QStringLiteral("zzz"), folder, names, paths);

    finishName(editor, QStringLiteral("9"));
    const QString renamed = folder + QStringLiteral("/zzz9");
    EXPECT_EQ(joined(namesIn(folder)), "song1.mp3|video.mp4|zzz9");
    EXPECT_EQ(joined(storedPaths()), joined({song, video, renamed}));
    EXPECT_EQ(lv()->ListItems().Item(2).Text(), QStringLiteral("zzz9"));
}

TEST_F(ListEditUnderWindowManager, AFullScreenPictureOpenedUnderABoxComesToTheFrontOnceItIsGone)
{
    fullScreenUnderABox(false);
}

TEST_F(ListEditUnderWindowManager, AFullScreenPictureOpenedUnderABoxLeavesTheKeyboardToANameBeingTyped)
{
    fullScreenUnderABox(true);
}
