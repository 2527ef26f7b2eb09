/*
 * Drives an XPButton with synthesized Qt events and checks the outcome in two ways: single pixels
 * of a fresh grab are compared with exact colours, and the button's signals are recorded in the
 * order they arrive. The pixel tables are tied to the 101 x 25 size that button() sets, so x runs
 * from 0 to 100 and y from 0 to 24. Events go straight to the widget and are handled before the
 * call returns, so a test can check the look or the log on the next line. The last tests leave the
 * screen aside and cover access keys, default captions and saving to a property bag.
 */
#include "controls/xp_button/xp_button.h"
#include "platform/runtime/property_bag.h"
#include "tests/controls/control_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QSignalSpy>

#include <memory>

using namespace ControlTest;

namespace {

// One sample point, in image pixels counted from the top left corner, and the exact colour it must
// have.
struct Expect {
    int x, y;
    QColor color;
};

// The host's large buttons: 1515 x 375 twips, 101 x 25 pixels.
std::unique_ptr<XPButton> button(const QString &caption = QString())
{
    auto b = std::make_unique<XPButton>(nullptr, QStringLiteral("XPButton1"));
    // Replaces the caption the constructor derives from the name. With the default empty text no
    // glyph can cover a sample point such as (50, 12).
    b->setCaption(caption);
    b->resize(101, 25);
    b->show();
    return b;
}

// Paints the button anew on each call, so one test can call it again after a change of state and
// see the new look.
void expectPixels(XPButton *b, const std::vector<Expect> &rows, const char *look)
{
    const QImage img = b->grab().toImage();
    // The table's coordinates are valid only at this size; a display scale other than 1 would give
    // a larger image and fail here. A failed assertion leaves this helper, not the calling test.
    ASSERT_EQ(img.size(), QSize(101, 25));
    for (const Expect &e : rows)
        EXPECT_EQ(QColor(img.pixel(e.x, e.y)), e.color) << look << " pixel (" << e.x << ", " << e.y << ")";
}

// These three colours belong to the enabled looks. The disabled look has its own frame and corner
// shades.
const QColor kFrame(0, 60, 116);
const QColor kCornerOuter(122, 149, 168);
const QColor kCornerInner(37, 87, 131);

// The outline that the normal and pressed looks share: the middle of each side, the two pixels
// next to each corner, and the pixel diagonally inside it. The corners themselves, such as (0, 0),
// are left out because the mask cuts them away.
std::vector<Expect> borderPixels()
{
    return {{50, 0, kFrame}, {50, 24, kFrame}, {0, 12, kFrame}, {100, 12, kFrame},
            {0, 1, kCornerOuter}, {1, 0, kCornerOuter}, {99, 0, kCornerOuter}, {100, 1, kCornerOuter},
            {0, 23, kCornerOuter}, {1, 24, kCornerOuter}, {100, 23, kCornerOuter}, {99, 24, kCornerOuter},
            {1, 1, kCornerInner}, {99, 1, kCornerInner}, {1, 23, kCornerInner}, {99, 23, kCornerInner}};
}

// Keeps the signals as one list of names, so a test can compare their order as well as their
// number. The lambdas capture this, so a Log has to stay at one address while the button can still
// signal.
struct Log {
    QStringList names;
    explicit Log(XPButton *b)
    {
        QObject::connect(b, &XPButton::click, [this] { names << "Click"; });
        // The button number becomes part of the name: the left button logs MouseDown1, the right
        // one MouseDown2.
        QObject::connect(b, &XPButton::mouseDown, [this](int button, int, float, float) { names << QStringLiteral("MouseDown%1").arg(button); });
        QObject::connect(b, &XPButton::mouseUp, [this](int button, int, float, float) { names << QStringLiteral("MouseUp%1").arg(button); });
        QObject::connect(b, &XPButton::mouseMove, [this](int, int, float, float) { names << "MouseMove"; });
        QObject::connect(b, &XPButton::mouseOver, [this] { names << "MouseOver"; });
        QObject::connect(b, &XPButton::mouseOut, [this] { names << "MouseOut"; });
    }
};

void enter(QWidget *w)
{
    // The local and window positions are equal because the button is its own top-level window
    // here. The real cursor stays where it is.
    QEnterEvent ev(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(w, &ev);
}

void leave(QWidget *w)
{
    QEvent ev(QEvent::Leave);
    QApplication::sendEvent(w, &ev);
}

} // namespace

TEST(XPButton, NormalLookGradientShadesAndFrame)
{
    auto b = button();
    std::vector<Expect> rows = borderPixels();
    // Rows 1 and 2 take the system window colour, looked up at run time, so the test follows the
    // colour table instead of fixing a literal.
    const QColor background = oleColorToQColor(SysColor::Window);
    rows.push_back({50, 1, background});
    rows.push_back({50, 2, background});
    // From row 3 the face darkens by one step per row in each channel: row 10 is 255 - 7 = 248 and
    // row 20 is 255 - 17 = 238. Rows 21 to 23 leave this gradient and have shades of their own.
    rows.push_back({50, 3, QColor(255, 255, 253)});
    rows.push_back({50, 10, QColor(248, 248, 246)});
    rows.push_back({50, 20, QColor(238, 238, 236)});
    // The same shade as at x = 50, so the gradient runs right up to the frame at x = 100.
    rows.push_back({99, 20, QColor(238, 238, 236)});
    rows.push_back({50, 21, QColor(236, 235, 230)});
    rows.push_back({50, 22, QColor(226, 223, 214)});
    rows.push_back({50, 23, QColor(214, 208, 197)});
    expectPixels(b.get(), rows, "normal");
}

TEST(XPButton, CornersAreCutFromTheWindow)
{
    auto b = button();
    // Only the four extreme pixels are outside the mask. Their direct neighbours, such as (1, 0)
    // and (0, 1), must stay inside, or the corner shading would be clipped.
    const QRegion mask = b->mask();
    for (QPoint p : {QPoint(0, 0), QPoint(100, 0), QPoint(0, 24), QPoint(100, 24)})
        EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(1, 0), QPoint(0, 1), QPoint(50, 12), QPoint(99, 24), QPoint(100, 23)})
        EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();

    // The host shows through the corners.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    // A colour that none of the button's looks uses, so finding it at a corner proves that the
    // host was painted there.
    pal.setColor(QPalette::Window, QColor(1, 200, 3));
    host.setPalette(pal);
    host.resize(120, 40);
    auto *child = new XPButton(&host, QStringLiteral("XPButton2"));
    child->setCaption(QString());
    child->setGeometry(10, 10, 101, 25);
    host.show();
    const QImage img = host.grab().toImage();
    // The child sits at (10, 10), so its corner (0, 0) is host pixel (10, 10) and its corner (100,
    // 24) is (110, 34). Host pixel (11, 10) is the child's (1, 0), which is painted.
    EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(1, 200, 3));
    EXPECT_EQ(QColor(img.pixel(110, 34)), QColor(1, 200, 3));
    EXPECT_EQ(QColor(img.pixel(11, 10)), kCornerOuter);
}

