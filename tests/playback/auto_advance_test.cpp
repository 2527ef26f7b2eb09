#include "tests/playback/playback_test_support.h"

#include "platform/controls/image_list.h"
#include "platform/settings/settings.h"

#include <QAction>
#include <QLabel>

namespace {

// Entries that no engine plays: each tick moves on without a window in the way.
class AutoAdvance : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        for (const char *name : {"one.vob", "two.vob", "three.vob"})
            addRow(form->ListView1, madeFile(QString::fromLatin1(name)));
        form->StopFlag = false;
    }
};

} // namespace

TEST_F(AutoAdvance, SequentialWrapsSingleStaysRepeatReplays)
{
    setMode(3);
    form->PlayIndex = 2;
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 3);
    EXPECT_TRUE(form->ListView1->ListItems().Item(3).Selected());
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("three.vob"));
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 1);

    setMode(1);
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 1);

    // Mode 4 plays the key again, even one gone meanwhile: marked again on each tick.
    setMode(4);
    form->PlayingKey = dir.filePath(QStringLiteral("gone.wmv"));
    form->Timer1_Timer();
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("该文件不存在"));
    EXPECT_EQ(form->PlayIndex, 1);
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("menu播放方式")), QStringLiteral("4"));
}

TEST_F(AutoAdvance, RandomFormulaAndItsEnds)
{
    setMode(2);
    struct Case {
        double r;
        long row;
    } cases[] = {{0.0, 1}, {0.2, 2}, {0.375, 2}, {0.5, 3}, {0.625, 1}, {0.99, 1}};
    for (const Case &c : cases) {
        form->randomSource = [r = c.r] { return r; };
        form->Timer1_Timer();
        EXPECT_EQ(form->PlayIndex, c.row) << c.r;
    }
}

TEST_F(AutoAdvance, StoppedTickResetsButtonAndSliderOnly)
{
    setMode(3);
    form->StopFlag = true;
    form->PlayIndex = 1;
    form->Image1->Tag = QStringLiteral("Playing");
    form->ucSliderProgress->setMax(100);
    form->ucSliderProgress->setValue(40);
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 1);
    EXPECT_EQ(form->Image1->Tag, QString());
    EXPECT_EQ(form->ucSliderProgress->Value(), 0);
    EXPECT_EQ(form->Image1->Picture().toImage(), form->ImageListPlay->ListImages().Item(1).toImage());
}

TEST_F(AutoAdvance, NextWrapsPreviousStopsAtTheFirstRow)
{
    form->PlayIndex = 3;
    form->menu播放下一首_Click();
    EXPECT_EQ(form->PlayIndex, 1);
    form->menu播放上一首_Click();
    EXPECT_EQ(form->PlayIndex, 1);
    EXPECT_FALSE(form->StopFlag);   // the engine choice cleared it
    form->menu停止播放所有文件_Click();
    EXPECT_TRUE(form->StopFlag);
}

TEST_F(AutoAdvance, TickDuringAnEngineChoiceStartsNoSecondChoice)
{
    setMode(3);
    form->PlayIndex = 1;
    form->Timer1.setInterval(0);
    form->Timer1.start();
    // The choice lets events run while it unloads windows: the due tick must not nest.
    QString key = form->ListView1->ListItems().Item(1).Key();
    form->自动选择播放器播放(key);
    EXPECT_EQ(form->PlayIndex, 1);
    form->Timer1.stop();
}

TEST_F(PlaybackTest, AutoAdvancePlaysTheNextClipWithAShortInterval)
{
    addRow(form->ListView1, clip("sine.wma")).setSelected(true);
    addRow(form->ListView1, clip("clip.wmv"));
    setMode(3);
    form->Timer1.setInterval(20);
    form->Timer1.start();
    form->ListView1_DblClick();
    EXPECT_TRUE(TestEnv::waitFor([&] { return form->PlayIndex == 2; }, 10000));
    EXPECT_TRUE(TestEnv::waitFor([&] { return form->PlayIndex == 1; }, 10000));
    form->Timer1.stop();
}
