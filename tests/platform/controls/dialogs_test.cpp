#include "platform/controls/common_dialog.h"
#include "platform/controls/rich_text_box.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tab_controls.h"
#include "platform/runtime/text.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QStringDecoder>

TEST(CommonDialog, VbFiltersBecomeCaselessNameFilters)
{
    struct Case {
        QString vb;
        QStringList expected;
    };
    const QList<Case> cases{
        {"音乐|*.mp3;*.wma|All|*.*", {"音乐 (*.[mM][pP]3 *.[wW][mM][aA])", "All (*)"}},
        {"*.TXT|*.TXT", {"*.TXT (*.[tT][xX][tT])"}},
        {"ape; ogg|*.ape;*.ogg", {"ape; ogg (*.[aA][pP][eE] *.[oO][gG][gG])"}},
        {"text (old)|*.txt|dangling", {"text [old] (*.[tT][xX][tT])"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vb.toStdString());
        EXPECT_EQ(CommonDialog::nameFilters(c.vb), c.expected);
    }
}

TEST(CommonDialog, HookAnswersOpenSaveAndCancel)
{
    CommonDialogTestHook::Clear();
    CommonDialog cd;
    cd.setFilter(QStringLiteral("音乐|*.mp3;*.wma|All|*.*"));
    cd.setFilterIndex(2);
    cd.setInitDir(QStringLiteral("/music"));
    cd.setFlags(Cdl::cdlOFNAllowMultiselect | Cdl::cdlOFNExplorer);

    // Several files: the folder, then the names, NUL-separated.
    CommonDialogTestHook::QueueAnswer({{"/music/a b.mp3", "/music/c.wma"}, 1});
    ASSERT_TRUE(cd.ShowOpen());
    EXPECT_EQ(cd.FileName(), QStringLiteral("/music") + QChar(0) + "a b.mp3" + QChar(0) + "c.wma");
    EXPECT_EQ(cd.FileNames(), (QStringList{"/music/a b.mp3", "/music/c.wma"}));
    EXPECT_EQ(cd.Folder(), QStringLiteral("/music"));
    EXPECT_EQ(cd.FilterIndex(), 1);
    const auto records = CommonDialogTestHook::Records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records[0].save);
    EXPECT_EQ(records[0].filterIndex, 2);
    EXPECT_EQ(records[0].initDir, QStringLiteral("/music"));
    EXPECT_EQ(records[0].nameFilters.size(), 2);

    // Cancel (nothing queued) keeps FileName; CancelError reports it.
    cd.setCancelError(true);
    EXPECT_FALSE(cd.ShowOpen());
    EXPECT_EQ(cd.Error(), Cdl::cdlCancel);
    EXPECT_EQ(cd.FileNames().size(), 2);

    // Save adds the default extension to a bare name; one file gives its full path.
    cd.setDefaultExt(QStringLiteral("txt"));
    cd.setFlags(Cdl::cdlOFNOverwritePrompt);
    CommonDialogTestHook::QueueAnswer({{"/tmp/list"}, 0});
    ASSERT_TRUE(cd.ShowSave());
    EXPECT_EQ(cd.Error(), 0);
    EXPECT_EQ(cd.FileName(), QStringLiteral("/tmp/list.txt"));
    EXPECT_EQ(cd.FileTitle(), QStringLiteral("list.txt"));
    EXPECT_EQ(cd.FilterIndex(), 1);
    EXPECT_TRUE(CommonDialogTestHook::Records().last().save);
}

TEST(RichTextBox, LoadsUtf8AndGb18030AndSavesUtf8)
{
    RichTextBox box;
    const QString gbPath = TestEnv::root() + QStringLiteral("/gb.txt");
    {
        QFile f(gbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("d4c2c1c10d0a6d7033"));  // 月亮 CR LF mp3
    }
    ASSERT_TRUE(box.LoadFile(gbPath));
    EXPECT_EQ(box.Text(), QStringLiteral("月亮\nmp3"));
    EXPECT_EQ(box.Text().split(QLatin1Char('\n')).size(), 2);

    box.setText(QString());
    box.setSelText(QStringLiteral("第一行\r\n"));
    box.setSelText(QStringLiteral("second\r\n"));
    const QString out = TestEnv::root() + QStringLiteral("/out.txt");
    ASSERT_TRUE(box.SaveFile(out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("第一行\nsecond\n").toUtf8());

    EXPECT_FALSE(box.LoadFile(TestEnv::root() + QStringLiteral("/missing.txt")));
    EXPECT_EQ(box.Text(), QString());
}

TEST(StatusBarAndTabs, PanelsProgressAndTabIndices)
{
    StatusBar bar;
    auto panels = bar.Panels();
    for (int w : {150, 120, 100, 200})
        panels.Add(QString(), w);
    bar.resize(800, bar.height());
    bar.show();
    ASSERT_EQ(panels.Count(), 4);
    EXPECT_EQ(panels.Item(0), nullptr);
    EXPECT_EQ(panels.Item(5), nullptr);
    panels.Item(3)->setText(QStringLiteral("文件数：12"));
    EXPECT_EQ(panels.Item(3)->Text(), QStringLiteral("文件数：12"));
    EXPECT_EQ(panels.Item(4)->Width(), 200);
    EXPECT_EQ(panels.Item(4)->Index(), 4);
    EXPECT_GT(panels.Item(4)->Left(), panels.Item(3)->Left());

    ProgressBar progress;
    progress.setMax(50);
    progress.setValue(20);
    EXPECT_EQ(progress.Value(), 20);
    progress.setValue(80);
    EXPECT_EQ(progress.Value(), 50);
    progress.setValue(-3);
    EXPECT_EQ(progress.Value(), 0);

    SSTab tab;
    tab.AddTab(QStringLiteral("播放列表"));
    QWidget *results = tab.AddTab(QStringLiteral("查找结果"));
    QSignalSpy sstabClicks(&tab, &SSTab::click);
    EXPECT_EQ(tab.Tab(), 0);
    tab.setTab(1);
    EXPECT_EQ(tab.Tab(), 1);
    EXPECT_EQ(tab.page(1), results);
    ASSERT_EQ(sstabClicks.count(), 1);
    EXPECT_EQ(sstabClicks.at(0).at(0).toInt(), 0);
    tab.setTab(5);
    EXPECT_EQ(tab.Tab(), 1);

    TabStrip strip;
    QSignalSpy stripClicks(&strip, &TabStrip::click);
    EXPECT_EQ(strip.AddTab(QStringLiteral("TAGS"), QStringLiteral("TAGS")), 1);
    EXPECT_EQ(strip.AddTab(QStringLiteral("EQ"), QStringLiteral("EQ")), 2);
    EXPECT_EQ(strip.AddTab(QStringLiteral("EQ"), QStringLiteral("again")), 0);
    EXPECT_EQ(strip.SelectedKey(), QStringLiteral("TAGS"));
    strip.setSelectedIndex(2);
    EXPECT_EQ(strip.SelectedKey(), QStringLiteral("EQ"));
    EXPECT_EQ(stripClicks.count(), 1);
}
