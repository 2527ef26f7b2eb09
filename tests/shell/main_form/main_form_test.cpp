/*
 * Puts a real MainForm through start, exit, resizing and long status texts, and compares its
 * public state with the expected values. Most tests build a Loaded, which shows the window and
 * calls Form_Load before the first check. Layout tests then set a size and call Form_Resize
 * themselves, so positions can be read at once. Exit tests read exitSteps, where the shutdown
 * notes each stage in order. Settings and recorded message boxes live outside the form, so a test
 * that depends on them writes or clears them before building the window.
 */
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tab_controls.h"
#include "platform/controls/tree_view.h"
#include "platform/controls/image_control.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "platform/settings/settings.h"
#include "shell/main_form.h"
#include "shell/type_lists.h"
#include "tests/shell/main_form/loaded_form.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

using MainFormTest::Loaded;

// The splitter limits are given in twips while Qt reports pixels, so positions are converted
// before they are compared.
int leftTwips(const QWidget *w) { return pixelsToTwips(w->x()); }

// Captions in menu bar order. Hidden top-level actions are left out, so a pop-up menu kept as a
// hidden entry does not count.
QStringList topMenus(MainForm &f)
{
    QStringList out;
    for (QAction *a : f.menuBar()->actions())
        if (a->isVisible())
            out << a->text();
    return out;
}

} // namespace

TEST(MainFormLoad, FirstRunDefaults)
{
    Loaded l;
    MainForm &f = *l.form;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Orvenda[Quorbel]"));
    EXPECT_TRUE(f.menu隐藏不含图像的播放窗口->isChecked());
    // The modes are numbered from 1, so index 0 of the array is not looked at. Mode 1 is the one
    // checked on a first run.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(f.menu播放方式[size_t(i)]->isChecked(), i == 1) << "mode " << i;
    EXPECT_TRUE(f.StopFlag);
    EXPECT_EQ(f.DownloadSlotCount, 6);
    EXPECT_EQ(f.ProbeSlotCount, 6);
    EXPECT_EQ(f.File1Pattern, QStringLiteral("*.XXXXX"));
    EXPECT_FALSE(Module1::AllTypes.isEmpty());
    EXPECT_TRUE(f.Timer1.isActive());
    EXPECT_EQ(f.Timer1.interval(), 3000);
    // The two pop-up menus are not on the menu bar.
    EXPECT_EQ(topMenus(f), (QStringList{QStringLiteral("网络搜索"), QStringLiteral("文件列表"), QStringLiteral("设置"),
                                        QStringLiteral("播放光盘文件"), QStringLiteral("播放控制"), QStringLiteral("帮助")}));
    EXPECT_TRUE(f.loadFailures.isEmpty()) << f.loadFailures.join(QLatin1Char('|')).toStdString();
}

TEST(MainFormLoad, FailingStepsGiveOneMessageAtTheEnd)
{
    // Both values have to be stored before Loaded is built, because its constructor runs the load.
    // 7 lies outside modes 1 to 4 and "maybe" is no truth value, so each adds one entry to
    // loadFailures.
    Settings::SaveSetting(QStringLiteral("MainForm"), QStringLiteral("menu播放方式"), QStringLiteral("7"));
    Settings::SaveSetting(QStringLiteral("MainForm"), QStringLiteral("menu隐藏不含图像的播放窗口"), QStringLiteral("maybe"));
    // Clears boxes left by earlier tests, which would otherwise be counted below.
    MsgBoxTestHook::Clear();
    Loaded l;
    MainForm &f = *l.form;
    ASSERT_EQ(f.loadFailures.size(), 2);
    // A rejected mode does not fall back to mode 1: none of the four ends up checked.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(f.menu播放方式[size_t(i)]->isChecked());
    // The steps after the failures still ran.
    EXPECT_TRUE(f.Timer1.isActive());
    const auto boxes = MsgBoxTestHook::Records();
    // Boxes are counted by their opening text, so two failures must share one start-up message
    // while other boxes may still appear.
    int startupMessages = 0;
    for (const auto &b : boxes)
        if (b.prompt.startsWith(QStringLiteral("打开软件出错！请打开菜单“帮助”->“使用说明”，认真阅读！\r\n")))
            ++startupMessages;
    EXPECT_EQ(startupMessages, 1);
    EXPECT_TRUE(boxes.last().prompt.endsWith(f.loadFailures.last()));
    EXPECT_EQ(boxes.last().buttons, Vb::vbOKOnly);
}

