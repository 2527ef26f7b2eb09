/*
 * Checks the control's properties: their defaults, what a put accepts, which events it raises, and
 * how the values are saved to and loaded from a property bag. Puts that are accepted report
 * Changed with the property's name, and the tests compare whole event logs to fix the order too.
 * Loading starts from a Blank instance, whose fields are zero, so that values found afterwards
 * come from ReadProperties. The fixture's m_messages holds the messages shown to the user.
 */
#include "plimsor_test_support.h"

#include <QPainter>

using namespace Corvatile;

namespace {

QPixmap solidPicture(int w, int h, QColor color)
{
    // A new QPixmap has undefined contents until it is filled, and the tests later compare
    // pictures pixel by pixel.
    QPixmap p(w, h);
    p.fill(color);
    return p;
}

} // namespace

TEST_F(PlimsorTest, NewInstanceDefaults)
{
    Plimsor b;
    EXPECT_EQ(b.Caption(), QStringLiteral("Brisklet--Tamsorel"));
    EXPECT_EQ(b.Style(), 命令按钮);
    EXPECT_EQ(b.BorderWidth(), 1);
    EXPECT_EQ(b.borderTwips(), 15);
    EXPECT_FALSE(b.Value());
    EXPECT_EQ(b.Font3D(), 无);
    EXPECT_EQ(b.MousePointer(), 标准);
    EXPECT_TRUE(b.Picture().isNull());
    EXPECT_TRUE(b.MouseIcon().isNull());
    EXPECT_EQ(b.BackColor(), 0x8000000Fu);
    EXPECT_EQ(b.ForeColor(), 0x80000012u);
    EXPECT_EQ(b.widthTwips(), 375);
    EXPECT_EQ(b.heightTwips(), 375);
    EXPECT_EQ(b.buttonState(), UP);
    // A highlight line on top and a shadow line at the bottom are the colours of the raised look,
    // in agreement with the UP state above.
    EXPECT_EQ(b.LnTop().BorderColor, k3DHighlight);
    EXPECT_EQ(b.LnBottom().BorderColor, kButtonShadow);
    EXPECT_TRUE(b.LnLeft().Visible);
    // The lines follow the resize rule: w = h = 375 - 10.
    EXPECT_EQ(b.LnRight().X1, 365);
    EXPECT_EQ(b.LnBottom().Y1, 365);
    // With no picture set, the picture size is simply the size of the control.
    EXPECT_EQ(b.pictureWidthTwips(), 375);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(PlimsorTest, BlankInstanceHasZeroFieldsAndDesignLines)
{
    // No resize has been applied here, so the lines still have their design coordinates and not
    // the ones derived from the control's size.
    Plimsor b(Plimsor::Blank{}, nullptr);
    EXPECT_EQ(b.Caption(), QString());
    EXPECT_EQ(b.BorderWidth(), 0);
    EXPECT_EQ(b.Style(), 0);
    EXPECT_EQ(b.LnBottom().X2, 3030);
    EXPECT_EQ(b.LnBottom().Y1, 2520);
    EXPECT_EQ(b.LnTop().X1, 60);
}

TEST_F(PlimsorTest, BorderWidthPuts)
{
    struct Row {
        int put;
        bool accepted;
    };
    // The accepted range is 1 to 10, tested on both sides of each limit.
    const Row rows[] = {{0, false}, {1, true}, {10, true}, {11, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.put);
        Plimsor b;
        // 4 differs from all the values tried, so a rejected put shows by leaving 4, and 4 x 15 =
        // 60 twips, in place.
        b.putBorderWidth(4);
        // Starts from a look other than the default UP, so that a border change which reset the
        // look would be noticed.
        b.SetButtonState(Flat);
        EventLog log(&b);
        m_messages.clear();
        b.putBorderWidth(row.put);
        if (row.accepted) {
            EXPECT_TRUE(m_messages.isEmpty());
            EXPECT_EQ(b.BorderWidth(), row.put);
            EXPECT_EQ(b.borderTwips(), row.put * 15);
            EXPECT_EQ(b.LnTop().BorderWidth, row.put);
            EXPECT_EQ(b.LnRight().BorderWidth, row.put);
            EXPECT_EQ(log.take(), QStringList{QStringLiteral("Changed(BorderWidth)")});
        } else {
            // A refused put gives one message, raises no Changed event, and leaves the number, the
            // twips and the lines as they were.
            EXPECT_EQ(m_messages, QStringList{QStringLiteral("Corvatile: 输入值无效!")});
            EXPECT_EQ(b.BorderWidth(), 4);
            EXPECT_EQ(b.borderTwips(), 60);
            EXPECT_EQ(b.LnTop().BorderWidth, 4);
            EXPECT_TRUE(log.take().isEmpty());
        }
        // The look does not change.
        EXPECT_EQ(b.buttonState(), Flat);
    }
}

// Putting a different value plays a whole click: a move and press at (0,0), a release there, then
// a move to (-1,-1), which is outside. Changed(Value) comes last. Unlike a click with the mouse,
// it raises no Click event.
TEST_F(PlimsorTest, ValuePutsAsEventLogs)
{
    // Stops after the first MouseUp because a toggle raises ValueChanged between the two, while a
    // command button goes straight on to the second.
    const QStringList clickEvents = {
        QStringLiteral("MouseMove(0,0,0,0)"), QStringLiteral("MouseMove(0,0,0,0)"),
        QStringLiteral("MouseDown(1,0,0,0)"), QStringLiteral("MouseDown(1,0,0,0)"),
        QStringLiteral("MouseUp(1,0,0,0)"),
    };
    QStringList command = clickEvents;
    command << QStringLiteral("MouseUp(1,0,0,0)") << QStringLiteral("MouseMove(0,0,-1,-1)")
            << QStringLiteral("MouseMove(0,0,-1,-1)") << QStringLiteral("Changed(Value)");
    QStringList toggleOn = clickEvents;
    toggleOn << QStringLiteral("ValueChanged(true)") << QStringLiteral("MouseUp(1,0,0,0)")
             << QStringLiteral("MouseMove(0,0,-1,-1)") << QStringLiteral("MouseMove(0,0,-1,-1)")
             << QStringLiteral("Changed(Value)");
    QStringList toggleOff = toggleOn;
    toggleOff.replace(toggleOff.indexOf(QStringLiteral("ValueChanged(true)")), QStringLiteral("ValueChanged(false)"));

    struct Row {
        const char *name;
        int style;
        bool start;
        bool put;
        QStringList events;
        bool valueAfter;
        ButtonState lookAfter;
    };
    // A command button does not keep True: its value is False again afterwards, although
    // Changed(Value) is still raised, and the closing move outside leaves it Flat. Putting the
    // value it already has raises nothing and leaves the look alone.
    const Row rows[] = {
        {"command, same value", 命令按钮, false, false, {}, false, UP},
        {"command, True", 命令按钮, false, true, command, false, Flat},
        {"toggle, True", 切换按钮, false, true, toggleOn, true, Down},
        {"toggle on, False", 切换按钮, true, false, toggleOff, false, Flat},
        {"toggle on, True again", 切换按钮, true, true, {}, true, Down},
        {"style 7 acts as toggle", 7, false, true, toggleOn, true, Down},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Plimsor b;
        b.putStyle(row.style);
        if (row.start)
            b.putValue(true);
        // Attached only after the starting value is set, so the log holds just the events of the
        // put under test.
        EventLog log(&b);
        b.putValue(row.put);
        EXPECT_EQ(log.take(), row.events);
        EXPECT_EQ(b.Value(), row.valueAfter);
        EXPECT_EQ(b.buttonState(), row.lookAfter);
    }
}

TEST_F(PlimsorTest, PutsNotifyAndStyleIsNotChecked)
{
    Plimsor b;
    EventLog log(&b);
    // Style and Font3D store numbers outside their named values unchanged, unlike BorderWidth,
    // which refuses them.
    b.putStyle(-5);
    b.putCaption(QStringLiteral("开始"));
    b.putFont3D(7);
    b.putBackColor(0xFF);
    b.putForeColor(0x80000008u);
    b.putFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
    b.putMouseIcon(solidPicture(16, 16, Qt::red));
    EXPECT_TRUE(b.putMousePointer(99));
    // The refused pointer returns false, adds no second Changed(MousePointer) to the log and
    // leaves 99 in force.
    EXPECT_FALSE(b.putMousePointer(40000));
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("Changed(Style)"), QStringLiteral("Changed(Caption)"),
                                       QStringLiteral("Changed(Font3D)"), QStringLiteral("Changed(BackColor)"),
                                       QStringLiteral("Changed(ForeColor)"), QStringLiteral("Changed(Font)"),
                                       QStringLiteral("Changed(MouseIcon)"), QStringLiteral("Changed(MousePointer)")}));
    EXPECT_EQ(b.Style(), -5);
    EXPECT_EQ(b.Font3D(), 7);
    EXPECT_EQ(b.MousePointer(), 99);
    EXPECT_EQ(b.Font().pointSize(), 12);
    // Pointer 99 selects the custom icon, which is why the icon is put before it.
    EXPECT_EQ(b.cursor().shape(), Qt::BitmapCursor);
}

