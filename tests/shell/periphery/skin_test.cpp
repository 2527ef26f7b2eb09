// The title-bar skins on the real main window.
#include "platform/controls/image_control.h"
#include "platform/runtime/forms.h"
#include "shell/main_form.h"
#include "shell/settings_facade.h"
#include "shell/skin.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRadioButton>

#include <utility>

namespace {

// QPixmap has no comparison of its own, so both are turned into images and compared by size and
// pixels.
bool same(const QPixmap &a, const QPixmap &b)
{
    return a.toImage() == b.toImage();
}

} // namespace

TEST(Skin, TheMainWindowStartsWithSkinZeroWhateverIsStored)
{
    // Stored before the form is built, so a constructor that read the setting would show skin 3
    // and fail the checks below.
    UserSettings::SetSkinTitle(3);
    MainForm form;
    ASSERT_NE(form.imgTitleLeft, nullptr);
    EXPECT_TRUE(same(form.imgTitleLeft->Picture(), SkinPic::picture(0, 0)));
    EXPECT_TRUE(same(form.imgTitleMain->Picture(), SkinPic::picture(0, 1)));
    EXPECT_TRUE(same(form.imgTitleRight->Picture(), SkinPic::picture(0, 2)));
    EXPECT_TRUE(form.imgTitleMain->Stretch());
    // The four skins differ.
    EXPECT_FALSE(same(SkinPic::picture(0, 0), SkinPic::picture(1, 0)));
    // If two skins had equal pictures, the comparisons in these tests could not tell which one is
    // shown.
    EXPECT_FALSE(same(SkinPic::picture(2, 1), SkinPic::picture(3, 1)));
    Forms::Reset();
}

TEST(Skin, ChoosingAnOptionStoresItAndChangesTheTitleAtOnce)
{
    MainForm form;
    form.resize(800, 600);
    SkinPic s;
    // Form_Load is called directly, as the window is never shown here; it ticks the option that
    // matches the stored value.
    s.Form_Load();
    EXPECT_TRUE(s.Option1[0]->isChecked());
    s.Option1[2]->click();
    EXPECT_EQ(UserSettings::text(UserSettings::kSkinSection, UserSettings::kSkinTitleKey, QString()), QStringLiteral("2"));
    // The parts of skin 2 are Image 7, 8 and 9, starting at 3 * 2 + 1, in the order left, main,
    // right.
    EXPECT_TRUE(same(form.imgTitleLeft->Picture(), s.Image[7]));
    EXPECT_TRUE(same(form.imgTitleMain->Picture(), s.Image[8]));
    EXPECT_TRUE(same(form.imgTitleRight->Picture(), s.Image[9]));
    // The right cap stays at the right edge of the client area.
    EXPECT_EQ(form.imgTitleRight->geometry().right(), form.Client->width() - 1);
    // A second window has only the store to learn the choice from.
    SkinPic again;
    again.Form_Load();
    EXPECT_TRUE(again.Option1[2]->isChecked());
    Forms::Reset();
}

TEST(Skin, AStoredValueOutsideTheFourTicksNothingAndAppliesNothing)
{
    MainForm form;
    for (const char *stored : {"7", "-1", "blue"}) {
        UserSettings::setText(UserSettings::kSkinSection, UserSettings::kSkinTitleKey, QString::fromLatin1(stored));
        SkinPic s;
        s.Form_Load();
        for (QRadioButton *o : s.Option1)
            EXPECT_FALSE(o->isChecked()) << stored;
        // With no option ticked there is nothing to apply, and the title must keep skin 0 from the
        // start of the form.
        s.换标题皮肤();
        EXPECT_TRUE(same(form.imgTitleLeft->Picture(), SkinPic::picture(0, 0))) << stored;
    }
    Forms::Reset();
}

TEST(Skin, TheChosenCapsAreDrawnWithoutHoles)
{
    UserSettings::SetSkinTitle(0);
    MainForm form;
    form.resize(800, 600);
    SkinPic s;
    s.Form_Load();
    const int cap = SkinPic::picture(0, 0).width(), bar = SkinPic::picture(0, 0).height();
    // With a cap 30 wide the corner is 10: in the top ten rows the left cap skips x 0 to 9 and the
    // right cap x 20 to 29.
    const int corner = cap / 3; // the rounded outer corners at the top
    for (int skin : {0, 1, 2, 3}) {
        s.Option1[size_t(skin)]->click();
        for (const auto &[img, part] : {std::pair{form.imgTitleLeft, 0}, std::pair{form.imgTitleRight, 2}}) {
            // What the picture control paints, not only what it was given.
            const QImage shown = img->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // Both images get the same format, so that their pixel values can be compared
            // directly.
            const QImage picture = SkinPic::picture(skin, part).toImage().convertToFormat(QImage::Format_ARGB32);
            // The loops read up to cap and bar, so a smaller image has to stop the test before
            // pixel() goes out of range.
            ASSERT_GE(shown.width(), cap);
            ASSERT_GE(shown.height(), bar);
            int holes = 0, wrong = 0;
            for (int y = 0; y < bar; ++y)
                for (int x = 0; x < cap; ++x) {
                    if (y < corner && (part == 0 ? x < corner : x >= cap - corner))
                        continue;
                    // Holes are counted in the source picture and wrong pixels in what the control
                    // painted, which tells a bad picture from bad drawing.
                    holes += qAlpha(picture.pixel(x, y)) != 255;
                    wrong += shown.pixel(x, y) != picture.pixel(x, y);
                }
            EXPECT_EQ(holes, 0) << "skin " << skin << " part " << part;
            EXPECT_EQ(wrong, 0) << "skin " << skin << " part " << part;
        }
    }
    Forms::Reset();
}
