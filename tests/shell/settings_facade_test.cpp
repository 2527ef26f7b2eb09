/*
 * Checks the typed settings functions against the text store beneath them, and the number
 * conversions on their own. The first test reads an empty store, the second writes through the
 * setters and looks up the raw texts, and the third writes raw texts and reads them through the
 * getters. Converted getters return an optional value together with an error text, so a failed
 * conversion is told apart from a stored 0 or False. The last two tests call VbConvert directly,
 * with tables of input and expected result.
 */
#include "platform/runtime/app.h"
#include "platform/settings/settings.h"
#include "shell/settings_facade.h"
#include "shell/vb_convert.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace UserSettings;

TEST(SettingsFacade, DefaultsOfAnEmptyStore)
{
    // The expected value is wrapped in an optional so that a getter that failed, and so holds no
    // value, compares as different.
    EXPECT_EQ(HideWindowsWithoutPicture().value, std::optional<bool>(true));
    EXPECT_EQ(PlayMode().value, std::optional<int>(1));
    const QSize screen(1920 * 15, 1080 * 15);
    for (const QString &w : placementWindows()) {
        SCOPED_TRACE(w.toStdString());
        EXPECT_EQ(PlacementResolution(w), QStringLiteral("000"));
        // The screen is 28800 by 16200 here. Top and left are a quarter of it, 4050 and 7200;
        // width and height are half, 14400 and 8100.
        EXPECT_EQ(PlacementBound(w, Bound::Top, screen).value, std::optional<qint32>(4050));
        EXPECT_EQ(PlacementBound(w, Bound::Left, screen).value, std::optional<qint32>(7200));
        EXPECT_EQ(PlacementBound(w, Bound::Width, screen).value, std::optional<qint32>(14400));
        EXPECT_EQ(PlacementBound(w, Bound::Height, screen).value, std::optional<qint32>(8100));
    }
    // Also makes sure that the loop above did not pass by running over an empty list.
    EXPECT_EQ(placementWindows().size(), 6);
    EXPECT_EQ(LastOpenedFolder(), App::Path());
    EXPECT_EQ(SearchFolder(), App::Path());
    EXPECT_EQ(FileBrowserPath(), App::Path());
    // Qt treats a null and an empty string as equal, so no backup may come back as either.
    EXPECT_EQ(AssociationBackup(QStringLiteral(".mp3")), QString());
    EXPECT_EQ(InstructionsCheck().value, std::optional<int>(0));
    EXPECT_EQ(SkinTitle().value, std::optional<int>(0));
    EXPECT_TRUE(ProductPage().contains(QLatin1String("example.com")));
    EXPECT_TRUE(HomePage().contains(QLatin1String("example.com")));
    EXPECT_TRUE(CustomSoftwarePage().contains(QLatin1String("example.com")));
    EXPECT_TRUE(FeedbackMail().endsWith(QLatin1String("@example.com")));
    EXPECT_TRUE(WebmasterMail().endsWith(QLatin1String("@example.com")));
}

TEST(SettingsFacade, SettersStoreUnderTheirSectionsAndKeys)
{
    SetHideWindowsWithoutPicture(false);
    SetPlayMode(3);
    SetPlacementResolution(QStringLiteral("Form_WMP"), QStringLiteral("1920*1080"));
    // 40000 does not fit a signed 16-bit number, so reading it back below shows that bounds are
    // held in 32 bits.
    SetPlacementBound(QStringLiteral("Form_WMP"), Bound::Width, 40000);
    SetLastOpenedFolder(QStringLiteral("/home/u/音乐"));
    SetSearchFolder(QStringLiteral("/srv/搜索"));
    SetFileBrowserPath(QStringLiteral("/mnt"));
    SetAssociationBackup(QStringLiteral(".mp3"), QStringLiteral("vlc.desktop"));
    SetInstructionsCheck(1);
    SetSkinTitle(2);
    struct Row { QString section, key, value; };
    // Sections and keys are spelled out instead of using the facade's constants: a changed
    // constant would lose the settings users have already stored, and only literal texts reveal
    // that.
    const Row rows[] = {
        {"MainForm", "menu隐藏不含图像的播放窗口", "False"},
        {"MainForm", "menu播放方式", "3"},
        {"Form_WMP", "分辨率", "1920*1080"},
        {"Form_WMP", "宽", "40000"},
        {"设置", "最后一次打开的目录", "/home/u/音乐"},
        {"设置", "搜索文件路径", "/srv/搜索"},
        {"文件浏览", "路径", "/mnt"},
        {"FliesLink", "备份文件关联_.mp3", "vlc.desktop"},
        {"说明", "显示", "1"},
        {"皮肤", "标题", "2"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key.toStdString());
        // The default is a text that no row expects, so a key that was never written cannot pass
        // as a stored value.
        EXPECT_EQ(Settings::GetSetting(r.section, r.key, QStringLiteral("<absent>")), r.value);
    }
    EXPECT_EQ(HideWindowsWithoutPicture().value, std::optional<bool>(false));
    EXPECT_EQ(PlayMode().value, std::optional<int>(3));
    // A stored bound is returned as it is, even when it is far larger than the screen passed in.
    EXPECT_EQ(PlacementBound(QStringLiteral("Form_WMP"), Bound::Width, QSize(100, 100)).value, std::optional<qint32>(40000));
}