TEST_F(PlimsorTest, PictureOf32PixelsSizesTheControl)
{
    Plimsor b;
    b.putPicture(solidPicture(32, 32, Qt::blue));
    // 32 pixels are 847 units of 0.01 mm. Back in twips that is 847 x 1440 / 2540 = 480.19,
    // rounded to 480. The control adds 15 to make 495, and the lines end 10 short of that, at 485.
    EXPECT_EQ(pictureHimetric(b.Picture()), QSize(847, 847));
    EXPECT_EQ(b.pictureWidthTwips(), 480);
    EXPECT_EQ(b.pictureHeightTwips(), 480);
    EXPECT_EQ(b.widthTwips(), 495);
    EXPECT_EQ(b.heightTwips(), 495);
    EXPECT_EQ(b.LnRight().X1, 485);
    EXPECT_EQ(b.LnBottom().Y1, 485);
    // The picture fixes the size: another one is turned back.
    b.show();
    b.resize(100, 60);
    EXPECT_EQ(b.size(), QSize(33, 33));
    // A null picture is none: the control keeps its size and takes it as the picture's.
    b.putPicture(QPixmap());
    EXPECT_TRUE(b.Picture().isNull());
    // With the picture gone the new size is kept, and the right line follows it: 900 - 10 = 890.
    b.setSizeTwips(900, 600);
    EXPECT_EQ(b.pictureWidthTwips(), 900);
    EXPECT_EQ(b.pictureHeightTwips(), 600);
    EXPECT_EQ(b.LnRight().X1, 890);
}