TEST(XPButton, PressedLookBands)
{
    auto b = button();
    press(b.get(), QPointF(50, 12));
    std::vector<Expect> rows = borderPixels();
    rows.push_back({50, 1, QColor(209, 204, 192)});
    rows.push_back({50, 2, QColor(220, 216, 207)});
    // Rows 3 and 4 share one shade; the samples from row 5 to row 21 are one step darker. A test
    // for the pressed look can therefore use row 3 alone, where the normal look has (255, 255,
    // 253).
    rows.push_back({50, 3, QColor(226, 225, 218)});   // first band
    rows.push_back({50, 4, QColor(226, 225, 218)});
    rows.push_back({50, 5, QColor(225, 224, 217)});   // every later band
    rows.push_back({50, 15, QColor(225, 224, 217)});
    rows.push_back({50, 21, QColor(225, 224, 217)});
    rows.push_back({50, 22, QColor(234, 233, 227)});
    rows.push_back({50, 23, QColor(242, 241, 238)});
    expectPixels(b.get(), rows, "pressed");
    release(b.get(), QPointF(50, 12));
    expectPixels(b.get(), {{50, 3, QColor(255, 255, 253)}}, "released");
}

TEST(XPButton, DisabledLookFrameAndCorners)
{
    auto b = button();
    b->setEnabled(false);
    // The face is flat, and the corners reach one pixel deeper than in the enabled looks: (1, 1)
    // has the outer shade here, and the inner shade moves to (1, 2) and (2, 1).
    const QColor face(245, 244, 234), frame(201, 199, 186), outer(216, 213, 199), inner(234, 233, 222);
    expectPixels(b.get(),
                 {{50, 12, face}, {50, 0, frame}, {50, 24, frame}, {0, 12, frame}, {100, 12, frame},
                  {0, 1, outer}, {1, 1, outer}, {1, 0, outer}, {1, 2, inner}, {2, 1, inner},
                  {99, 0, outer}, {99, 1, outer}, {100, 1, outer}, {98, 1, inner}, {99, 2, inner},
                  {0, 23, outer}, {1, 23, outer}, {1, 24, outer}, {1, 22, inner}, {2, 23, inner},
                  {100, 23, outer}, {99, 23, outer}, {99, 24, outer}, {99, 22, inner}, {98, 23, inner}},
                 "disabled");
}