TEST(MainFormExit, ExitCommandRunsTheShutdownInOrder)
{
    Loaded l;
    MainForm &f = *l.form;
    // The command itself just sets ExitFlag and starts TimerExit; the steps run when that timer
    // fires.
    f.menu退出Orvenda->trigger();
    EXPECT_TRUE(f.ExitFlag);
    EXPECT_TRUE(f.TimerExit.isActive());
    EXPECT_TRUE(f.exitSteps.isEmpty()); // the shutdown waits for the timer
    // The wait ends as soon as one step is noted, yet the full list is compared next, so the steps
    // have to run through in one go.
    ASSERT_TRUE(TestEnv::waitFor([&] { return !f.exitSteps.isEmpty(); }, 30000));
    EXPECT_EQ(f.exitSteps, (QStringList{QStringLiteral("link"), QStringLiteral("hide"), QStringLiteral("adds"), QStringLiteral("timers"), QStringLiteral("tray"),
                                        QStringLiteral("downloads"), QStringLiteral("albums"), QStringLiteral("unmute"),
                                        QStringLiteral("mixer"), QStringLiteral("windows"), QStringLiteral("placement"),
                                        QStringLiteral("scratch"), QStringLiteral("compact"), QStringLiteral("end")}));
    EXPECT_FALSE(f.Timer1.isActive());
    EXPECT_FALSE(f.isVisible());
    // Placement was saved.
    EXPECT_NE(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("分辨率")), QString());
}

TEST(MainFormExit, SessionEndSkipsCompaction)
{
    Loaded l;
    // Called directly with true, the session-end case, so there is no timer to wait for and
    // exitSteps is complete on return. Albums and placement must still be saved; compaction is the
    // step left out.
    l.form->shutdown(true);
    EXPECT_FALSE(l.form->exitSteps.contains(QStringLiteral("compact")));
    EXPECT_TRUE(l.form->exitSteps.contains(QStringLiteral("albums")));
    EXPECT_TRUE(l.form->exitSteps.contains(QStringLiteral("placement")));
}

TEST(MainFormExit, CloseBoxWithoutTrayMinimisesAndKeepsRunning)
{
    Loaded l;
    MainForm &f = *l.form;
    // The offscreen desktop has no tray host.
    f.close();
    EXPECT_FALSE(f.ExitFlag);
    EXPECT_TRUE(f.exitSteps.isEmpty());
    EXPECT_TRUE(f.Timer1.isActive());
    // Qt counts a minimised window as visible, so both this and the next check hold at once.
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.isMinimized());
    f.menu显示播放界面->trigger();
    EXPECT_TRUE(f.isVisible());
}

TEST(MainFormLayout, ListsFillTheTabAndTreeMeetsSplitter)
{
    Loaded l;
    MainForm &f = *l.form;
    // Back to the normal state first, so that the size asked for next applies to the window as it
    // stands.
    f.showNormal();
    f.resize(900, 600);
    // Called directly, so the layout is done before the checks without waiting for a resize event.
    f.Form_Resize();
    // The tree ends exactly where the splitter starts: no gap and no overlap, not even of one
    // pixel.
    EXPECT_EQ(f.TreeView1->x() + f.TreeView1->width(), f.Picture_Bar->x());
    EXPECT_EQ(f.SSTab1->x(), f.Picture_Bar->x() + f.Picture_Bar->width());
    EXPECT_EQ(f.PictureCback->x(), f.SSTab1->x());
    EXPECT_EQ(f.PictureCback->width(), f.SSTab1->width());
    EXPECT_EQ(f.ListView1->size(), f.SSTab1->currentWidget()->size());
    // The 20 pixels leave room for the frame of the tab control.
    EXPECT_GT(f.ListView1->width(), f.SSTab1->width() - 20);
    EXPECT_EQ(f.SSTab1->y(), f.PictureCback->height());
    EXPECT_LE(f.StatusBar1->geometry().bottom(), f.Client->height());
    EXPECT_GE(f.StatusBar1->y(), f.Picture_Bar->y() + f.Picture_Bar->height() - 2);
}

TEST(MainFormLayout, SplitterStopsAtItsLimits)
{
    Loaded l;
    MainForm &f = *l.form;
    f.showNormal();
    f.resize(900, 600);
    f.Form_Resize();
    struct Row { int moveTo; int expected; };
    // The right limit is 100 twips short of the middle. In a form 13,500 twips wide half is 6,750,
    // so a drag to 7,650 ends at 6,650.
    const int half = f.formWidthTwips() / 2;
    const Row rows[] = {
        {300, 500},               // left of the limit
        {half + 900, half - 100}, // right of the middle
        {2000, 2000},             // inside
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.moveTo);
        // Each row starts again from 2,000 twips, because the mouse position passed next is an
        // offset from the splitter: 300 becomes -1,700.
        f.Picture_Bar->move(twipsToPixels(2000), f.Picture_Bar->y());
        f.Picture_Bar_MouseMove(1, r.moveTo - 2000);
        f.Picture_Bar_MouseUp();
        // 15 twips are one pixel at 96 dpi, which allows for the rounding to whole pixels.
        EXPECT_NEAR(leftTwips(f.Picture_Bar), r.expected, 15);
        EXPECT_EQ(f.TreeView1->x() + f.TreeView1->width(), f.Picture_Bar->x());
    }
    // Moving without a button only brings the splitter to the front.
    const int before = f.Picture_Bar->x();
    f.Picture_Bar_MouseMove(0, 600);
    EXPECT_EQ(f.Picture_Bar->x(), before);
}

