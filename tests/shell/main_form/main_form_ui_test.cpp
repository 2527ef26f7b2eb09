// What a new user meets in the main window: every menu item answers, the play-list columns,
// the whole transport bar at the first size, the title-bar pictures and Chinese standard
// buttons.
#include "core/module1_placement.h"
#include "platform/controls/image_control.h"
#include "platform/controls/list_view.h"
#include "platform/controls/list_view_model.h"
#include "platform/controls/tab_controls.h"
#include "platform/controls/tree_view.h"
#include "platform/media/media_control.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "controls/uc_slider/uc_slider.h"
#include "shell/main_form.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QUrl>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <iterator>
#include <memory>

namespace {

// Walks the menu depth first and gives the items that can be triggered, in menu order. An item
// that opens a submenu is replaced by that submenu's own items.
QList<QAction *> leafItems(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        // Qt keeps separators in the action list too; triggering one would show nothing and fail
        // the test of every item.
        if (a->isSeparator())
            continue;
        if (a->menu())
            out << leafItems(a->menu());
        else
            out << a;
    }
    return out;
}

// One level only, with separators kept as "-", so a comparison checks grouping as well as order.
QStringList captions(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Keeps the message box hook installed for one test, starting with no records. The destructor
// removes it even when a failed assertion leaves the test early.
struct WithHook {
    WithHook()
    {
        MsgBoxTestHook::Install();
        MsgBoxTestHook::Clear();
    }
    ~WithHook() { MsgBoxTestHook::Uninstall(); }
};

} // namespace

TEST(MainFormMenus, AddSubmenuInItsOrder)
{
    MainForm f;
    EXPECT_EQ(captions(f.menu加入), (QStringList{QStringLiteral("加入网址"), QStringLiteral("加入文件"),
                                                 QStringLiteral("从剪贴板添加文件"), QStringLiteral("搜索文件")}));
}

TEST(MainFormMenus, ItemsWhoseWindowsAreMissingSaySo)
{
    WithHook hook;
    MainForm f;
    for (QAction *a : {f.menu加入文件, f.menu搜索文件}) {
        // Cleared for each item, so the count of one below belongs to this item alone.
        MsgBoxTestHook::Clear();
        a->trigger();
        ASSERT_EQ(MsgBoxTestHook::Records().size(), 1) << a->text().toStdString();
        EXPECT_EQ(MsgBoxTestHook::Records().first().prompt, QStringLiteral("此功能在本版本中尚未提供。"));
    }
    // An item that does its own work says nothing more.
    MsgBoxTestHook::Clear();
    // Set to false first, so that the true found afterwards can only come from the item.
    f.StopFlag = false;
    f.menu停止播放所有文件->trigger();
    EXPECT_TRUE(f.StopFlag);
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
}

// Catches the pages and mails the menus open, so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    // Has to be a slot of a Q_OBJECT class, because QDesktopServices calls the handler by its
    // name. The moc file included at the end of this source provides the meta-object.
    void open(const QUrl &) { ++count; }
};

