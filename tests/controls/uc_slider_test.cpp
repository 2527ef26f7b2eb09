/*
 * Drives a ucSlider through its setters and through simulated mouse input, then checks the value,
 * the thumb position, the order of events, painted pixels and stored properties. Most tests start
 * from horizontalSlider, whose 64-pixel track turns values into round pixel positions. An EventLog
 * or a QSignalSpy is attached only once the slider is set up, because the setters used for that
 * can raise Change and arrival events themselves. Each test builds its own slider, so no state
 * passes from one to another.
 */
#include "controls/uc_slider/uc_slider.h"
#include "platform/runtime/property_bag.h"
#include "tests/controls/control_test_util.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QSignalSpy>

#include <memory>

using namespace ControlTest;

namespace {

// Records the slider's events in the order they come.
struct EventLog {
    QStringList names;
    // The lambdas hold this log's address, so the log must stay where it was built for as long as
    // the slider can emit. Signal arguments are dropped; a test that needs them adds a QSignalSpy.
    explicit EventLog(ucSlider *s)
    {
        QObject::connect(s, &ucSlider::click, [this] { names << "Click"; });
        QObject::connect(s, &ucSlider::arrivedFirst, [this] { names << "ArrivedFirst"; });
        QObject::connect(s, &ucSlider::arrivedLast, [this] { names << "ArrivedLast"; });
        QObject::connect(s, &ucSlider::change, [this] { names << "Change"; });
        QObject::connect(s, &ucSlider::mouseDown, [this](int) { names << "MouseDown"; });
        QObject::connect(s, &ucSlider::mouseUp, [this](int) { names << "MouseUp"; });
    }
};

// A horizontal slider 80 pixels long with the 16-pixel default thumb: track length 64.
std::unique_ptr<ucSlider> horizontalSlider(int min = 0, int max = 16)
{
    auto s = std::make_unique<ucSlider>();
    s->show();  // a hidden widget gets its resize only when shown
    s->setOrientation(0);
    s->resize(80, 30);
    s->setMax(max);
    // Setting Min also moves Value to the new Min, so every slider leaves here with Value == min
    // and the thumb at the start of its track.
    s->setMin(min);
    return s;
}

} // namespace

TEST(UcSlider, DefaultsOfANewInstance)
{
    ucSlider s;
    EXPECT_TRUE(s.Enabled());
    EXPECT_TRUE(s.ShowValueTip());
    EXPECT_EQ(s.Orientation(), 1);
    EXPECT_EQ(s.RailStyle(), 0);
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 10);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(s.BackColor(), SysColor::ButtonFace);
    EXPECT_EQ(s.ThumbSize(), QSize(16, 16));
    // The built-in thumb pictures are static and need no instance; both are smaller than the 16 x
    // 16 default thumb.
    EXPECT_EQ(ucSlider::ProgressThumb().size(), QSize(14, 9));
    EXPECT_EQ(ucSlider::PositionThumb().size(), QSize(10, 10));
}

// The helper asks for a height of 30, but without a rail picture the control is as thick as its
// thumb. That leaves no room above the thumb, hence ThumbTop 0.
TEST(UcSlider, HorizontalResizeFitsHeightToThumb)
{
    auto s = horizontalSlider();
    EXPECT_EQ(s->size(), QSize(80, 16));
    EXPECT_FLOAT_EQ(s->ThumbTop(), 0);
}

