/*
 * Checks a control that draws its messages as one line and can scroll, pan and hit-test it. The
 * layout is read back through hot spots, which give the index, left and right of each message
 * drawn, and through the rendered surface. A stubbed text measurer makes positions exact;
 * twoMessages() builds the usual line, 92 pixels long at rest and 104 per turn when scrolling,
 * since a separator then follows the last message too. The line is moved by tick(), by a drag or
 * by setScrollOffset() followed by PaintMessages(), and only the interval test waits for the real
 * timer.
 */
#include "controls/msg_scroller/msg_scroller.h"
#include "platform/runtime/property_bag.h"
#include "tests/controls/control_test_util.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <memory>

using namespace ControlTest;
using HotSpots = std::vector<MsgScroller::HotSpot>;

namespace {

// Widths by text, so that no font decides the layout; other texts are 10 pixels a character.
MsgScroller::TextMeasurer measurer(QHash<QString, int> widths, int height = 10)
{
    // The table and the height are captured by value, because the control keeps using these
    // functions after measurer() has returned. A text missing from the table, such as "abc",
    // measures 30.
    return {[widths](const QString &t) { return widths.value(t, 10 * static_cast<int>(t.size())); },
            [height] { return height; }};
}

// Messages of 50 and 30 pixels with a 12-pixel separator, no border, 20 pixels high.
std::unique_ptr<MsgScroller> twoMessages(int width = 100)
{
    auto m = std::make_unique<MsgScroller>();
    m->setBorderStyle(0);
    // The separator is measured as drawn, with its blanks: the default "?" becomes " ? ".
    m->setTextMeasurer(measurer({{"A", 50}, {"B", 30}, {" ? ", 12}}));
    m->resize(width, 20);
    m->show();
    m->AddItem(QStringLiteral("A"));
    m->AddItem(QStringLiteral("B"));
    return m;
}

} // namespace

TEST(MsgScroller, DefaultsOfANewInstance)
{
    MsgScroller m;
    EXPECT_FALSE(m.Enabled());
    EXPECT_FALSE(m.Scroll());
    EXPECT_FALSE(m.AutoScroll());
    EXPECT_TRUE(m.AllowPan());
    EXPECT_EQ(m.ScrollSpeed(), 3);
    EXPECT_EQ(m.ScrollInterval(), 120);
    EXPECT_EQ(m.Seperator(), QStringLiteral("?"));
    EXPECT_EQ(m.BorderStyle(), 1);
    EXPECT_EQ(m.BackColor(), SysColor::ButtonFace);
    EXPECT_EQ(m.ForeColor(), SysColor::ButtonText);
    EXPECT_FALSE(m.TimerRunning());
}

TEST(MsgScroller, MeasuredWidthsOfTwoMessages)
{
    auto m = twoMessages();
    EXPECT_EQ(m->SeparatorWidth(), 12);
    // 50 + 12 + 30: at rest no separator follows the last message.
    EXPECT_EQ(m->TotalWidth(), 92);
    EXPECT_EQ(m->Item(1)->Left, 0);
    // A message's Right includes the separator after it, 50 + 12, while Width is the text alone.
    // The last message has no separator, so its Right is 62 + 30.
    EXPECT_EQ(m->Item(1)->Right, 62);
    EXPECT_EQ(m->Item(1)->Width, 50);
    EXPECT_EQ(m->Item(2)->Left, 62);
    EXPECT_EQ(m->Item(2)->Right, 92);
}

TEST(MsgScroller, SeparatorAsDrawn)
{
    // An empty separator becomes one blank, one made of blanks is kept as it is, and other text
    // gets a blank on each side.
    const struct { QString set; QString drawn; } rows[] = {
        {QString(), QStringLiteral(" ")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QStringLiteral("|"), QStringLiteral(" | ")},
        {QStringLiteral("?"), QStringLiteral(" ? ")},
    };
    for (const auto &row : rows) {
        MsgScroller m;
        m.setSeperator(row.set);
        EXPECT_EQ(m.SeparatorText(), row.drawn) << row.set.toStdString();
    }
}

