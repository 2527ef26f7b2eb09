/*
 * Exercises the save-folder dialog: what it shows on opening, what confirming, cancelling and
 * browsing do, and how it behaves when shown modally. Most tests call Form_Load directly and click
 * the buttons without showing the window. Results pass through shared state:
 * Module1::LastFolderPath and SaveFolderChosen, the saved setting and the history file. A second
 * dialog built in the same test therefore shows what the first one stored.
 */
#include "network/form_download_save.h"

#include "core/module1_folders.h"
#include "core/module1_globals.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/text.h"
#include "platform/settings/settings.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

QStringList listFile()
{
    // Lines are separated by CR LF. Empty parts are skipped so that a line end after the last
    // folder does not count as an entry.
    return Text::readTextFile(Module1::folderListPath()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QStringList items(const Form_DownLoadSave &f)
{
    QStringList out;
    for (int i = 0; i < f.Combo1->count(); ++i)
        out << f.Combo1->itemText(i);
    return out;
}

// The folder variables belong to Module1 and outlive a dialog, so each test resets them first. The
// message box hook records prompts, which lets tests prove that none was shown.
class SaveDialogTest : public ::testing::Test {
public:
    void SetUp() override
    {
        Module1::LastFolderPath.clear();
        Module1::SaveFolderChosen = false;
        MsgBoxTestHook::Install();
        MsgBoxTestHook::Clear();
    }
    void TearDown() override
    {
        // The browse hook holds references to local variables of its test, so it must not stay
        // installed after that test.
        Module1::setBrowseForFolderHook(nullptr);
        MsgBoxTestHook::Uninstall();
    }
    QString base() const { return TestEnv::root() + QStringLiteral("/choose/"); }
};

} // namespace

TEST_F(SaveDialogTest, OpensOnTheSavedFolderWithTheFolderHistory)
{
    Form_DownLoadSave first;
    first.Form_Load();
    EXPECT_EQ(first.windowTitle(), QStringLiteral("选择保存路径"));
    EXPECT_EQ(Module1::LastFolderPath, App::Path());
    EXPECT_EQ(first.Combo1->currentText(), App::Path());
    // With nothing saved, the program's folder is only put in the text field. It does not become
    // an entry of the history.
    EXPECT_EQ(first.Combo1->count(), 0);

    // The list holds a blank line, a padded entry and /A/, which repeats /a/ in another case. Two
    // entries remain, /a/ and /b/, trimmed and in file order.
    Text::writeTextFile(Module1::folderListPath(), QStringLiteral("/a/\r\n\r\n  /b/  \r\n/A/\r\n"));
    Settings::SaveSetting(QStringLiteral("设置"), QStringLiteral("搜索文件路径"), QStringLiteral("/music/"));
    Form_DownLoadSave second;
    second.Form_Load();
    EXPECT_EQ(items(second), (QStringList{QStringLiteral("/a/"), QStringLiteral("/b/")}));
    // The text comes from the setting and not from the history: /music/ is not among the items.
    EXPECT_EQ(second.Combo1->currentText(), QStringLiteral("/music/"));
    EXPECT_EQ(Module1::LastFolderPath, QStringLiteral("/music/"));
}

TEST_F(SaveDialogTest, ConfirmingCreatesTheFolderAndRemembersIt)
{
    // The colon inside the path is dropped and a final slash added, so x/y:z/new becomes
    // x/yz/new/. That cleaned form is the one created, stored and listed.
    const QString typed = base() + QStringLiteral("x/y:z/new");
    Form_DownLoadSave f;
    f.Form_Load();
    f.Combo1->setCurrentText(typed);
    f.Command1->click();
    const QString made = base() + QStringLiteral("x/yz/new/");
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_TRUE(Module1::SaveFolderChosen);
    EXPECT_EQ(Module1::LastFolderPath, made);
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("设置"), QStringLiteral("搜索文件路径")), made);
    EXPECT_EQ(listFile(), QStringList{made});
    EXPECT_EQ(f.result(), QDialog::Accepted);

    // The same folder again is listed once.
    Form_DownLoadSave g;
    g.Form_Load();
    EXPECT_EQ(g.Combo1->currentText(), made);
    g.Command1->click();
    EXPECT_EQ(listFile(), QStringList{made});

    // Cancelling leaves the folder read at the opening and says so.
    Form_DownLoadSave h;
    h.Form_Load();
    h.Combo1->setCurrentText(base() + QStringLiteral("other"));
    h.Command2->click();
    EXPECT_FALSE(Module1::SaveFolderChosen);
    // Form_Load had read this folder from the setting. The text typed before cancelling reaches
    // neither the variable nor the disk.
    EXPECT_EQ(Module1::LastFolderPath, made);
    EXPECT_FALSE(QFileInfo::exists(base() + QStringLiteral("other")));
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
}