// Compares a snapshot of what can be seen before and after each item is triggered; an item that
// changes nothing fails. Counters for windows, messages and opened addresses go into the snapshot,
// so something that has already closed again still shows as a change.
TEST(MainFormMenus, EveryItemDoesSomethingTheUserSees)
{
    WithHook hook;
    MediaControl::Options options;
    // No sound device is needed or used while items start playback.
    options.audioOutput = QStringLiteral("null");
    MediaControl::setDefaultOptions(options);
    UrlCatcher urls;
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");

    // Held by pointer so that the form can be destroyed before Forms::Reset and before the URL
    // handlers are taken away.
    auto form = std::make_unique<MainForm>();
    MainForm &f = *form;
    f.TreeView1->Nodes().Add(QStringLiteral("k1"), QStringLiteral("专辑一"));
    f.TreeView1->Nodes().Item(1).setSelected(true);
    // A path with no file behind it, selected in both lists, so that items working on the
    // selection have something to act on.
    const QString missing = TestEnv::root() + QStringLiteral("/gone.mp3");
    for (ListView *lv : {f.ListView1, f.ListView2})
        lv->ListItems().Add(missing, QStringLiteral("gone.mp3")).setSelected(true);
    f.PlayIndex = 1;

    // Windows an item opens modally (dialogs, choosers) are what the user sees: each is
    // counted and closed, so the next item runs.
    int modalsSeen = 0;
    // A modal window runs its own event loop inside trigger(), which does not return until the
    // window closes. The timer fires within that loop and closes it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Popups go first: while one is open it takes the input, even from a modal dialog.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            ++modalsSeen;
            popup->close();
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++modalsSeen;
            if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                // Equal to pressing Escape. A dialog that overrides this may stay open, so
                // visibility is checked again before each stronger step.
                dialog->reject();
                // Some windows close only through their own buttons.
                if (dialog->isVisible())
                    for (QPushButton *b : dialog->findChildren<QPushButton *>())
                        if (b->text() == QStringLiteral("取消") && dialog->isVisible())
                            b->click();
                // The last resort: hiding a QDialog also ends its exec() loop, so the test cannot
                // hang on it.
                if (dialog->isVisible())
                    dialog->hide();
            } else {
                modal->close();
            }
        }
    });
    closer.start(30);

    // What the user can see of the window and its lists.
    auto snapshot = [&] {
        // A flat list of strings, so two states compare with a single operator. The order is
        // fixed, and a list that grows or shrinks also makes the snapshots differ.
        QStringList s;
        s << QString::number(modalsSeen) << QString::number(MsgBoxTestHook::Records().size()) << QString::number(urls.count)
          << QString::number(f.StopFlag) << QString::number(f.ExitFlag) << QString::number(f.isVisible())
          << QString::number(f.TreeView1->Nodes().Count()) << QString::number(f.Timer_Test.isActive());
        // Takes in windows an item opens without blocking, which the timer above does not count.
        for (QWidget *w : Forms::All())
            s << w->objectName() + QString::number(w->isVisible());
        for (QAction *a : f.findChildren<QAction *>())
            if (a->isCheckable())
                s << a->text() + QString::number(a->isChecked());
        for (ListView *lv : {f.ListView1, f.ListView2}) {
            s << QString::number(lv->ListItems().Count());
            for (int i = 1; i <= lv->ListItems().Count(); ++i)
                s << lv->ListItems().Item(i).SubItems(1);
        }
        return s;
    };

    QList<QAction *> items;
    for (QAction *top : f.menuBar()->actions())
        if (top->menu())
            items << leafItems(top->menu());
    // Guards against a pass that proves nothing: with an empty menu bar the loop below would check
    // no item at all.
    ASSERT_GT(items.size(), 60);
    for (QAction *a : items) {
        SCOPED_TRACE(a->text().toStdString());
        MsgBoxTestHook::Clear();
        f.StopFlag = false;
        // The cell is blanked before each item, so one that writes the same text as an earlier
        // item still counts as a change.
        for (ListView *lv : {f.ListView1, f.ListView2})
            lv->ListItems().Item(1).setSubItems(1, QString());
        // Taken after the resets above, or those would show up as the item's own doing.
        const QStringList before = snapshot();
        a->trigger();
        // The condition is never true, so this simply waits 20 ms for work the item has put off.
        TestEnv::waitFor([] { return false; }, 20);
        // Stopping every download or probe when none runs has nothing to show.
        if (a->text() != QStringLiteral("停止下载所有文件") && a->text() != QStringLiteral("停止探测所有文件")) {
            EXPECT_NE(snapshot(), before);
        }
        // Leave nothing running for the next item.
        f.TimerExit.stop();
        // The exit item starts TimerExit; left running, it would shut the window down in the
        // middle of a later item.
        f.Timer_Test.stop();
        f.ExitFlag = false;
        f.卸载所有窗口();
        // deleteLater() takes effect when control is back in the event loop. Sending these events
        // now removes the closed windows before the next snapshot lists them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    f.卸载所有窗口();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Forms::Reset();
    // The handler object is local to this test, so it must be unregistered before it goes out of
    // scope.
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    MediaControl::resetDefaultOptions();
}