TEST(MsgScroller, StillLineStartsAtZeroWithoutTrailingSeparator)
{
    auto m = twoMessages(200);
    m->setBackColor(rgbColor(0, 0, 255));
    m->setAutoScroll(true);
    EXPECT_FALSE(m->Scrolling());
    EXPECT_FALSE(m->TimerRunning());
    // The gap from 50 to 62 is the separator and belongs to no hot spot.
    EXPECT_EQ(m->HotSpots(), (HotSpots{{1, 0, 50}, {2, 62, 92}}));
    // Column 150 is past the end of the line at 92, so the background shows there.
    EXPECT_EQ(QColor(m->Surface().pixel(150, 10)), QColor(0, 0, 255));
}

TEST(MsgScroller, AutoScrollOnlyWhenTooWide)
{
    // The line needs 92 pixels: 80 is too narrow and starts the scroll, while 120 below has room,
    // stops it and puts the offset back to 0.
    auto m = twoMessages(80);
    m->setAutoScroll(true);
    EXPECT_TRUE(m->Scrolling());
    EXPECT_TRUE(m->TimerRunning());
    m->resize(120, 20);
    EXPECT_FALSE(m->Scrolling());
    EXPECT_FALSE(m->TimerRunning());
    EXPECT_EQ(m->ScrollOffset(), 0);
}

TEST(MsgScroller, ScrollingLineRepeatsWithSeparator)
{
    auto m = twoMessages();
    m->setScroll(true);
    m->setScrollOffset(70);
    m->PaintMessages();
    // At offset 70 message 2 starts at 62 - 70 = -8. After its end at 22 and a separator, message
    // 1 follows at 34, then message 2 again at 96, listed in full though the view ends at 100.
    // Message 1 of the first turn, -70 to -20, is out of view and not listed.
    EXPECT_EQ(m->HotSpots(), (HotSpots{{2, -8, 22}, {1, 34, 84}, {2, 96, 126}}));
}

TEST(MsgScroller, OffsetWrapsIntoOneTurn)
{
    // Scrolling, one turn is 92 + 12 = 104 pixels.
    const struct { int offset; int wrapped; } rows[] = {
        {-5, 99}, {0, 0}, {104, 104}, {105, 1}, {208, 104}, {-104, 0}, {-300, 12}, {1000, 64},
    };
    for (const auto &row : rows) {
        auto m = twoMessages();
        m->setScroll(true);
        m->setScrollOffset(row.offset);
        m->PaintMessages();
        EXPECT_EQ(m->ScrollOffset(), row.wrapped) << "offset " << row.offset;
    }
    // 104 finds no message by its Right: drawing starts a whole turn to the left, and the
    // picture is that of offset 0.
    auto m = twoMessages();
    m->setScroll(true);
    m->setScrollOffset(104);
    m->PaintMessages();
    const HotSpots spots = m->HotSpots();
    EXPECT_EQ(spots.front(), (MsgScroller::HotSpot{1, -104, -54}));
    // The next turn starts at -104 + 104 = 0, where offset 0 would put message 1.
    EXPECT_NE(std::find(spots.begin(), spots.end(), MsgScroller::HotSpot{1, 0, 50}), spots.end());
}

TEST(MsgScroller, TimerTickMovesTheLine)
{
    auto m = twoMessages();
    m->setScroll(true);
    m->setScrollSpeed(0);   // ignored
    m->setScrollSpeed(-4);  // ignored
    EXPECT_EQ(m->ScrollSpeed(), 3);
    m->tick();
    m->tick();
    // Two ticks at the default speed of 3; the refused speeds left it alone. Message 1 has moved
    // left to -6.
    EXPECT_EQ(m->ScrollOffset(), 6);
    EXPECT_EQ(m->HotSpots().front(), (MsgScroller::HotSpot{1, -6, 44}));
}