// Value is the thumb's left edge divided by 4, with ties going to the even neighbour: left 6 gives
// 1.5 and becomes 2, left 10 gives 2.5 and also becomes 2. Rounding halves up would give 3 for the
// latter.
TEST(UcSlider, ValueFromDraggedThumbPositionRoundsHalfToEven)
{
    // Thumb left after the drag -> value; 64 pixels of track hold 16 steps of 4 pixels.
    const struct { float left; int value; } rows[] = {
        {2, 0},    // 0.5 -> 0
        {6, 2},    // 1.5 -> 2
        {10, 2},   // 2.5 -> 2
        {14, 4},   // 3.5 -> 4
        {18, 4},   // 4.5 -> 4
        {32, 8},
        {33, 8},   // 8.25
        {64, 16},
        {-20, 0},  // stops at the start
        {90, 16},  // and at the end
    };
    for (const auto &row : rows) {
        // A new slider for each row puts the thumb back at 0. On a reused one the press at x = 1
        // could land beside the thumb and make it jump instead of grabbing it.
        auto s = horizontalSlider();
        press(s.get(), QPointF(1, 5));  // on the thumb: grab 1 pixel from its left edge
        // The drag keeps the grab offset, so the pointer goes 1 pixel further than the wanted left
        // edge.
        move(s.get(), QPointF(row.left + 1, 5));
        EXPECT_EQ(s->Value(), row.value) << "thumb left " << row.left;
        // The thumb snaps to the position of its value.
        EXPECT_FLOAT_EQ(s->ThumbLeft(), 4.0f * static_cast<float>(row.value)) << "thumb left " << row.left;
        release(s.get(), QPointF(row.left + 1, 5));
        EXPECT_FALSE(s->Dragging());
    }
}

// A horizontal slider grows to the right, a vertical one upwards: top = (16 - value) * 4, so value
// 4 lies at 48 and the maximum at 0.
TEST(UcSlider, ThumbPositionOfValues)
{
    auto h = horizontalSlider();
    h->setValue(8);
    EXPECT_FLOAT_EQ(h->ThumbLeft(), 32);

    ucSlider v;  // vertical by default
    v.show();
    v.resize(30, 80);
    v.setMax(16);
    v.setMin(0);
    EXPECT_EQ(v.size(), QSize(16, 80));
    const struct { int value; float top; } rows[] = {{16, 0}, {4, 48}, {0, 64}, {8, 32}};
    for (const auto &row : rows) {
        v.setValue(row.value);
        EXPECT_FLOAT_EQ(v.ThumbTop(), row.top) << "value " << row.value;
    }
}

// The thumb ends at 32 to 48, centred on the pressed x of 40, and 32 / 4 gives Value 8. Change
// comes before MouseDown, so a mouseDown handler already sees the new Value.
TEST(UcSlider, PressBesideThumbJumpsThenRaisesMouseDown)
{
    auto s = horizontalSlider();
    EventLog log(s.get());
    QSignalSpy downs(s.get(), &ucSlider::mouseDown);
    QSignalSpy changes(s.get(), &ucSlider::change);
    press(s.get(), QPointF(40, 5), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s->Value(), 8);
    EXPECT_FLOAT_EQ(s->ThumbLeft(), 32);
    EXPECT_EQ(log.names, (QStringList{"Change", "MouseDown"}));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs.at(0).at(0).toInt(), 1);  // Shift
    EXPECT_EQ(changes.count(), 1);

    log.names.clear();
    release(s.get(), QPointF(40, 5));
    // A release over the control raises Click first, then MouseUp.
    EXPECT_EQ(log.names, (QStringList{"Click", "MouseUp"}));
}

TEST(UcSlider, PressOnThumbRaisesOnlyMouseDown)
{
    auto s = horizontalSlider();
    EventLog log(s.get());
    // x = 3 lies within the thumb's 0 to 16, so nothing jumps and no Change is raised.
    press(s.get(), QPointF(3, 3));
    EXPECT_EQ(log.names, QStringList{"MouseDown"});
    log.names.clear();
    release(s.get(), QPointF(200, 3));  // outside: no Click
    EXPECT_EQ(log.names, QStringList{"MouseUp"});
}