TEST_F(PlimsorTest, PropertyBagRoundTrip)
{
    Plimsor a;
    a.putPicture(solidPicture(20, 10, Qt::green));
    a.putBorderWidth(3);
    // The style has to be a toggle before the value is put, since a command button would fall back
    // to False and there would be no True to store.
    a.putStyle(切换按钮);
    a.putValue(true);
    a.putBackColor(0x00336699);
    a.putForeColor(0x80000008u);
    a.putFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 11));
    a.putMouseIcon(solidPicture(8, 8, Qt::red));
    a.putMousePointer(自定义);
    a.putCaption(QStringLiteral("播放"));
    a.putFont3D(凸起);

    MemoryPropertyBag bag;
    a.WriteProperties(bag);
    // All eleven properties were given values other than their defaults. One left at its default
    // would not be stored, and the count would fall short.
    EXPECT_EQ(bag.values().size(), 11);
    MemoryPropertyBag copy;
    // Going through bytes tests the stored form as well as the values. The test stops here on
    // failure, because an empty bag would make the checks below meaningless.
    ASSERT_TRUE(copy.fromBytes(bag.toBytes()));

    Plimsor b(Plimsor::Blank{}, nullptr);
    EventLog log(&b);
    b.ReadProperties(copy);
    // QPixmap has no comparison of its own, so pictures and icons are compared as images.
    EXPECT_EQ(b.Picture().toImage(), a.Picture().toImage());
    EXPECT_EQ(b.BorderWidth(), 3);
    EXPECT_EQ(b.Style(), 切换按钮);
    EXPECT_TRUE(b.Value());
    EXPECT_EQ(b.BackColor(), 0x00336699u);
    EXPECT_EQ(b.ForeColor(), 0x80000008u);
    EXPECT_EQ(b.Font(), a.Font());
    EXPECT_EQ(b.MouseIcon().toImage(), a.MouseIcon().toImage());
    EXPECT_EQ(b.MousePointer(), 自定义);
    EXPECT_EQ(b.Caption(), QStringLiteral("播放"));
    EXPECT_EQ(b.Font3D(), 凸起);
    EXPECT_EQ(b.size(), a.size());
    // A stored True on a toggle button clicks it while it loads.
    EXPECT_TRUE(log.take().contains(QStringLiteral("ValueChanged(true)")));
    EXPECT_EQ(b.buttonState(), Down);
}