TEST(MsgScroller, ZeroWidthLineNeitherWrapsNorDrawsForEver)
{
    MsgScroller m;
    m.setBorderStyle(0);
    // Texts and separator all measure 0, so a turn is 0 pixels long. Wrapping by whole turns, or
    // repeating the line until the view is full, would make no progress and never end.
    m.setTextMeasurer({[](const QString &) { return 0; }, [] { return 10; }});
    m.resize(100, 20);
    m.show();
    m.AddItem(QStringLiteral("x"));
    m.AddItem(QStringLiteral("y"));
    m.setScroll(true);
    EXPECT_EQ(m.TotalWidth(), 0);
    m.setScrollOffset(7);
    m.PaintMessages();  // returns
    // With no turn to wrap into, an offset of either sign ends up as 0.
    EXPECT_EQ(m.ScrollOffset(), 0);
    // The messages are drawn once and not repeated.
    EXPECT_EQ(m.HotSpots().size(), 2u);
    m.setScrollOffset(-7);
    m.tick();
    EXPECT_EQ(m.ScrollOffset(), 0);
}

TEST(MsgScroller, AtMost1024HotSpots)
{
    MsgScroller m;
    m.setBorderStyle(0);
    // Message and separator are 1 pixel each, so a view of 3000 pixels has room for 1500 repeats,
    // more than the limit.
    m.setTextMeasurer({[](const QString &) { return 1; }, [] { return 10; }});
    m.resize(3000, 20);
    m.show();
    m.AddItem(QStringLiteral("a"));
    m.setScroll(true);
    m.PaintMessages();
    EXPECT_EQ(m.HotSpots().size(), 1024u);
}

TEST(MsgScroller, HotSpotMoveInsideTheTextBandOnly)
{
    auto m = twoMessages(200);  // still line; band rows 6 to 14 of 20 (text 10 high)
    QSignalSpy moves(m.get(), &MsgScroller::hotSpotMove);
    // Message 1 covers 0 to 50 and message 2 covers 62 to 92. Rows 5 and 15 are just outside the
    // band, and x = 150 is past the end of the line; all of these report -1.
    const struct { QPointF pos; int index; } rows[] = {
        {{10, 10}, 1}, {{70, 10}, 2}, {{55, 10}, -1},  // on the separator
        {{10, 5}, -1}, {{10, 6}, 1}, {{10, 14}, 1}, {{10, 15}, -1}, {{150, 10}, -1},
    };
    for (const auto &row : rows) {
        // No button is held, so this is plain hovering.
        move(m.get(), row.pos, Qt::NoButton);
        ASSERT_FALSE(moves.isEmpty());
        EXPECT_EQ(moves.takeLast().at(0).toInt(), row.index) << row.pos.x() << "," << row.pos.y();
    }
}

TEST(MsgScroller, ClickOnMessageAndOnSeparator)
{
    auto m = twoMessages(200);
    QStringList log;
    QObject::connect(m.get(), &MsgScroller::hotSpotClick, [&](int i) { log << QStringLiteral("HotSpotClick%1").arg(i); });
    QObject::connect(m.get(), &MsgScroller::click, [&] { log << "Click"; });
    QObject::connect(m.get(), &MsgScroller::mouseUp, [&](int, int, float, float) { log << "MouseUp"; });
    // x = 70 lies in message 2. The view is wider than the line, so the press cannot start a pan.
    press(m.get(), QPointF(70, 10));
    release(m.get(), QPointF(70, 10));
    EXPECT_EQ(log, (QStringList{"MouseUp", "HotSpotClick2", "Click"}));
    log.clear();
    press(m.get(), QPointF(55, 10));
    release(m.get(), QPointF(55, 10));
    // On the separator the plain click still comes, without a hot spot click.
    EXPECT_EQ(log, (QStringList{"MouseUp", "Click"}));
}