TEST(XPButton, HoverLookGradientsStop)
{
    auto b = button();
    enter(b.get());
    // Stops the test if the enter event did not register, since the colours below would then only
    // report the wrong look.
    ASSERT_TRUE(b->HoverOn());
    // The two side columns have separate gradients of different length. Column 1 starts at row 2
    // and reaches its last shade at 2 + 16 = 18; column 2 starts at row 3 and reaches it at 3 + 9
    // = 12. The rows below repeat the last shade, which is why rows 18 and 22, and rows 12 and 21,
    // are expected to be equal.
    expectPixels(b.get(),
                 {{50, 1, QColor(255, 240, 207)}, {50, 2, QColor(253, 216, 137)},
                  {1, 2, QColor(254, 223, 154)}, {99, 2, QColor(254, 223, 154)},
                  {1, 18, QColor(238, 175, 42)}, {1, 22, QColor(238, 175, 42)},  // stops after 16 rows
                  {2, 3, QColor(252, 210, 121)}, {98, 3, QColor(252, 210, 121)},
                  {2, 12, QColor(243, 174, 49)}, {2, 21, QColor(243, 174, 49)},  // after 9 rows
                  {50, 22, QColor(243, 174, 49)}, {50, 23, QColor(229, 151, 0)},
                  {50, 24, kFrame}, {1, 1, kCornerInner}},
                 "hover");
}

TEST(XPButton, FocusLookAndHoverWinsOverFocus)
{
    auto b = button();
    // Sent directly, because a real focus change depends on the window system activating the
    // window.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(b.get(), &in);
    ASSERT_TRUE(b->FocusOn());
    // The ring is two pixels wide at the sides: columns 1 and 2 match at row 3, and so do 98 and
    // 99. In row 23 the ends differ from the middle, (77, 125, 193) against (97, 125, 229), so one
    // sample would not cover that row.
    expectPixels(b.get(),
                 {{50, 1, QColor(206, 231, 251)}, {50, 2, QColor(188, 212, 246)},
                  {1, 3, QColor(186, 211, 246)}, {2, 3, QColor(186, 211, 246)},
                  {98, 3, QColor(186, 211, 246)}, {99, 3, QColor(186, 211, 246)},
                  {2, 21, QColor(114, 157, 228)}, {50, 22, QColor(110, 154, 227)},
                  {2, 23, QColor(77, 125, 193)}, {50, 23, QColor(97, 125, 229)}, {98, 23, QColor(77, 125, 193)},
                  {50, 24, kFrame}},
                 "focus");
    // The focus is still on, yet row 1 changes from the focus blue to the hover yellow.
    enter(b.get());
    expectPixels(b.get(), {{50, 1, QColor(255, 240, 207)}}, "hover over focus");
    // Both states have to end before row 1 can return to the window colour.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(b.get(), &out);
    leave(b.get());
    expectPixels(b.get(), {{50, 1, oleColorToQColor(SysColor::Window)}}, "plain again");
}

