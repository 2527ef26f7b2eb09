// An engine that fails after its window opened, under a real X server and window manager: the
// window goes (no empty window stays on the screen), the entry is told as every failure is, and
// auto-advance moves on.
#include "tests/playback/playback_test_support.h"

#include "playback/form_dvd.h"
#include "playback/form_wmp.h"
#include "tests/playback/cut_movie.h"
#include "tests/playback/failure_checks.h"
#include "tests/playback/no_sound_device.h"
#include "tests/support/real_box.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Notes whether a window of the given name was shown while it lives.
class ShownWatch : public QObject {
public:
    explicit ShownWatch(const QString &name) : m_name(name) { qApp->installEventFilter(this); }
    ~ShownWatch() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == m_name)
            seen = true;
        return false;
    }

private:
    QString m_name;
};

class FailureAfterOpenUnderWindowManager : public PlaybackTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display; the ctest entry playback_failure_xvfb runs it under Xvfb";
        if (!TestEnv::WindowManager::available())
            GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
        wm = std::make_unique<TestEnv::WindowManager>();
        ASSERT_TRUE(wm->started());
        PlaybackTest::SetUp();
    }
    void TearDown() override
    {
        if (form)
            PlaybackTest::TearDown();
        wm.reset();
    }
    bool untimed() const override { return false; }

    // The top-level windows on the screen besides the main window.
    QStringList visibleWindows() const
    {
        QStringList names;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible() && !w->inherits("QMenu"))
                names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        return names;
    }
    std::unique_ptr<TestEnv::WindowManager> wm;
};

} // namespace

TEST_F(FailureAfterOpenUnderWindowManager, ADvdFolderWithAnEmptyIfoLeavesNoEmptyWindow)
{
    // A VIDEO_TS folder as a damaged copy leaves it: the IFO is there, but empty.
    const QString folder = dir.filePath(QStringLiteral("copy/VIDEO_TS"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ifo = folder + QStringLiteral("/VIDEO_TS.IFO");
    QFile empty(ifo);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    addRow(form->ListView1, ifo);
    addRow(form->ListView1, clip("clip.wmv"));
    setMode(3);
    // A play of the list is going on: the DVD command joins it.
    form->StopFlag = false;
    form->PlayIndex = 1;
    form->ListView1->ListItems().Item(1).setSelected(true);

    form->PlayItemWithDvd();
    ASSERT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_DVD")}) << "the engine refused at once";
    EXPECT_TRUE(TestEnv::waitFor([&] { return visibleWindows().contains(QStringLiteral("Form_DVD")); }, 10000));
    ASSERT_TRUE(FailureChecks::waitUntilTold(*form, true)) << "an empty DVD window stayed without a word";
    EXPECT_TRUE(TestEnv::waitFor([&] { return visibleWindows().isEmpty(); }, 10000))
        << visibleWindows().join(QLatin1Char(',')).toStdString();
    FailureChecks::expectToldAsFailure(*form, 1, QStringLiteral("VIDEO_TS.IFO"), true, QStringLiteral("VIDEO_TS.IFO："));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_TRUE(MsgBoxTestHook::Records().first().prompt.endsWith(QStringLiteral("请确认DVD光盘有没有放入光驱！")));

    // Auto-advance goes on with the next entry.
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
    EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
}

TEST_F(FailureAfterOpenUnderWindowManager, AQuickTimeMovieThatFailsAfterItOpenedLeavesNoWindow)
{
    // Windows without a picture are shown here, so an empty one would stand on the screen.
    form->menu隐藏不含图像的播放窗口->setChecked(false);
    std::optional<NoSoundDevice> noSound;
    const MediaControl::Options machine = MediaControl::defaultOptions();
    const QByteArray cutMovie = CutMovie::afterItsHeader(dir.path());
    ASSERT_FALSE(cutMovie.isEmpty()) << "ffmpeg could not make the movie";
    const struct {
        const char *movie;
        QByteArray bytes;
        std::function<void()> machine;
        const char *reason;
    } rows[] = {
        // The movie opens; its sound then finds no output, so it fails.
        {"sound.mov", fileBytes(clip("sine.mp3")), [&] { noSound.emplace(dir); }, "无法打开声音设备"},
        // The movie opens and shows its (black) window; then it has nothing to play.
        {"cut.mov", cutMovie, [] {}, "文件里没有可播放的声音或图像"},
    };
    for (const auto &row : rows) {
        const QString name = QString::fromLatin1(row.movie);
        SCOPED_TRACE(row.movie);
        row.machine();
        const QString movie = dir.filePath(name);
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        file.close();
        form->ListView1->ListItems().Clear();
        addRow(form->ListView1, movie);
        addRow(form->ListView1, clip("clip.wmv"));
        setMode(3);
        for (const bool byHand : {true, false}) {
            SCOPED_TRACE(byHand ? "by hand" : "by auto-advance");
            form->卸载所有播放窗口();
            flushDeletes();
            MsgBoxTestHook::Clear();
            form->StatusBar1->Panels().Item(2)->setText(QString());
            form->ListView1->ListItems().Item(1).setSubItems(1, QString());
            // The window shows itself only once its movie opened.
            ShownWatch shown(QStringLiteral("Form_QT"));
            FailureChecks::startFirstRow(*form, byHand);
            EXPECT_EQ(loadedPlayers().value(0, QStringLiteral("none")), QStringLiteral("Form_QT"));
            ASSERT_TRUE(FailureChecks::waitUntilTold(*form, byHand)) << "the movie's window stayed without a word";
            EXPECT_TRUE(shown.seen) << "the movie failed before it opened: not the case under test";
            EXPECT_TRUE(TestEnv::waitFor([&] { return visibleWindows().isEmpty(); }, 10000))
                << visibleWindows().join(QLatin1Char(',')).toStdString();
            QCoreApplication::processEvents();
            FailureChecks::expectToldAsFailure(*form, 1, name, byHand,
                                               QStringLiteral("QuickTime无法打开播放该文件！ ") + name + QStringLiteral("：")
                                                   + QString::fromUtf8(row.reason));

            flushDeletes();
            form->Timer1_Timer();
            EXPECT_EQ(form->PlayIndex, 2);
            EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_WMP")});
        }
        form->卸载所有播放窗口();
        flushDeletes();
        noSound.reset();
        MediaControl::setDefaultOptions(machine);
    }
}

TEST_F(FailureAfterOpenUnderWindowManager, PlaysThatFailInTheirShownWindowsAreToldInRealBoxes)
{
    // No sound output, and windows without a picture shown: each play opens its window on the
    // screen and fails there. The boxes are real ones this time, answered with their button.
    const NoSoundDevice noSound(dir);
    form->menu隐藏不含图像的播放窗口->setChecked(false);
    form->show();
    MsgBoxTestHook::Uninstall();
    auto reinstall = qScopeGuard([] { MsgBoxTestHook::Install(); });
    const QString realClip = dir.filePath(QStringLiteral("sound.rm"));
    ASSERT_TRUE(QFile::copy(clip("sine.mp3"), realClip));
    addRow(form->ListView1, clip("sine.wma"));
    addRow(form->ListView1, realClip);
    setMode(3);
    const struct {
        int row;
        QString window, name;
    } plays[] = {{1, QStringLiteral("Form_WMP"), QStringLiteral("sine.wma")},
                 {2, QStringLiteral("Form_Real"), QStringLiteral("sound.rm")}};
    for (int round = 0; round < 3; ++round) {
        for (const auto &play : plays) {
            SCOPED_TRACE(play.window.toStdString() + " round " + std::to_string(round));
            QPointer<QWidget> window;
            QString loaded;
            ShownWatch shown(play.window);
            RealBox::Steps steps;
            // A window that would take the box with it goes while the box is open.
            steps.mayAnswer = [&] { return !window; };
            const RealBox::Seen box = RealBox::answer(
                [&] {
                    form->ListView1->ListItems().Item(play.row).setSelected(true);
                    form->ListView1_DblClick();
                    window = PlayerWindows::first();
                    loaded = window ? window->objectName() : QStringLiteral("none");
                },
                steps);
            ASSERT_EQ(loaded, play.window);
            EXPECT_TRUE(shown.seen) << "the play failed before its window was shown: not the case under test";
            ASSERT_TRUE(box.answered) << "the box was not answered: " << box.text.toStdString();
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("无法播放 ") + play.name)) << box.text.toStdString();
            EXPECT_EQ(box.text, FailureChecks::panel2(*form));
            // The failing window went before the box came: the box stood over the main window.
            EXPECT_FALSE(box.shownWith.contains(play.window)) << box.shownWith.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(TestEnv::waitFor([&] { return !window; }, 10000));
            EXPECT_EQ(form->ListView1->ListItems().Item(play.row).SubItems(1), QStringLiteral("无法播放"));
        }
    }
}