TEST(MainFormLayout, WindowSnapsToMinimumSize)
{
    Loaded l;
    MainForm &f = *l.form;
    f.showNormal();
    // Ten pixels are 150 twips at 96 dpi, below both minimums, so Form_Resize has to enlarge the
    // window in both directions.
    f.resize(10, 10);
    f.Form_Resize();
    EXPECT_GE(f.formWidthTwips(), 600);
    EXPECT_GE(f.formHeightTwips(), 400);
}

// A window 1,100 pixels wide needs a screen wider than the offscreen one.
TEST(StatusBarUnderXvfb, StatusTextsCanBeReadWhole)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display; the ctest entry main_form_status_xvfb runs it under Xvfb";
    Loaded l;
    MainForm &f = *l.form;
    f.showNormal();
    f.resize(1100, 700);
    f.Form_Resize();
    // Under X a resize is a request answered later; measuring before it takes effect would judge
    // the panel at the old width.
    ASSERT_TRUE(TestEnv::waitFor([&] { return f.width() == 1100; }, 30000)) << f.width();
    StatusPanel *panel = f.StatusBar1->Panels().Item(2);
    const struct {
        const char *what;
        QString path;
        bool fits; // in the panel itself; otherwise in its tooltip
    } rows[] = {
        {"a usual path", QStringLiteral("/home/user/音乐/不在这里的一首歌.mp3"), true},
        {"a path longer than any window",
         QStringLiteral("/home/user/") + QStringLiteral("一层很深的文件夹/").repeated(30) + QStringLiteral("歌.mp3"), false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        f.命令行播放(r.path);
        const QString told = QStringLiteral("找不到要播放的文件：") + r.path;
        ASSERT_EQ(panel->text(), told);
        // Compares the room left after the label's indent with the text's width in the panel's own
        // font.
        const auto fits = [&] {
            return panel->contentsRect().width() - panel->indent() >= panel->fontMetrics().horizontalAdvance(told);
        };
        // The X server may still be settling the window's size.
        EXPECT_EQ(TestEnv::waitFor(fits, r.fits ? 30000 : 500), r.fits)
            << panel->width() << " in a bar " << f.StatusBar1->width() << " wide, window " << f.width();
        // Resting the pointer on the panel shows the whole text.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), panel->mapToGlobal(QPoint(5, 5)));
        // Delivered straight to the panel, so no real pointer has to rest there.
        QApplication::sendEvent(panel, &help);
        if (!r.fits) {
            EXPECT_EQ(QToolTip::text(), told);
        }
        // Tooltip text is shared by the whole application and would carry over into the next row.
        QToolTip::hideText();
    }
    // The other panels keep their room, and the progress bar still lies over panel 4.
    EXPECT_GE(f.StatusBar1->Panels().Item(2)->width(), f.StatusBar1->Panels().Item(1)->width());
    // The panel's position is relative to the status bar, so it is mapped to Client before it is
    // compared with the progress bar.
    const QRect fourth(f.StatusBar1->mapTo(f.Client, f.StatusBar1->Panels().Item(4)->pos()),
                       f.StatusBar1->Panels().Item(4)->size());
    EXPECT_TRUE(fourth.adjusted(-2, -2, 2, 2).contains(f.ProgressBar1->geometry()))
        << fourth.x() << " " << f.ProgressBar1->geometry().x();
    EXPECT_GT(fourth.x(), f.StatusBar1->Panels().Item(2)->x());
}

TEST(MainFormPages, FeedbackLinkIsEncoded)
{
    const QString link = MainForm::feedbackMailLink(QStringLiteral("a@example.com"), QStringLiteral("w&x@example.com"),
                                                    QStringLiteral("b@example.com"));
    // The & inside the second address has to become %26; left as it is, it would end the cc field
    // and start a new one.
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:a%40example.com?cc=w%26x%40example.com&bcc=b%40example.com&subject=")));
    const QUrl url(link);
    EXPECT_TRUE(url.isValid());
    // Takes all that follows the "&body=" mark, then decodes it; decoding first could bring up an
    // & that belongs to the text.
    const QString decoded = QUrl::fromPercentEncoding(link.section(QStringLiteral("&body="), 1).toLatin1());
    EXPECT_TRUE(decoded.startsWith(QStringLiteral("软件名称：Orvenda\r\n   版本：")));
    EXPECT_EQ(decoded.count(QStringLiteral("\r\n")), 8);
    EXPECT_TRUE(link.contains(QStringLiteral("subject=%E5%85%B3%E4%BA%8E%22Orvenda%22")));
}