TEST(UcSlider, DisabledTakesNoPressAndRaisesNothing)
{
    auto s = horizontalSlider();
    s->setEnabled(false);
    EventLog log(s.get());
    // On an enabled slider this press and the move after it would both change Value, so a Value of
    // 0 at the end shows that neither was taken.
    press(s.get(), QPointF(40, 5));
    move(s.get(), QPointF(60, 5));
    release(s.get(), QPointF(60, 5));
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_EQ(s->Value(), 0);
}

// The press is beside the thumb, where the left button would jump to 8. The right button raises no
// MouseDown or MouseUp either.
TEST(UcSlider, RightButtonNeitherDragsNorClicks)
{
    auto s = horizontalSlider();
    EventLog log(s.get());
    press(s.get(), QPointF(40, 5), Qt::RightButton);
    release(s.get(), QPointF(40, 5), Qt::RightButton);
    EXPECT_TRUE(log.names.isEmpty());
}

// Arrival is tied to a change of Value. The first move past the end stops at 16 and raises both
// events; the next two give 16 again and stay silent. Going back past the start is one change,
// from 16 to 0.
TEST(UcSlider, DragPastTheEndArrivesOnce)
{
    auto s = horizontalSlider();
    EventLog log(s.get());
    press(s.get(), QPointF(3, 3));
    move(s.get(), QPointF(200, 3));
    move(s.get(), QPointF(250, 3));
    move(s.get(), QPointF(300, 3));
    EXPECT_EQ(s->Value(), 16);
    EXPECT_EQ(log.names, (QStringList{"MouseDown", "Change", "ArrivedLast"}));
    log.names.clear();
    move(s.get(), QPointF(-50, 3));
    EXPECT_EQ(log.names, (QStringList{"Change", "ArrivedFirst"}));
}

TEST(UcSlider, ValueLetEvents)
{
    auto s = horizontalSlider(0, 100);
    EventLog log(s.get());
    s->setValue(100);
    EXPECT_EQ(log.names, (QStringList{"Change", "ArrivedLast"}));
    log.names.clear();
    s->setValue(100);  // the value last shown: nothing
    EXPECT_TRUE(log.names.isEmpty());
    s->setValue(250);  // outside the range: stored as it is
    EXPECT_EQ(s->Value(), 250);
    // No ArrivedLast here: arrival needs Value to equal an end, and 250 is beyond Max 100 without
    // being equal to it.
    EXPECT_EQ(log.names, QStringList{"Change"});

    auto same = horizontalSlider(5, 5);  // Min = Max: both ends, the last first
    EventLog log2(same.get());
    // The helper left Value at 5, so 0 is a change, but it equals neither end. The return to 5 is
    // a second change and meets both ends at once.
    same->setValue(0);
    same->setValue(5);
    EXPECT_EQ(log2.names, (QStringList{"Change", "Change", "ArrivedLast", "ArrivedFirst"}));
}

TEST(UcSlider, ChangeHandlerThatSetsValueDecidesArrival)
{
    auto s = horizontalSlider(0, 10);
    EventLog log(s.get());
    // Lets the handler act on the outer Change only; the inner setValue raises Change again and
    // comes back here.
    bool once = true;
    QObject::connect(s.get(), &ucSlider::change, [&] {
        if (once) {
            once = false;
            s->setValue(5);
        }
    });
    s->setValue(10);
    // The inner let announces 5; the outer one then holds 5 and is at no end.
    EXPECT_EQ(s->Value(), 5);
    EXPECT_EQ(log.names, (QStringList{"Change", "Change"}));
}

// Value goes to the new Min even though 37 would still fit into 0 to 100. The first setMin(10) is
// there so that the later move to 0 is a real change.
TEST(UcSlider, MinLetMovesValueToNewMin)
{
    auto s = horizontalSlider(0, 100);
    s->setMin(10);
    s->setValue(37);
    EventLog log(s.get());
    QSignalSpy changes(s.get(), &ucSlider::change);
    QSignalSpy firsts(s.get(), &ucSlider::arrivedFirst);
    s->setMin(0);
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(firsts.count(), 1);
    EXPECT_EQ(log.names, (QStringList{"Change", "ArrivedFirst"}));
    // The 0 set through Min counts as the value last shown, so 37 is announced again.
    s->setValue(37);
    EXPECT_EQ(changes.count(), 2);
}