TEST(MsgScroller, PanFollowsThePointerAndRestoresTheTimer)
{
    auto m = twoMessages();
    m->setScroll(true);
    ASSERT_TRUE(m->TimerRunning());
    m->setScrollOffset(20);
    press(m.get(), QPointF(50, 10));
    EXPECT_TRUE(m->Panning());
    // The timer stops during a pan, so ticks do not move the line under the pointer.
    EXPECT_FALSE(m->TimerRunning());
    move(m.get(), QPointF(60, 10));  // dragged right: the line moves right
    // The offset falls by the distance dragged to the right: 20 - 10 = 10.
    EXPECT_EQ(m->ScrollOffset(), 10);
    release(m.get(), QPointF(60, 10));
    EXPECT_FALSE(m->Panning());
    EXPECT_TRUE(m->TimerRunning());

    m->ToggleScroll();  // paused
    ASSERT_FALSE(m->TimerRunning());
    press(m.get(), QPointF(50, 10));
    release(m.get(), QPointF(50, 10));
    EXPECT_FALSE(m->TimerRunning());  // only a timer that ran runs again
    m->ToggleScroll();
    EXPECT_TRUE(m->TimerRunning());
}

TEST(MsgScroller, StillLineDoesNotPan)
{
    auto m = twoMessages(200);
    // The 92-pixel line fits into 200 and does not scroll, so there is nothing to pan.
    press(m.get(), QPointF(50, 10));
    EXPECT_FALSE(m->Panning());
    move(m.get(), QPointF(80, 10));
    EXPECT_EQ(m->ScrollOffset(), 0);
    release(m.get(), QPointF(80, 10));
}

TEST(MsgScroller, MessageCollection)
{
    MsgScroller m;
    m.AddItem(QStringLiteral("ABC"), QStringLiteral("k1"));
    m.AddItem(QStringLiteral("def"));
    m.AddItem(QStringLiteral("   "));                       // blank: nothing
    // Keys are compared without regard to case, so "K1" collides with "k1".
    m.AddItem(QStringLiteral("again"), QStringLiteral("K1")); // key in use: nothing
    m.AddItem(QStringLiteral("far"), QString(), 5);          // past the end: nothing
    EXPECT_EQ(m.ListCount(), 2);
    // Inserting at 1 moves the others up: the order is now "first", "ABC", "def".
    m.AddItem(QStringLiteral("first"), QStringLiteral("k0"), 1);
    EXPECT_EQ(m.List(1), QStringLiteral("first"));
    EXPECT_EQ(m.FindItem(QStringLiteral("abc")), 2);
    // Indexes start at 1, which leaves 0 free to mean not found.
    EXPECT_EQ(m.FindItem(QStringLiteral("zzz")), 0);
    EXPECT_TRUE(m.FindKey(QStringLiteral("K0")));
    EXPECT_FALSE(m.FindKey(QStringLiteral("missing")));
    EXPECT_EQ(m.List(QStringLiteral("k1")), QStringLiteral("ABC"));

    m.RemoveItem(QVariant(2.0));  // a Double is no index
    EXPECT_EQ(m.ListCount(), 3);
    // An integer is taken as an index, here that of "ABC"; the string further down is taken as a
    // key.
    m.RemoveItem(QVariant(2));
    EXPECT_EQ(m.ListCount(), 2);
    EXPECT_EQ(m.FindItem(QStringLiteral("ABC")), 0);
    m.RemoveItem(QStringLiteral("k0"));
    EXPECT_EQ(m.ListCount(), 1);
    EXPECT_EQ(m.List(1), QStringLiteral("def"));

    m.setItemData(1, 42);
    EXPECT_EQ(m.ItemData(1).toInt(), 42);
    // An index out of range gives an invalid QVariant and no error.
    EXPECT_FALSE(m.ItemData(9).isValid());
    // A message without a colour of its own reports -1, whereas the unusable index 1.5 below gives
    // 0.
    EXPECT_EQ(m.ItemColor(1), -1);
    m.setItemColor(1, static_cast<std::int32_t>(rgbColor(255, 0, 0)));
    EXPECT_EQ(m.ItemColor(1), static_cast<std::int32_t>(rgbColor(255, 0, 0)));
    EXPECT_EQ(m.ItemColor(QVariant(1.5)), 0);
    m.setList(1, QStringLiteral("new"));
    EXPECT_EQ(m.List(1), QStringLiteral("new"));
    m.Clear();
    EXPECT_EQ(m.ListCount(), 0);
}