TEST(MainFormColumns, WidthsAndAlignmentOfBothLists)
{
    MainForm f;
    // Widths in twips for columns 1 to 13; the headers count from 1, hence c - 1. Column 2, the
    // size, takes 2293 and is the one aligned to the right.
    const int twips[] = {7056, 2293, 1058, 1764, 1764, 1764, 1764, 1764, 1764, 1764, 1764, 3528, 5292};
    for (ListView *lv : {f.ListView1, f.ListView2}) {
        ASSERT_EQ(lv->ColumnHeaders().Count(), 13);
        for (int c = 1; c <= 13; ++c) {
            EXPECT_EQ(lv->ColumnHeaders().Item(c).Width(), twipsToPixels(twips[c - 1])) << "column " << c;
            EXPECT_EQ(lv->ColumnHeaders().Item(c).Alignment(), c == 2 ? Qt::AlignRight : Qt::AlignLeft) << "column " << c;
        }
        // The size cells and their caption stand at the right edge of the column.
        lv->ListItems().Add(QStringLiteral("/a.mp3"), QStringLiteral("a.mp3")).setSubItems(1, QStringLiteral("1,234.000"));
        QCoreApplication::processEvents();  // rows reach the view in batches
        QAbstractItemModel *model = lv->model();
        // The model counts columns from 0, so its column 1 is the list's column 2. The bit test
        // allows a vertical alignment flag to be set as well.
        EXPECT_TRUE(Qt::Alignment(model->index(0, 1).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
        EXPECT_FALSE(Qt::Alignment(model->index(0, 2).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
        EXPECT_TRUE(Qt::Alignment(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    }
}

TEST(MainFormTransport, TheFirstWindowShowsTheWholeBar)
{
    MainForm f;
    f.show();
    Module1::LoadFormPosition(&f);  // first start: nothing saved
    // Gives the window time to take its first size before the layout is worked out.
    TestEnv::waitFor([] { return false; }, 50);
    f.Form_Resize();
    const QRect visible = f.Client->rect();
    const QRect panel = f.PictureCback->geometry();
    EXPECT_TRUE(visible.contains(panel)) << "panel " << panel.x() << "+" << panel.width() << " in " << visible.width();
    const std::pair<const char *, QWidget *> controls[] = {
        {"play", f.Image1},   {"stop", f.Image5},           {"previous", f.Image3},   {"next", f.Image4},
        {"mute", f.Image6},   {"add", f.Image11},           {"name", f.LabelFileName}, {"progress", f.ucSliderProgress},
        {"volume", f.vsVolume}, {"left", f.Slider_VL},      {"right", f.Slider_VR},
    };
    // Each rectangle is relative to the panel, so it is compared with one that starts at 0,0 and
    // has the panel's size, not with the panel's own geometry.
    for (const auto &[name, w] : controls) {
        EXPECT_FALSE(w->geometry().isEmpty()) << name;
        EXPECT_TRUE(QRect(QPoint(0, 0), panel.size()).contains(w->geometry())) << name << " ends at " << w->geometry().right()
                                                                            << " of " << panel.width();
    }
    // The progress slider ends inside the panel.
    EXPECT_LT(f.ucSliderProgress->geometry().right(), panel.width());

    // Wider, the right-hand group follows the edge and the slider grows with it.
    f.resize(650, f.height());
    f.Form_Resize();
    const int sliderWidth = f.ucSliderProgress->width();
    f.resize(700, f.height());
    f.Form_Resize();
    // Fifty pixels more window must give fifty more slider; one pixel is allowed for rounding.
    EXPECT_NEAR(f.ucSliderProgress->width(), sliderWidth + 50, 1);
    EXPECT_GT(f.Image10->x() + f.Image10->width(), f.PictureCback->width() - 25);
}

TEST(MainFormTransport, VolumeAndBalanceRowReadsWholeAtEveryWidth)
{
    MainForm f;
    f.show();
    Module1::LoadFormPosition(&f);  // first start: the narrowest first window
    TestEnv::waitFor([] { return false; }, 50);
    // 0 stands for the width the first start gives; the other two are set by hand.
    for (const int width : {0, 700, 1000}) {
        if (width)
            f.resize(width, f.height());
        f.Form_Resize();
        const QRect panel(QPoint(0, 0), f.PictureCback->size());
        EXPECT_EQ(f.vsVolume->orientation(), Qt::Horizontal);
        EXPECT_EQ(f.Label11->text(), QStringLiteral("左声道音量"));
        EXPECT_EQ(f.Label1->text(), QStringLiteral("右声道音量"));
        // Left to right: master volume, its label, left slider and label, right slider and label.
        const QWidget *row[] = {f.vsVolume, f.Label10, f.Slider_VL, f.Label11, f.Slider_VR, f.Label1};
        // The array order is the order on screen, so comparing each widget with the one before it
        // shows both the sequence and that none overlap.
        for (size_t i = 0; i < std::size(row); ++i) {
            const QRect g = row[i]->geometry();
            EXPECT_TRUE(panel.contains(g)) << width << " #" << i << " ends at " << g.right() << " of " << panel.width();
            EXPECT_GT(g.width(), 20) << width << " #" << i;
            if (i > 0) {
                // QRect::right() is the last pixel inside, so neighbours that touch pass: x 10 and
                // width 20 end at 29, and the next may start at 30.
                EXPECT_LT(row[i - 1]->geometry().right(), g.left()) << width << " #" << i;
            }
            if (auto *l = qobject_cast<const QLabel *>(row[i])) {
                // A label narrower than its text would cut it off, which being inside the panel
                // does not reveal.
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << width << " " << l->text().toStdString();
            }
        }
        // Below the progress slider.
        EXPECT_GT(f.vsVolume->y(), f.ucSliderProgress->geometry().bottom()) << width;
    }
}

TEST(MainFormTransport, TheAddButtonHasItsPicture)
{
    MainForm f;
    const QImage add = f.Image11->Picture().toImage();
    ASSERT_FALSE(add.isNull());
    // A dark plus on a round face: the mark at the centre, the face's rim around it, and
    // nothing in the corners.
    const QPoint c(add.width() / 2, add.height() / 2);
    EXPECT_LT(add.pixelColor(c).lightness(), 100);
    // A quarter of the size up and left of the centre lies between the arms of the plus. In a
    // picture of 32 by 32 the centre is 16,16 and this point 8,8. Lightness runs from 0 to 255.
    EXPECT_GT(add.pixelColor(c.x() - add.width() / 4, c.y() - add.height() / 4).lightness(), 120);
    EXPECT_EQ(add.pixelColor(0, 0).alpha(), 0);
}

TEST(MainFormTitleBar, PicturesTipsAndClicks)
{
    WithHook hook;
    MainForm f;
    const std::tuple<ImageControl *, QString> pictures[] = {
        {f.ImgClose, QStringLiteral("退出Orvenda")}, {f.ImgMax, QStringLiteral("最大化窗口")}, {f.ImgMin, QStringLiteral("隐藏窗口")}};
    QList<QImage> seen;
    for (const auto &[image, tip] : pictures) {
        // Ends the test if the picture was not created, as the next lines use the pointer.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->toolTip(), tip);
        const QImage pic = image->Picture().toImage();
        ASSERT_FALSE(pic.isNull());
        // Compared with every picture before it, so two buttons sharing one image are caught.
        for (const QImage &other : seen)
            EXPECT_NE(pic, other) << tip.toStdString();   // each draws its own mark
        seen << pic;
    }
    ASSERT_TRUE(f.lblTitle);
    EXPECT_EQ(f.lblTitle->text(), QStringLiteral("Orvenda"));

    f.show();
    // The signal is emitted directly, so what is tested is the window's answer and not the hit
    // area. The same button first maximises, then restores.
    emit f.ImgMax->clicked();
    EXPECT_TRUE(f.isMaximized());
    emit f.ImgMax->clicked();
    EXPECT_FALSE(f.isMaximized());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.lblTitle, &dbl);
    EXPECT_TRUE(f.isMaximized());
    // Restored here so that the maximised state does not carry over into the checks on hiding and
    // closing.
    f.showNormal();
    emit f.ImgMin->clicked();
    EXPECT_FALSE(f.isVisible());
    f.show();
    emit f.ImgClose->clicked();  // closing only puts the window away; the program runs on
    // Accepts a hidden or a minimised window, since without a tray host the window is minimised
    // and Qt still calls it visible.
    EXPECT_FALSE(f.isVisible() && !f.isMinimized());
    EXPECT_FALSE(f.ExitFlag);
}

TEST(MainFormLanguage, StandardButtonsSpeakChinese)
{
    // Has to exist before the box is built, because the standard buttons take their translated
    // texts when they are created.
    MainForm f;  // the window installs Qt's own Chinese texts
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvenda"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    // The & marks the shortcut letter and is not part of the caption the user reads.
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("取消"));
    // Compared by its beginning, since a translated caption may carry its shortcut letter in
    // brackets at the end.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
}

#include "main_form_ui_test.moc"