TEST(XPButton, CaptionColours)
{
    auto b = std::make_unique<XPButton>(nullptr, QStringLiteral("XPButton1"));
    // The caption is Chinese, so the font needs those glyphs for the colour counts to mean
    // anything.
    b->setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
    b->setCaption(QStringLiteral("开始搜索"));
    b->setForeColor(rgbColor(255, 0, 0));
    b->setForeHover(rgbColor(0, 0, 255));
    b->resize(101, 25);
    b->show();
    // Counts exact matches only. Smoothed glyph edges blend with the face and do not count, so the
    // tests ask for just over 5 pixels, far fewer than the text covers.
    auto count = [&](const QColor &c) {
        const QImage img = b->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == c;
        return n;
    };
    EXPECT_GT(count(QColor(255, 0, 0)), 5);
    enter(b.get());
    EXPECT_GT(count(QColor(0, 0, 255)), 5);
    // Zero pixels of the old colour shows that the hover colour replaces ForeColor and is not
    // drawn over it.
    EXPECT_EQ(count(QColor(255, 0, 0)), 0);
    // The mouse is still over the button, but the disabled grey wins over both caption colours.
    b->setEnabled(false);
    EXPECT_GT(count(QColor(161, 161, 146)), 5);
    EXPECT_EQ(count(QColor(0, 0, 255)), 0);
}

TEST(XPButton, LeftClickEventOrder)
{
    auto b = button(QStringLiteral("关闭"));
    Log log(b.get());
    press(b.get(), QPointF(20, 10));
    release(b.get(), QPointF(20, 10));
    EXPECT_EQ(log.names, (QStringList{"MouseDown1", "MouseUp1", "Click"}));
    log.names.clear();
    press(b.get(), QPointF(20, 10));
    // x = 300 is beyond the right edge at 100. The button that took the press still reports the
    // MouseUp; only the click depends on the position.
    release(b.get(), QPointF(300, 10));  // released elsewhere: no click
    EXPECT_EQ(log.names, (QStringList{"MouseDown1", "MouseUp1"}));
}

TEST(XPButton, RightClickGivesNoClickAndNoPressedLook)
{
    auto b = button();
    Log log(b.get());
    press(b.get(), QPointF(20, 10), Qt::RightButton);
    // Row 3 keeps the first shade of the normal gradient while the right button is down.
    expectPixels(b.get(), {{50, 3, QColor(255, 255, 253)}}, "right held");
    release(b.get(), QPointF(20, 10), Qt::RightButton);
    EXPECT_EQ(log.names, (QStringList{"MouseDown2", "MouseUp2"}));
}

TEST(XPButton, DoubleClickGivesOneClick)
{
    auto b = button();
    QSignalSpy clicks(b.get(), &XPButton::click);
    QSignalSpy downs(b.get(), &XPButton::mouseDown);
    press(b.get(), QPointF(20, 10));
    release(b.get(), QPointF(20, 10));
    // Qt sends this event in place of the second press, so the button has to treat it as one: it
    // raises MouseDown and shows the pressed look.
    mouse(b.get(), QEvent::MouseButtonDblClick, QPointF(20, 10), Qt::LeftButton, Qt::LeftButton);
    expectPixels(b.get(), {{50, 3, QColor(226, 225, 218)}}, "second press");
    release(b.get(), QPointF(20, 10));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(downs.count(), 2);
    // Argument 2 is the first of the signal's two floats. The second press was sent at x = 20 and
    // still reports 0.
    EXPECT_EQ(downs.at(1).at(2).toFloat(), 0.0f);
}