TEST(MsgScroller, MessageColoursReachTheSurface)
{
    MsgScroller m;
    m.setBorderStyle(0);
    // This test draws with a real font instead of the stub, because it looks at the glyph pixels
    // themselves.
    m.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
    m.setBackColor(rgbColor(255, 255, 255));
    m.resize(300, 24);
    m.show();
    m.AddItem(QStringLiteral("歌曲 01 [03:25]"));
    m.setItemColor(1, static_cast<std::int32_t>(rgbColor(255, 0, 0)));
    m.Refresh();
    const QImage img = m.Surface();
    int red = 0, lastRedX = -1;
    // Counts only pixels of exactly the message's colour, so blended glyph edges are left out, and
    // remembers the rightmost one.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == QColor(255, 0, 0)) {
                ++red;
                lastRedX = std::max(lastRedX, x);
            }
    EXPECT_GT(red, 20);
    // The whole title is drawn: its last glyph ends near the measured width.
    EXPECT_GT(lastRedX, m.TotalWidth() - 12);
}

TEST(MsgScroller, PropertyBagRoundTrip)
{
    MsgScroller fresh;
    MemoryPropertyBag empty;
    fresh.WriteProperties(empty);
    EXPECT_TRUE(empty.Values().isEmpty());

    MsgScroller m;
    m.setBorderStyle(0);
    m.setBackColor(rgbColor(1, 2, 3));
    m.setScrollInterval(50);
    m.setScrollSpeed(5);
    m.setSeperator(QStringLiteral("|"));
    m.setEnabled(true);
    m.setAutoScroll(true);
    m.setAllowPan(false);
    MemoryPropertyBag bag;
    m.WriteProperties(bag);
    // Each of the eight properties was set to something other than its default, and only such
    // values are written.
    EXPECT_EQ(bag.Values().size(), 8);
    MsgScroller back;
    back.ReadProperties(bag);
    EXPECT_EQ(back.BorderStyle(), 0);
    EXPECT_EQ(back.BackColor(), rgbColor(1, 2, 3));
    EXPECT_EQ(back.ScrollInterval(), 50);
    EXPECT_EQ(back.ScrollSpeed(), 5);
    EXPECT_EQ(back.Seperator(), QStringLiteral("|"));
    EXPECT_TRUE(back.Enabled());
    EXPECT_TRUE(back.AutoScroll());
    EXPECT_FALSE(back.AllowPan());
}

TEST(MsgScroller, DesignerShowsItsName)
{
    MsgScroller m;
    m.setBorderStyle(0);
    m.setTextMeasurer(measurer({{"Message Scroller", 160}, {" ? ", 12}}));
    m.resize(400, 20);
    m.show();
    // Outside user mode, with no messages added, the control lays out its own name, which the stub
    // measures as 160 pixels.
    m.setAmbientUserMode(false);
    EXPECT_EQ(m.TotalWidth(), 160);
}

TEST(MsgScroller, IntervalZeroStopsTheLineInsteadOfSpinning)
{
    auto m = twoMessages();
    m->setScrollInterval(0);
    m->setScroll(true);
    EXPECT_TRUE(m->TimerRunning());  // on, as the scroll asks, but an interval of 0 never ticks
    QElapsedTimer clock;
    clock.start();
    // Timer events arrive only while the event loop runs, so a plain sleep would prove nothing.
    while (clock.elapsed() < 40)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(m->ScrollOffset(), 0);

    // A real interval later makes the same timer move the line.
    m->setScrollInterval(5);
    clock.restart();
    // Ends at the first movement; the 200 ms are just the upper limit.
    while (clock.elapsed() < 200 && m->ScrollOffset() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GT(m->ScrollOffset(), 0);
    m->setScrollInterval(0);
    // Several ticks may have passed by now, so the offset is compared with this reading and not
    // with a fixed number.
    const int offset = m->ScrollOffset();
    clock.restart();
    while (clock.elapsed() < 40)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(m->ScrollOffset(), offset);
}
