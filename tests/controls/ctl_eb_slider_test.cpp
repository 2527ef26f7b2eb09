/*
 * Checks a slider that lays out its thumb in twips, at 15 to the pixel, while the widget itself is
 * sized in pixels. A press on the control centres the thumb at the pointer, limits it to the
 * travel and derives the value from its position; setValue() goes the other way and places the
 * thumb from the value. Tests that need exact positions first resize the control to 201 pixels
 * along its axis, which makes one value step 27 twips. The changed() signal is counted as well,
 * because it does not simply follow changes of the value.
 */
#include "controls/ctl_eb_slider/ctl_eb_slider.h"
#include "controls/common/draw_edge.h"
#include "platform/runtime/property_bag.h"
#include "tests/controls/control_test_util.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace ControlTest;

TEST(CtlEBSlider, DefaultsOfANewInstance)
{
    ctlEBSlider s;
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 100);
    EXPECT_EQ(s.Value(), 50);
    EXPECT_EQ(s.SliderWidth(), 315);
    EXPECT_EQ(s.Orientation(), 0);
    EXPECT_EQ(s.BorderStyle(), 0);
    EXPECT_EQ(s.SliderColor(), SysColor::ButtonFace);
    EXPECT_EQ(s.size(), QSize(296, 24));  // 4440 x 360 twips
    MemoryPropertyBag bag;
    s.WriteProperties(bag);
    // Properties that still have their default are not written, so a new instance leaves the bag
    // empty.
    EXPECT_TRUE(bag.Values().isEmpty());
}

TEST(CtlEBSlider, PressPlacesThumbOnWholePixelsAndSetsValue)
{
    ctlEBSlider s;
    s.show();
    s.resize(201, 24);  // 3015 twips: travel 2700, 27 twips a step
    s.setValue(50);
    // 50 steps of 27 twips are 1350 twips, or 90 pixels.
    EXPECT_DOUBLE_EQ(s.ThumbGeometryTwips().left(), 1350);
    EXPECT_EQ(s.Thumb()->x(), 90);
    QSignalSpy changed(&s, &ctlEBSlider::changed);
    // 1000 - 157.5 = 842.5, rounded to 842, cut to 840: value 840 / 27 = 31.1.
    s.pressAtTwips(1000, 100);
    EXPECT_DOUBLE_EQ(s.ThumbGeometryTwips().left(), 840);
    EXPECT_EQ(s.Value(), 31);
    EXPECT_EQ(changed.count(), 1);
    // The thumb's left is the press less half its width (157.5), kept within 0 to 2700 and cut to
    // whole pixels. For 1500 that is 1342.5, then 1335 (89 pixels), and 1335 / 27 = 49.4 gives 49.
    const struct { double x; double left; int value; } rows[] = {
        {50, 0, 0}, {5000, 2700, 100}, {157.5 + 27 * 10, 270, 10}, {1500, 1335, 49},
    };
    for (const auto &row : rows) {
        s.pressAtTwips(row.x, 0);
        EXPECT_DOUBLE_EQ(s.ThumbGeometryTwips().left(), row.left) << "press at " << row.x;
        EXPECT_EQ(s.Value(), row.value) << "press at " << row.x;
    }
}

TEST(CtlEBSlider, MousePressAndThumbDrag)
{
    ctlEBSlider s;
    s.show();
    s.resize(201, 24);
    QSignalSpy changed(&s, &ctlEBSlider::changed);
    press(&s, QPointF(10, 5));  // 150 twips: thumb to 0
    EXPECT_EQ(s.Value(), 0);
    QWidget *thumb = s.Thumb();
    // Positions sent to the thumb are relative to the thumb. It is 21 pixels wide, so x = 10 is
    // its centre and the drag leaves it in place.
    move(thumb, QPointF(10, 5));
    move(thumb, QPointF(10, 5));  // the same place: changed all the same
    EXPECT_EQ(changed.count(), 3);
    move(thumb, QPointF(10, 5), Qt::LeftButton | Qt::RightButton);  // not exactly the left button
    EXPECT_EQ(changed.count(), 3);
}