TEST(XPButton, KeyboardClicks)
{
    // A click comes on release, and only if Space or Enter goes up as the last key that went down.
    // In the third row A follows Space, so the release of Space no longer matches; in the fourth
    // the keys differ; in the last they match, but A is not a clicking key.
    const struct { std::vector<int> downs; int up; int clicks; const char *name; } rows[] = {
        {{Qt::Key_Space}, Qt::Key_Space, 1, "Space"},
        {{Qt::Key_Return}, Qt::Key_Return, 1, "Enter"},
        {{Qt::Key_Space, Qt::Key_A}, Qt::Key_Space, 0, "Space, other key, Space up"},
        {{Qt::Key_Return}, Qt::Key_Space, 0, "Enter down, Space up"},
        {{Qt::Key_A}, Qt::Key_A, 0, "a letter"},
    };
    for (const auto &row : rows) {
        // A new button for each row, so a key remembered from one row cannot affect the next.
        auto b = button();
        QSignalSpy clicks(b.get(), &XPButton::click);
        QSignalSpy keyDowns(b.get(), &XPButton::keyDown);
        for (int k : row.downs)
            key(b.get(), QEvent::KeyPress, k);
        key(b.get(), QEvent::KeyRelease, row.up);
        EXPECT_EQ(clicks.count(), row.clicks) << row.name;
        EXPECT_EQ(keyDowns.count(), static_cast<int>(row.downs.size())) << row.name;
    }
}

TEST(XPButton, SpaceHeldShowsPressedLook)
{
    auto b = button();
    QFocusEvent in(QEvent::FocusIn);  // the focus makes the keyboard's button the left one
    QApplication::sendEvent(b.get(), &in);
    key(b.get(), QEvent::KeyPress, Qt::Key_Space);
    expectPixels(b.get(), {{50, 3, QColor(226, 225, 218)}}, "space held");
    key(b.get(), QEvent::KeyRelease, Qt::Key_Space);
    // Pixel (50, 3) lies inside the focus ring, so it shows the normal gradient again although the
    // focus is still on.
    expectPixels(b.get(), {{50, 3, QColor(255, 255, 253)}}, "space up");
}