TEST(UcSlider, ProgressReportSetsMaxMinValueAndSeesTwoChanges)
{
    auto s = horizontalSlider(0, 10);
    s->setValue(3);
    QSignalSpy changes(s.get(), &ucSlider::change);
    s->setMax(200);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FLOAT_EQ(s->ThumbLeft(), 3 * 6.4f);  // a Max let alone leaves the thumb
    // Moves Value from 3 to 0, which is the first of the two changes; the 50 below is the second.
    // The thumb then stands at 50 / 200 * 64 = 16.
    s->setMin(0);
    s->setValue(50);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FLOAT_EQ(s->ThumbLeft(), 16);
}

TEST(UcSlider, MinLetPlacesWithTheOldRange)
{
    auto s = horizontalSlider(0, 16);  // range 16
    s->setValue(8);
    s->setMax(32);                     // range 32
    s->setMin(4);                      // Value 4: placed by (4 - 4) / 32, range becomes 28
    EXPECT_FLOAT_EQ(s->ThumbLeft(), 0);
    // Shows that the range was renewed after the placement: 14 / 28 * 64 is 32, while the old
    // range of 32 would give 28.
    s->setValue(18);                   // (18 - 4) / 28 of 64
    EXPECT_FLOAT_EQ(s->ThumbLeft(), 32);
}

TEST(UcSlider, ZeroRangeKeepsThumbAndDragGivesMin)
{
    auto s = horizontalSlider(0, 16);
    s->setValue(8);
    s->setMax(8);
    s->setMin(8);  // range 0 from here on
    // With a range of 0 there is nothing to divide by, so the thumb stays where it was. Its place
    // is read here and used to aim the press below.
    const float left = s->ThumbLeft();
    s->setValue(3);
    EXPECT_FLOAT_EQ(s->ThumbLeft(), left);
    press(s.get(), QPointF(left + 1, 3));
    move(s.get(), QPointF(left + 20, 3));
    // The drag gives Min, not the 3 set before it.
    EXPECT_EQ(s->Value(), 8);
}