TEST_F(FailureAfterOpenUnderWindowManager, ABoxOutlivesThePlayerWindowItStoodOver)
{
    // A movie plays in its window, the user's window; a box opens over it, and while it is up
    // the window unloads (its entry ended, or the next one took over).
    form->show();
    addRow(form->ListView1, clip("clip.wmv"));
    setMode(3);
    MsgBoxTestHook::Uninstall();
    auto reinstall = qScopeGuard([] { MsgBoxTestHook::Install(); });
    // A message box and an input box alike.
    const struct {
        const char *name;
        std::function<QString()> open;
        QString answer;
    } boxes[] = {
        {"message box", [] { return QString::number(MsgBox(QStringLiteral("请选择要播放的文件！"))); },
         QString::number(Vb::vbOK)},
        {"input box", [] { return InputBox(QStringLiteral("请输入网址："), QString(), QStringLiteral("http://127.0.0.1/a.mp3")); },
         QStringLiteral("http://127.0.0.1/a.mp3")},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.name);
        form->ListView1->ListItems().Item(1).setSelected(true);
        form->ListView1_DblClick();
        QPointer<QWidget> window = PlayerWindows::first();
        ASSERT_TRUE(window);
        ASSERT_TRUE(TestEnv::waitFor([&] { return !window || window->isVisible(); }, 30000));
        ASSERT_TRUE(window) << "the movie ended before its window showed";
        if (auto *wmp = qobject_cast<Form_WMP *>(window.data()))
            wmp->WindowsMediaPlayer1.controls.pause();
        window->activateWindow();
        ASSERT_TRUE(TestEnv::waitFor([&] { return QApplication::activeWindow() == window; }, 10000));

        QString answer;
        RealBox::Steps steps;
        steps.whileOpen = [&] { form->卸载所有播放窗口(); };
        steps.mayAnswer = [&] { return !window; };
        const RealBox::Seen box = RealBox::answer([&] { answer = b.open(); }, steps);
        EXPECT_TRUE(box.shownWith.contains(QStringLiteral("Form_WMP"))) << "the box did not stand over the window";
        EXPECT_FALSE(window) << "the window never went";
        ASSERT_TRUE(box.answered) << "the box went with the window";
        EXPECT_EQ(answer, b.answer);
    }
}
