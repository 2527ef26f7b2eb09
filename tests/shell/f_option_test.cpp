/*
 * Drives the file type window through its controls and handlers: Form_Load reads the table file
 * into rows, the editors and buttons change those rows, and Command6_Click writes them back and
 * rebuilds the type lists in Module1. Edits stay in the rows until that save, so a failed save or
 * a closed window leaves the lists or the table as they were. The tests share the file path and
 * the Module1 strings, so each writes its table before it loads a window.
 */
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "shell/f_option.h"
#include "shell/type_lists.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// ASSERT_TRUE returns from this helper alone, so a calling test runs on after a failure here. The
// file is closed on return, so the bytes are on hand when Form_Load reads them.
void writeTable(const QByteArray &bytes)
{
    QFile f(TypeTable::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void addOrChange(FOption &f, const QString &text, const QString &engine)
{
    f.Text1->setText(text);
    // findText() gives -1 for an engine that is not in the list, which clears the choice, so the
    // name must be spelt as the combo box has it.
    f.Combo1->setCurrentIndex(f.Combo1->findText(engine));
    f.Command2_Click();
}

} // namespace

TEST(FOption, LoadShowsTheTableAndBuildsTheLists)
{
    writeTable("MP3 | WindowsMedia\nrm|Real\n");
    FOption f;
    f.Form_Load();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("管理可以播放的文件类型-Orvenda"));
    EXPECT_EQ(f.Combo1->currentText(), QStringLiteral("WindowsMedia"));
    EXPECT_EQ(f.rows(), (QList<TypeRow>{{"mp3", "WindowsMedia"}, {"rm", "Real"}}));
    // Rows count from 1 here, which leaves 0 to mean not found. Case is ignored: RM finds rm in
    // the second row.
    EXPECT_EQ(f.在LV中查找(QStringLiteral("RM")), 2);
    EXPECT_EQ(f.在LV中查找(QStringLiteral("ogg")), 0);
    f.加载到可以播放文件类型();
    // The order goes by engine, not by row: rm comes before mp3 although its row is second.
    // QuickTime and Flash have no row here and still add their types.
    EXPECT_EQ(Module1::AllTypes, QStringLiteral("*.rm;*.mp3;*.qt;*.qcp;*.swf"));
}

TEST(FOption, AddChangeDeleteAndSave)
{
    writeTable("mp3|WindowsMedia\r\n");
    FOption f;
    f.Form_Load();
    addOrChange(f, QStringLiteral("  OGG "), QStringLiteral("Real"));
    addOrChange(f, QStringLiteral("MP3"), QStringLiteral("QuickTime")); // exists: engine changes
    addOrChange(f, QStringLiteral("   "), QStringLiteral("Flash"));      // nothing
    addOrChange(f, QStringLiteral("*.swf"), QStringLiteral("Flash"));
    EXPECT_TRUE(f.Text1->text().isEmpty());
    EXPECT_EQ(f.rows(), (QList<TypeRow>{{"mp3", "QuickTime"}, {"ogg", "Real"}, {"*.swf", "Flash"}}));

    // Clicking a row copies it into the editors.
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
    f.ListView1_Click();
    EXPECT_EQ(f.Text1->text(), QStringLiteral("ogg"));
    EXPECT_EQ(f.Combo1->currentText(), QStringLiteral("Real"));

    // Two neighbouring selected rows both go.
    f.ListView1->clearSelection();
    // Removing row 0 moves row 1 into its place, so a forward walk by index would skip the
    // neighbour.
    f.ListView1->topLevelItem(0)->setSelected(true);
    f.ListView1->topLevelItem(1)->setSelected(true);
    f.Command3_Click();
    EXPECT_EQ(f.rows(), (QList<TypeRow>{{"*.swf", "Flash"}}));

    Module1::AllTypes.clear();
    f.Command6_Click();
    QFile file(TypeTable::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("*.swf|Flash\r\n"));
    // The row already carries its "*.", which must not be put in front a second time.
    EXPECT_EQ(Module1::FlashTypes, QStringLiteral("*.swf"));
    EXPECT_EQ(Module1::AllTypes, QStringLiteral("*.rm;*.ram;*.wma;*.wmv;*.qt;*.qcp;*.swf"));
    const auto boxes = MsgBoxTestHook::Records();
    // One box in all also shows that the blank entry above raised none.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("OK!"));
    EXPECT_EQ(boxes[0].buttons, Vb::vbInformation);
}

TEST(FOption, FailedSaveSaysSoAndChangesNothing)
{
    writeTable("mp3|WindowsMedia\r\n");
    Module1::ReloadTypeLists();
    const QString before = Module1::AllTypes;
    FOption f;
    f.Form_Load();
    addOrChange(f, QStringLiteral("flac"), QStringLiteral("Real"));
    // A folder where the file should be: the replacement cannot be put in place.
    QFile(TestEnv::programHome() + QStringLiteral("/music.dat")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::remove(TypeTable::filePath()));
    ASSERT_TRUE(QDir().mkpath(TypeTable::filePath()));
    f.Command6_Click();
    EXPECT_EQ(Module1::AllTypes, before);
    EXPECT_EQ(f.rows().size(), 2);
    const auto boxes = MsgBoxTestHook::Records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NE(boxes[0].prompt, QStringLiteral("OK!"));
    EXPECT_EQ(boxes[0].buttons & Vb::vbCritical, Vb::vbCritical);
}

TEST(FOption, MenuOpensOneWindowAndCloseUnloads)
{
    writeTable("mp3|WindowsMedia\r\n");
    FOption *a = FOption::showWindow();
    FOption *b = FOption::showWindow();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(Forms::IsLoaded(QStringLiteral("FOption")));
    addOrChange(*a, QStringLiteral("ogg"), QStringLiteral("Real"));
    a->Command1_Click();
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("FOption")));
    // Unsaved rows went with the window.
    FOption *c = FOption::showWindow();
    EXPECT_EQ(c->rows(), (QList<TypeRow>{{"mp3", "WindowsMedia"}}));
}