TEST(CtlEBSlider, ClickOnTheThumbLeavesItWhereItIs)
{
    ctlEBSlider s;
    s.show();
    s.resize(201, 24);
    s.setValue(50);
    QSignalSpy changed(&s, &ctlEBSlider::changed);
    QWidget *thumb = s.Thumb();
    const QPoint before = thumb->pos();
    // A press and release off the thumb's centre: no jump, no value change, no event.
    for (const QPointF at : {QPointF(2, 5), QPointF(18, 20)}) {
        // Press, release, double click, release is the sequence Qt delivers for a real double
        // click, so both clicks are covered.
        press(thumb, at);
        release(thumb, at);
        mouse(thumb, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        release(thumb, at);
    }
    EXPECT_EQ(thumb->pos(), before);
    EXPECT_EQ(s.Value(), 50);
    EXPECT_EQ(changed.count(), 0);
    // A drag on the thumb still moves it.
    press(thumb, QPointF(2, 5));
    // x = 30 lies beyond the 21-pixel thumb, as happens when a held button drags the pointer ahead
    // of it.
    move(thumb, QPointF(30, 5));
    EXPECT_GT(thumb->x(), before.x());
    EXPECT_GT(s.Value(), 50);
}

TEST(CtlEBSlider, ValueClampsAndAlwaysRaisesChanged)
{
    ctlEBSlider s;
    QSignalSpy changed(&s, &ctlEBSlider::changed);
    s.setValue(500);
    EXPECT_EQ(s.Value(), 100);
    // Value is already 100 here, yet this call counts towards the three signals.
    s.setValue(100);
    s.setValue(-3);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(CtlEBSlider, MinAndMaxLets)
{
    ctlEBSlider s;
    QSignalSpy changed(&s, &ctlEBSlider::changed);
    // The default Value of 50 would lie below the new Min.
    s.setMin(60);  // pulls Value up, without changed()
    EXPECT_EQ(s.Value(), 60);
    s.setMax(200);
    s.setMin(300);  // above Max: refused
    EXPECT_EQ(s.Min(), 60);
    s.setMax(60);   // not above Min: refused
    EXPECT_EQ(s.Max(), 200);
    // Value follows again, from 60 to 200, and still no signal is raised.
    s.setMin(200);  // equal to Max: taken
    EXPECT_EQ(s.Min(), 200);
    EXPECT_EQ(s.Value(), 200);
    EXPECT_EQ(changed.count(), 0);
    s.pressAtTwips(1000, 0);  // no steps between equal bounds
    EXPECT_EQ(s.Value(), 200);
}

TEST(CtlEBSlider, VerticalReadsBackInverted)
{
    ctlEBSlider s;
    s.show();
    s.resize(24, 201);
    s.setOrientation(1);
    EXPECT_EQ(s.ThumbGeometryTwips().height(), 315);
    s.setValue(30);
    // In this orientation the setter stores 30 and the getter returns it mirrored in the range:
    // 100 - 30 = 70. StoredValue() gives the unmirrored number.
    EXPECT_EQ(s.Value(), 70);
    EXPECT_EQ(s.StoredValue(), 30);
    s.setValue(0);
    // A stored 0 puts the thumb at the top, which reads back as the maximum.
    EXPECT_DOUBLE_EQ(s.ThumbGeometryTwips().top(), 0);
    EXPECT_EQ(s.Value(), 100);
}

TEST(CtlEBSlider, OrientationTwoTakesNoSliderWidthButLaysOutVertically)
{
    ctlEBSlider s;
    s.show();
    s.resize(24, 201);
    s.setOrientation(2);
    // The width of 200 would fit, but it is ignored in this orientation and the default of 315
    // stays.
    s.setSliderWidth(200);
    EXPECT_EQ(s.SliderWidth(), 315);
    EXPECT_DOUBLE_EQ(s.ThumbGeometryTwips().height(), 315);
    EXPECT_DOUBLE_EQ(s.ThumbGeometryTwips().left(), 0);
}

TEST(CtlEBSlider, SliderWidthMustBeShorterThanTheControl)
{
    ctlEBSlider s;
    s.show();
    s.resize(20, 24);  // 300 twips wide
    // A width equal to the control's 300 twips is refused too; it has to be less.
    s.setSliderWidth(300);
    EXPECT_EQ(s.SliderWidth(), 315);
    s.setSliderWidth(150);
    EXPECT_EQ(s.SliderWidth(), 150);
    EXPECT_EQ(s.Thumb()->width(), 10);
}

TEST(CtlEBSlider, GrooveAndBorderArePainted)
{
    ctlEBSlider s;
    s.setBorderStyle(Bdr::EdgeSunken);
    s.show();
    s.resize(201, 24);
    // At 100 the thumb sits at the right end, from pixel 180, so column 20 shows the bare groove.
    s.setValue(100);
    const QImage img = s.grab().toImage();
    EXPECT_EQ(img.pixel(20, 12), systemColor(20).rgb());  // the groove, in the highlight colour
    EXPECT_EQ(img.pixel(20, 0), systemColor(16).rgb());   // the sunken border's top
    EXPECT_EQ(img.pixel(20, 5), systemColor(15).rgb());
}

TEST(CtlEBSlider, PropertyBagRoundTrip)
{
    ctlEBSlider s;
    s.setMax(400);
    s.setMin(10);
    s.setValue(77);
    s.setSliderWidth(200);
    s.setSliderColor(rgbColor(10, 20, 30));
    s.setBorderStyle(Bdr::EdgeRaised);
    MemoryPropertyBag bag;
    s.WriteProperties(bag);
    // All six properties differ from their defaults, so each one is written.
    EXPECT_EQ(bag.Values().size(), 6);
    ctlEBSlider back;
    back.ReadProperties(bag);
    EXPECT_EQ(back.Min(), 10);
    EXPECT_EQ(back.Max(), 400);
    EXPECT_EQ(back.Value(), 77);
    EXPECT_EQ(back.SliderWidth(), 200);
    EXPECT_EQ(back.SliderColor(), rgbColor(10, 20, 30));
    EXPECT_EQ(back.BorderStyle(), Bdr::EdgeRaised);
}