TEST(XPButton, ArrowsMoveTheFocus)
{
    QWidget host;
    auto *a = new XPButton(&host, QStringLiteral("XPButton1"));
    auto *b = new XPButton(&host, QStringLiteral("XPButton2"));
    auto *c = new XPButton(&host, QStringLiteral("XPButton3"));
    host.show();
    b->setFocus();
    // focusWidget() gives the child that last took the focus within this window, even if the
    // window is not active. hasFocus() would need an active window.
    ASSERT_EQ(host.focusWidget(), b);
    QSignalSpy keyDowns(b, &XPButton::keyDown);
    key(b, QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(host.focusWidget(), c);
    // Puts the focus back on the middle button, so that Up has a button before it to go to.
    b->setFocus();
    key(b, QEvent::KeyPress, Qt::Key_Up);
    EXPECT_EQ(host.focusWidget(), a);
    EXPECT_EQ(keyDowns.count(), 2);
    // The signal carries 39 for the Right arrow, not the value of Qt::Key_Right. Arrow keys raise
    // keyDown even though they also move the focus.
    EXPECT_EQ(keyDowns.at(0).at(0).toInt(), 39);
}

TEST(XPButton, HoverFromEnterAndLeave)
{
    auto b = button();
    Log log(b.get());
    enter(b.get());
    move(b.get(), QPointF(11, 10), Qt::NoButton);
    move(b.get(), QPointF(12, 10), Qt::NoButton);
    move(b.get(), QPointF(13, 10), Qt::NoButton);
    // The enter sequence: MouseOver and MouseMove, one more MouseMove on the next move, then
    // nothing while the hover lasts.
    EXPECT_EQ(log.names, (QStringList{"MouseOver", "MouseMove", "MouseMove"}));
    leave(b.get());
    EXPECT_EQ(log.names.last(), QStringLiteral("MouseOut"));
    EXPECT_FALSE(b->HoverOn());
}

TEST(XPButton, EnterByMovesAloneRaisesTheSameSequence)
{
    auto b = button();
    Log log(b.get());
    // With no enter event before it, the first move starts the hover itself and raises both
    // signals. The second move adds one MouseMove and the third adds nothing.
    move(b.get(), QPointF(11, 10), Qt::NoButton);
    EXPECT_EQ(log.names, (QStringList{"MouseOver", "MouseMove"}));
    move(b.get(), QPointF(12, 10), Qt::NoButton);
    move(b.get(), QPointF(13, 10), Qt::NoButton);
    EXPECT_EQ(log.names, (QStringList{"MouseOver", "MouseMove", "MouseMove"}));
}

TEST(XPButton, DisablingUnderTheMouseEndsHover)
{
    auto b = button();
    Log log(b.get());
    enter(b.get());
    b->setEnabled(false);
    // MouseOut comes from the disabling itself; no leave event has been sent.
    EXPECT_EQ(log.names, (QStringList{"MouseOver", "MouseOut"}));
    expectPixels(b.get(), {{50, 12, QColor(245, 244, 234)}}, "disabled");
    press(b.get(), QPointF(20, 10));  // a disabled button raises no MouseDown
    EXPECT_EQ(log.names.size(), 2);
}

TEST(XPButton, AccessKeys)
{
    // A single & marks the next character, which is returned in lower case; && stands for a
    // literal & and marks nothing. In "A&&B&C" the pair is skipped and the & before C gives c. A
    // trailing & has nothing to mark, so the result is the null QChar, as for a caption without &.
    const struct { QString caption; QChar key; } rows[] = {
        {QStringLiteral("&浏览"), QChar(0x6D4F)},
        {QStringLiteral("A&&B&C"), QLatin1Char('c')},
        {QStringLiteral("A&&B"), QChar()},
        {QStringLiteral("&Start"), QLatin1Char('s')},
        {QStringLiteral("Go&"), QChar()},
        {QStringLiteral("&"), QChar()},
        {QStringLiteral("浏览"), QChar()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(XPButton::accessKeyOf(row.caption), row.key) << row.caption.toStdString();
}

TEST(XPButton, NewInstanceCaptionFromName)
{
    // The part XPButton becomes Command and the rest of the name is kept, so XPButton12 gives
    // Command12.
    EXPECT_EQ(XPButton(nullptr, QStringLiteral("XPButton12")).Caption(), QStringLiteral("Command12"));
    EXPECT_EQ(XPButton(nullptr, QStringLiteral("XPButton")).Caption(), QStringLiteral("Command"));
    XPButton fresh;
    EXPECT_TRUE(fresh.Enabled());
    EXPECT_EQ(fresh.ForeColor(), SysColor::WindowFrame);
    EXPECT_EQ(fresh.ForeHover(), 0u);
}

TEST(XPButton, PropertyBagRoundTrip)
{
    XPButton b(nullptr, QStringLiteral("XPButton1"));
    MemoryPropertyBag fresh;
    b.WriteProperties(fresh);
    // ForeColor is always written; Caption differs from the display name; ForeHover from the
    // ambient foreground colour.
    EXPECT_EQ(fresh.Values().keys(), (QStringList{"Caption", "ForeColor", "ForeHover"}));

    b.setCaption(QStringLiteral("开始搜索"));
    b.setForeColor(SysColor::ButtonText);
    // The same colour as ForeColor, and also the ambient foreground, so WriteProperties leaves it
    // out and reading has to restore it without an entry.
    b.setForeHover(SysColor::ButtonText);
    b.setEnabled(false);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"), 9);
    b.setFont(f);
    MemoryPropertyBag bag;
    b.WriteProperties(bag);
    EXPECT_FALSE(bag.Contains(QStringLiteral("ForeHover")));

    XPButton back(nullptr, QStringLiteral("XPButton1"));
    back.ReadProperties(bag);
    EXPECT_EQ(back.Caption(), QStringLiteral("开始搜索"));
    EXPECT_FALSE(back.Enabled());
    // Enabled() is the control's property and isEnabled() the state of the Qt widget; loading has
    // to set both.
    EXPECT_FALSE(back.isEnabled());
    EXPECT_EQ(back.ForeColor(), SysColor::ButtonText);
    EXPECT_EQ(back.ForeHover(), SysColor::ButtonText);  // comes back as ForeColor
    EXPECT_EQ(back.Font(), f);
}
