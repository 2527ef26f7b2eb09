/*
 * Checks where the caption is placed, how ratios are rounded, and what the control paints. The
 * first two tests call the arithmetic directly, and the rest grab the widget into an image. Where
 * a whole image is checked, expectedImage builds the wanted picture from a look and a function for
 * the inner pixels, and sameImage reports the first difference. The palette is replaced with known
 * colours first, so the results do not depend on the desktop theme.
 */
#include "plimsor_test_support.h"

#include "buttoncontrol/src/twips.h"

#include <QImage>

using namespace Corvatile;

// Text width is estimated as 0.65 x points x 15 twips for each byte, so a double-byte character
// counts as two and both four-byte captions land on the same spot. The free space is rounded to a
// whole number first and then halved without the fraction: 849 gives 424, not 424.5.
TEST(PlimsorCaption, PositionWorkedExamples)
{
    struct Row {
        const char *name;
        QString caption;
        double points;
        int w, h;
        QPoint expected;
    };
    const Row rows[] = {
        // 1200 - 4 x 0.65 x 135 = 849 -> 424; 375 - 175.5 = 199.5 -> 200 (even) -> 100.
        {"four single-byte characters", QStringLiteral("ABCD"), 9, 1200, 375, {424, 100}},
        {"two double-byte characters", QStringLiteral("开始"), 9, 1200, 375, {424, 100}},
        // 375 - 30 x 87.75 = -2257.5 -> -2258 (even) -> -1129: starts left of the control.
        {"too wide for the control", QString(30, QLatin1Char('x')), 9, 375, 375, {-1129, 100}},
        // 10.5 points: 157.5 twips; 600 - 2 x 0.65 x 157.5 = 395.25 -> 395 -> 197; 600 - 204.75 = 395.25 -> 197.
        {"fractional point size", QStringLiteral("ab"), 10.5, 600, 600, {197, 197}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(captionPosition(row.caption, row.points, row.w, row.h), row.expected);
    }
}

TEST(PlimsorCaption, HalvesGoToTheEvenNeighbour)
{
    struct Row {
        double num;
        std::int64_t den;
        std::int64_t expected;
    };
    // Exact halves go to the even side: 198.5 gives 198 and 199.5 gives 200, and -2257.5 and
    // -2258.5 both give -2258. Other values go to the nearest number, so 849.6 gives 850, and 847
    // x 1440 / 2540 = 480.19 gives 480.
    const Row rows[] = {{1995, 10, 200}, {1985, 10, 198}, {-22575, 10, -2258}, {-22585, 10, -2258},
                        {8496, 10, 850}, {847 * 1440, 2540, 480}, {25, 10, 2}, {35, 10, 4}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.num);
        EXPECT_EQ(Twips::roundRatio(row.num, row.den), row.expected);
    }
}

namespace {

// The three colours differ in every channel, so a line painted with the wrong palette role cannot
// match by chance.
const QColor kFace(180, 181, 182);
const QColor kLight(250, 240, 230);
const QColor kDark(60, 70, 80);

void usePalette(Plimsor &b)
{
    QPalette pal = b.palette();
    pal.setColor(QPalette::Button, kFace);
    pal.setColor(QPalette::Light, kLight);
    pal.setColor(QPalette::Dark, kDark);
    b.setPalette(pal);
}

// The border as the four lines draw it (later lines above earlier ones), else inner(x, y).
template <class Inner>
QImage expectedImage(QSize size, ButtonState look, Inner inner)
{
    QImage img(size, QImage::Format_RGB32);
    const int r = size.width() - 1, bottom = size.height() - 1;
    const QColor topLeft = look == UP ? kLight : kDark;
    const QColor bottomRight = look == UP ? kDark : kLight;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            QColor c = inner(x, y);
            // The order of these tests decides the corners. In a 25 x 25 UP image, pixels (24,0)
            // and (0,24) end up light because the top and left lines come last, and only (24,24)
            // stays dark.
            if (look != Flat) {
                if (y == bottom)
                    c = bottomRight; // LnBottom
                if (x == r)
                    c = bottomRight; // LnRight
                if (x == 0)
                    c = topLeft;     // LnLeft
                if (y == 0)
                    c = topLeft;     // LnTop
            }
            img.setPixelColor(x, y, c);
        }
    }
    return img;
}

// Names the first pixel that differs.
::testing::AssertionResult sameImage(const QImage &actual, const QImage &expected)
{
    // Sizes must agree first, because the loops take their bounds from actual and would otherwise
    // read outside expected.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixelColor(x, y).rgb() != expected.pixelColor(x, y).rgb())
                return ::testing::AssertionFailure()
                    << "pixel (" << x << "," << y << ") is " << actual.pixelColor(x, y).name().toStdString() << ", expected "
                    << expected.pixelColor(x, y).name().toStdString();
    return ::testing::AssertionSuccess();
}