TEST_F(PlimsorTest, DefaultsAreNotStoredAndAnEmptyBagGivesThem)
{
    Plimsor a;
    MemoryPropertyBag bag;
    a.WriteProperties(bag);
    // On failure the message lists the names of the properties that were stored although they had
    // their default values.
    EXPECT_TRUE(bag.values().isEmpty()) << bag.values().keys().join(QLatin1Char(',')).toStdString();

    for (bool userMode : {true, false}) {
        SCOPED_TRACE(userMode);
        Plimsor b(Plimsor::Blank{}, nullptr);
        // Set before loading, because the look the control ends up with depends on whether the
        // host is running or designing.
        b.setAmbientUserMode(userMode);
        b.ReadProperties(bag);
        EXPECT_EQ(b.Caption(), a.Caption());
        EXPECT_EQ(b.Style(), a.Style());
        EXPECT_EQ(b.BorderWidth(), a.BorderWidth());
        EXPECT_EQ(b.Value(), a.Value());
        EXPECT_EQ(b.Font3D(), a.Font3D());
        EXPECT_EQ(b.MousePointer(), a.MousePointer());
        EXPECT_EQ(b.BackColor(), a.BackColor());
        EXPECT_EQ(b.ForeColor(), a.ForeColor());
        // The font has no fixed default: an empty bag gives the font that the host supplies.
        EXPECT_EQ(b.Font(), b.AmbientFont());
        EXPECT_TRUE(b.Picture().isNull());
        // Flat in a running host, raised in a designer.
        EXPECT_EQ(b.buttonState(), userMode ? Flat : UP);
    }
}

TEST_F(PlimsorTest, BagWithBorderWidthOutOfRangeIsRejected)
{
    MemoryPropertyBag bag;
    // 12 is above the limit of 10, so loading shows the same message as a direct put. The field
    // keeps the Blank instance's 0 and does not fall back to the default of 1, and the caption
    // still gets its default.
    bag.setValue(QStringLiteral("BorderWidth"), QVariant::fromValue<short>(12));
    Plimsor b(Plimsor::Blank{}, nullptr);
    b.ReadProperties(bag);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Corvatile: 输入值无效!")});
    EXPECT_EQ(b.BorderWidth(), 0);
    EXPECT_EQ(b.Caption(), QStringLiteral("Brisklet--Tamsorel"));
}

TEST_F(PlimsorTest, BagRefusesForeignBytes)
{
    MemoryPropertyBag bag;
    // Bytes that are not a stored bag are reported by the return value, and no partial contents
    // are left behind.
    EXPECT_FALSE(bag.fromBytes(QByteArray("not a bag")));
    EXPECT_TRUE(bag.values().isEmpty());
}

TEST(PlimsorColours, OleColoursAndSystemColours)
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Dark, QColor(4, 5, 6));
    pal.setColor(QPalette::ButtonText, QColor(7, 8, 9));
    pal.setColor(QPalette::Light, QColor(10, 11, 12));
    struct Row {
        OLE_COLOR ole;
        QColor expected;
    };
    // Plain colours hold blue, green and red from high to low byte, so 0x00336699 is red 0x99,
    // green 0x66 and blue 0x33. With the top bit set, the low byte is a system colour number
    // looked up in the palette: 0x0F is Button, 0x10 Dark, 0x12 ButtonText and 0x14 Light.
    const Row rows[] = {
        {0x000000FFu, QColor(255, 0, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},
        {0x00336699u, QColor(0x99, 0x66, 0x33)},
        {0x8000000Fu, QColor(1, 2, 3)},
        {0x80000010u, QColor(4, 5, 6)},
        {0x80000012u, QColor(7, 8, 9)},
        {0x80000014u, QColor(10, 11, 12)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.ole);
        EXPECT_EQ(oleColorToQColor(row.ole, pal), row.expected);
    }
}