TEST(UcSlider, RailRectOfSmallThumbRaisedInner)
{
    QImage thumb(14, 9, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    ucSlider s;
    s.show();
    s.setSliderIcon(thumb);
    s.setRailStyle(3);
    s.setOrientation(0);
    s.resize(200, 40);
    EXPECT_EQ(s.height(), 9);  // 135 twips
    EXPECT_EQ(s.RailRect(), (ucSlider::Rect{5, 2, 195, 6}));
    // The raised inner edge: light top line, shadow bottom line, back colour between.
    s.setBackColor(rgbColor(1, 2, 3));
    s.setValue(10);  // thumb at the far end
    // Column 100 is clear of the thumb, which covers 186 to 199 at the maximum. The rail's bottom
    // edge of 6 is exclusive, so its last line is row 5; row 0 lies above the rail.
    const QImage img = s.Surface();
    EXPECT_EQ(img.pixel(100, 2), systemColor(20).rgb());
    EXPECT_EQ(img.pixel(100, 5), systemColor(16).rgb());
    EXPECT_EQ(QColor(img.pixel(100, 3)), QColor(1, 2, 3));
    EXPECT_EQ(QColor(img.pixel(100, 0)), QColor(1, 2, 3));
    EXPECT_EQ(QColor(img.pixel(190, 4)), QColor(Qt::red));
}

TEST(UcSlider, NoVisibleRailForStyle4AndUnknownStyles)
{
    for (int style : {4, 7, 99}) {
        ucSlider s;
        s.show();
        s.setOrientation(0);
        s.setRailStyle(style);
        s.resize(100, 16);
        s.setBackColor(rgbColor(9, 9, 9));
        // At the maximum the thumb covers columns 84 to 99, so column 40 would show any rail line
        // that was drawn.
        s.setValue(10);
        const QImage img = s.Surface();
        for (int y = 0; y < img.height(); ++y)
            EXPECT_EQ(QColor(img.pixel(40, y)), QColor(9, 9, 9)) << "style " << style << " row " << y;
    }
}

TEST(UcSlider, RailPictureSizesTheControl)
{
    QImage rail(60, 20, QImage::Format_RGB32);
    rail.fill(Qt::green);
    ucSlider s;
    s.show();
    s.setOrientation(0);
    s.setRailPicture(rail);
    s.setRailStyle(99);
    s.resize(300, 5);
    // Both requested sizes give way to the picture: its height of 20, and its width of 60 plus 2
    // pixels on each side. The pixel read below is the last column of the picture, at x = 61.
    EXPECT_EQ(s.size(), QSize(64, 20));
    EXPECT_FLOAT_EQ(s.ThumbTop(), 2);  // (20 - 16) / 2
    EXPECT_EQ(QColor(s.Surface().pixel(2 + 59, 10)), QColor(Qt::green));
}

TEST(UcSlider, PropertyBagStoresOnlyChangedValues)
{
    MemoryPropertyBag empty;
    ucSlider fresh;
    fresh.WriteProperties(empty);
    EXPECT_TRUE(empty.Values().isEmpty());

    ucSlider s;
    s.setOrientation(0);
    s.setRailStyle(3);
    s.setMax(100);
    s.setMin(-5);
    // Must follow setMin, which would put Value back to -5.
    s.setValue(40);
    s.setBackColor(rgbColor(192, 192, 192));
    s.setShowValueTip(false);
    MemoryPropertyBag bag;
    s.WriteProperties(bag);
    // One entry for each of the seven properties set above.
    EXPECT_EQ(bag.Values().size(), 7);

    ucSlider back;
    back.show();
    QSignalSpy changes(&back, &ucSlider::change);
    back.ReadProperties(bag);
    back.resize(80, 16);
    EXPECT_EQ(changes.count(), 0);  // loading raises nothing
    EXPECT_EQ(back.Orientation(), 0);
    EXPECT_EQ(back.RailStyle(), 3);
    EXPECT_EQ(back.Min(), -5);
    EXPECT_EQ(back.Max(), 100);
    EXPECT_EQ(back.Value(), 40);
    EXPECT_FALSE(back.ShowValueTip());
    EXPECT_EQ(back.BackColor(), rgbColor(192, 192, 192));
    // The loaded Value lies 40 - (-5) = 45 steps into a range of 105.
    EXPECT_FLOAT_EQ(back.ThumbLeft(), 64.0f * 45.0f / 105.0f);
    back.setValue(40);  // already shown
    EXPECT_EQ(changes.count(), 0);
}

// 40000 is above 32767, the largest signed 16-bit number. The setter answers false and keeps the
// former pointer.
TEST(UcSlider, MousePointerOutside16BitsIsRefused)
{
    ucSlider s;
    EXPECT_TRUE(s.setMousePointer(2));
    EXPECT_FALSE(s.setMousePointer(40000));
    EXPECT_EQ(s.MousePointer(), 2);
}

TEST(UcSlider, SitsInALayoutAsThickAsItsThumb)
{
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *s = new ucSlider;
    s->setOrientation(0);
    layout->addWidget(s);
    host.resize(300, 100);
    host.show();
    // Lets pending layout work finish, so that the slider has its final width before it is
    // measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(s->height(), 16);
    // Only a lower bound, because the layout margins taken from the 300 pixels depend on the
    // style.
    EXPECT_GT(s->width(), 200);
    s->setValue(10);
    EXPECT_FLOAT_EQ(s->ThumbLeft(), static_cast<float>(s->width() - 16));
}