QImage grabbed(Plimsor &b)
{
    // grab() renders the widget without it being shown. The fixed format drops alpha, so that only
    // the colours are compared.
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(PlimsorTest, EachLookPixelByPixel)
{
    Plimsor b;
    usePalette(b);
    // The default caption is not empty and would put text pixels inside the border, where plain
    // face colour is expected.
    b.putCaption(QString());
    for (ButtonState look : {UP, Down, Flat}) {
        SCOPED_TRACE(look);
        b.SetButtonState(look);
        EXPECT_TRUE(sameImage(grabbed(b), expectedImage(QSize(25, 25), look, [](int, int) { return kFace; })));
    }
}

TEST_F(PlimsorTest, LooksFollowTheMouseOnScreen)
{
    // The same looks reached by the mouse handling, for a wider control.
    Plimsor b;
    usePalette(b);
    b.putCaption(QString());
    // 1200 x 450 twips at 15 twips per pixel gives the 80 x 30 images expected below.
    b.setSizeTwips(1200, 450);
    short none = 0, left = 1, shift = 0;
    float x = 30, y = 30, out = -1;
    // A new control starts raised, so a move to (-1,-1) with no button held is needed to reach the
    // Flat look first.
    b.UserControl_MouseMove(none, shift, out, out);
    const auto face = [](int, int) { return kFace; };
    EXPECT_TRUE(sameImage(grabbed(b), expectedImage(QSize(80, 30), Flat, face)));
    b.UserControl_MouseMove(none, shift, x, y);
    EXPECT_TRUE(sameImage(grabbed(b), expectedImage(QSize(80, 30), UP, face)));
    b.UserControl_MouseDown(left, shift, x, y);
    EXPECT_TRUE(sameImage(grabbed(b), expectedImage(QSize(80, 30), Down, face)));
}

TEST_F(PlimsorTest, PictureUnderBorderAndCaptionByFont3D)
{
    Plimsor b;
    usePalette(b);
    QPixmap picture(32, 32);
    picture.fill(Qt::blue);
    b.putPicture(picture);
    b.putForeColor(0x000000FF);
    b.putFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    b.putCaption(QStringLiteral("WWWW"));
    // 32 pixels are 480 twips, and with 15 more the control is 495 twips or 33 pixels. The border
    // lies on rows and columns 0 and 32, so the loops below scan 1 to 31 to stay inside it.
    ASSERT_EQ(b.size(), QSize(33, 33));

    const auto countNotBlue = [](const QImage &img) {
        int n = 0;
        for (int y = 1; y < 32; ++y)
            for (int x = 1; x < 32; ++x)
                n += img.pixelColor(x, y) != QColor(Qt::blue);
        return n;
    };
    b.putFont3D(3);
    QImage img = grabbed(b);
    // No caption: the picture and the raised border only.
    EXPECT_TRUE(sameImage(img, expectedImage(QSize(33, 33), UP, [](int, int) { return QColor(Qt::blue); })));
    b.putFont3D(无);
    // Glyph shapes and smoothing vary with the installed fonts, so this asks only for a clear
    // number of changed pixels and not an exact one.
    EXPECT_GT(countNotBlue(grabbed(b)), 10);
    // The raised caption adds white and grey copies.
    b.putFont3D(凸起);
    img = grabbed(b);
    // The background is blue and the text colour red, and the scan leaves out the border, so pure
    // white or mid grey can only come from the extra caption copies.
    bool white = false, grey = false;
    for (int y = 1; y < 32; ++y) {
        for (int x = 1; x < 32; ++x) {
            white = white || img.pixelColor(x, y) == QColor(255, 255, 255);
            grey = grey || img.pixelColor(x, y) == QColor(128, 128, 128);
        }
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(grey);
    // The surface's colours are unchanged by the 3-D caption.
    EXPECT_EQ(b.ForeColor(), 0x000000FFu);
    EXPECT_EQ(b.BackColor(), 0x8000000Fu);
}

TEST_F(PlimsorTest, BackColorFillsTheSurface)
{
    Plimsor b;
    usePalette(b);
    b.putCaption(QString());
    // An OLE colour keeps red in its lowest byte, so 0x00203040 is red 0x40, green 0x30 and blue
    // 0x20. It has to win over the palette's Button colour set above.
    b.putBackColor(0x00203040);
    b.SetButtonState(Flat);
    EXPECT_TRUE(sameImage(grabbed(b), expectedImage(QSize(25, 25), Flat, [](int, int) { return QColor(0x40, 0x30, 0x20); })));
}