TEST(SettingsFacade, OddStoredValues)
{
    // One stored text is read both as a Boolean and as a play mode; nullopt means that this
    // reading must fail.
    struct Row { const char *stored; std::optional<bool> hide; std::optional<int> mode; };
    // The play mode is first converted to a 16-bit whole number and then has to lie in 1 to 4. So
    // 2.5 rounds to 2 and passes, 5 converts but is refused, and 99999 is refused by the
    // conversion, while as a Boolean it is just not zero.
    const Row rows[] = {
        {"True", true, std::nullopt},
        {"false", false, std::nullopt},
        {"FALSE", false, std::nullopt},
        {" true ", true, std::nullopt},
        {"1", true, 1},
        {"0", false, std::nullopt},      // play mode 0: no such menu item
        {"-1", true, std::nullopt},
        {"4", true, 4},
        {"5", true, std::nullopt},
        {"2.5", true, 2},                // half to even
        {"3.5", true, 4},
        {"  3  ", true, 3},
        {"&H2", true, 2},
        {"1e0", true, 1},
        {"yes", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"2abc", std::nullopt, std::nullopt},
        {"99999", true, std::nullopt},   // overflow of a 16-bit number
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.stored);
        Settings::SaveSetting(kMainForm, kHideWithoutPictureKey, QString::fromUtf8(r.stored));
        Settings::SaveSetting(kMainForm, kPlayModeKey, QString::fromUtf8(r.stored));
        const Converted<bool> hide = HideWindowsWithoutPicture();
        const Converted<int> mode = PlayMode();
        EXPECT_EQ(hide.value, r.hide);
        EXPECT_EQ(mode.value, r.mode);
        // A failure carries a description for the start-up message.
        EXPECT_EQ(hide.ok(), hide.error.isEmpty());
        EXPECT_EQ(mode.ok(), mode.error.isEmpty());
    }
    // Three failures with three messages. 7 converts but is no play mode, x is not a number, and
    // 40000 is reported as overflow and not as out of range, because the conversion comes before
    // the range check.
    Settings::SaveSetting(kMainForm, kPlayModeKey, QStringLiteral("7"));
    EXPECT_EQ(PlayMode().error, QStringLiteral("下标越界"));
    Settings::SaveSetting(kMainForm, kPlayModeKey, QStringLiteral("x"));
    EXPECT_EQ(PlayMode().error, QStringLiteral("类型不匹配"));
    Settings::SaveSetting(kMainForm, kPlayModeKey, QStringLiteral("40000"));
    EXPECT_EQ(PlayMode().error, QStringLiteral("溢出"));
}

TEST(VbConvert, ValReadsTheLeadingNumber)
{
    struct Row { const char *text; double value; };
    // Reading stops at the first character that cannot continue the number, and nothing readable
    // gives 0. Spaces are skipped even between digits, so 1 2 3 is 123, while a comma ends the
    // number. An exponent without digits is dropped. &HFFFF is taken as a signed 16-bit number,
    // 65535 - 65536 = -1, but &H10000 is 65536.
    const Row rows[] = {
        {"", 0}, {"abc", 0}, {"12abc", 12}, {"  1 2 3", 123}, {"\t-4.5x", -4.5}, {".5", 0.5},
        {"1e3", 1000}, {"2D2", 200}, {"1e", 1}, {"1,000", 1}, {"&HFF", 255}, {"&HFFFF", -1},
        {"&H10000", 65536}, {"&O17", 15}, {"&Hzz", 0}, {"+7", 7}, {"-", 0}, {"3.7.1", 3.7},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_DOUBLE_EQ(VbConvert::Val(QString::fromUtf8(r.text)), r.value);
    }
}

TEST(VbConvert, WholeTextConversions)
{
    struct Row { const char *text; std::optional<int> cint; std::optional<qint32> clng; std::optional<bool> cbool; };
    // Unlike Val, these need the whole text to be a number: 12abc and 1 2 fail, and the comma in
    // 1,234 is accepted as grouping. Halves round to the even neighbour, 1.5 to 2 and -2.5 to -2.
    // CBool looks at the value before rounding, so 0.5 is true although CInt gives 0. 32768
    // overflows only CInt, and 2147483648, one above the 32-bit maximum, CInt and CLng but not
    // CBool.
    const Row rows[] = {
        {"0", 0, 0, false},
        {"0.5", 0, 0, true},
        {"1.5", 2, 2, true},
        {"-2.5", -2, -2, true},
        {"32767", 32767, 32767, true},
        {"32768", std::nullopt, 32768, true},
        {"-32768", -32768, -32768, true},
        {"1,234", 1234, 1234, true},
        {"2147483648", std::nullopt, std::nullopt, true},
        {"&HFFFF", -1, -1, true},
        {"1E2", 100, 100, true},
        {"True", std::nullopt, std::nullopt, true},
        {"#FALSE#", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt, std::nullopt},
        {"٣", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        const QString t = QString::fromUtf8(r.text);
        EXPECT_EQ(VbConvert::CInt(t).value, r.cint);
        EXPECT_EQ(VbConvert::CLng(t).value, r.clng);
        EXPECT_EQ(VbConvert::CBool(t).value, r.cbool);
    }
    EXPECT_EQ(VbConvert::CInt(QStringLiteral("abc")).errorNumber, VbConvert::kTypeMismatch);
    EXPECT_EQ(VbConvert::CInt(QStringLiteral("99999")).errorNumber, VbConvert::kOverflow);
    // The words are fixed and not translated, since the settings store holds them and CBool has to
    // read them again.
    EXPECT_EQ(VbConvert::CStr(true), QStringLiteral("True"));
    EXPECT_EQ(VbConvert::CStr(false), QStringLiteral("False"));
}