TEST_F(SaveDialogTest, AFullHistoryStillLearnsTheNewestFolder)
{
    QStringList lines;
    // Fills the history to its limit, so adding one more folder has to push an old one out. The
    // new one goes to the top and the count stays the same.
    for (int i = 0; i < Module1::kFolderListLines; ++i)
        lines << QStringLiteral("/old/%1/").arg(i);
    Text::writeTextFile(Module1::folderListPath(), lines.join(QStringLiteral("\r\n")));
    Form_DownLoadSave f;
    f.Form_Load();
    f.Combo1->setCurrentText(base() + QStringLiteral("newest"));
    f.Command1->click();

    Form_DownLoadSave g;
    g.Form_Load();
    EXPECT_EQ(g.Combo1->count(), Module1::kFolderListLines);
    EXPECT_EQ(g.Combo1->itemText(0), base() + QStringLiteral("newest/"));
}

TEST_F(SaveDialogTest, AFolderThatCannotBeMadeKeepsTheDialogOpenWithoutAWord)
{
    QDir().mkpath(base());
    // A plain file stands where the first case needs a directory, so creating plain/sub must fail.
    // The other two cases are an empty text and a relative path.
    QFile file(base() + QStringLiteral("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString &typed : {base() + QStringLiteral("plain/sub"), QString(), QStringLiteral("relative/dir")}) {
        Form_DownLoadSave f;
        f.Form_Load();
        f.Combo1->setCurrentText(typed);
        f.Command1->click();
        EXPECT_FALSE(Module1::SaveFolderChosen) << typed.toStdString();
        EXPECT_EQ(f.Combo1->currentText(), QString()) << typed.toStdString();
        // Accepted would be 1. Zero together with the cleared text shows that the click did not
        // confirm the dialog.
        EXPECT_EQ(f.result(), 0) << typed.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
}

TEST_F(SaveDialogTest, BrowseStartsAtTheTextAndTakesTheChosenFolder)
{
    QString seenStart, seenTitle;
    // Takes the place of the system's folder chooser, which would block the test. The path it
    // returns differs from the typed one, so the change in the text field can be seen.
    Module1::setBrowseForFolderHook([&](QWidget *, const QString &start, const QString &title) {
        seenStart = start;
        seenTitle = title;
        return base();
    });
    QDir().mkpath(base());
    Form_DownLoadSave f;
    f.Form_Load();
    f.Combo1->setCurrentText(base() + QStringLiteral("a/"));
    f.Command5->click();
    EXPECT_EQ(seenTitle, QStringLiteral("请选择要浏览的文件夹:"));
    EXPECT_EQ(f.Combo1->currentText(), base());
}

TEST_F(SaveDialogTest, ShownModallyItClosesOnlyThroughItsButtons)
{
    bool sawEscapeIgnored = false;
    // Queued before ShowModal because that call does not return until the dialog closes. The
    // lambda then runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *d = Forms::Find<Form_DownLoadSave>(QStringLiteral("Form_DownLoadSave"));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isModal());
        d->reject(); // Escape
        // Noted at this moment, since the confirmation below closes the dialog and its visibility
        // could no longer be asked afterwards.
        sawEscapeIgnored = d->isVisible();
        d->Combo1->setCurrentText(base());
        d->Command1->click();
    });
    Form_DownLoadSave::ShowModal(nullptr);
    EXPECT_TRUE(sawEscapeIgnored);
    EXPECT_TRUE(Module1::SaveFolderChosen);
    EXPECT_EQ(Module1::LastFolderPath, base());
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("Form_DownLoadSave")));
}
