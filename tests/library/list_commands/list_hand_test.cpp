// The play list driven by hand on the shown window: renaming in place with keys and clicks,
// and what playing leaves selected for the next delete.
#include "list_by_hand_fixture.h"

#include "platform/controls/common_dialog.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <cerrno>
#include <cstring>
#include <functional>

// Sends mouse and key events to the shown list, then checks that the row, the stored record, the
// file on disk and the message boxes agree. The rename tests build an album, open an editor
// through editCurrent or editByClicks, end the edit by Enter, a click elsewhere or the menu, and
// call waitEditEnded before reading the outcome. The play test lets Timer1 walk to the last row
// and then deletes. Rows passed to click and selected count from 0, while ListItems().Item and
// PlayIndex count from 1.
TEST_F(ListByHandTest, RenameActsOnTheEditedRowEvenWhenAnotherIsSelected)
{
    // The three sizes differ, so the size check further down shows which file now carries the new
    // name.
    const QString first = makeFile(QStringLiteral("hand/first.mp3"), 11);
    const QString second = makeFile(QStringLiteral("hand/second.mp3"), 22);
    const QString third = makeFile(QStringLiteral("hand/third.mp3"), 33);
    const QString folder = QFileInfo(first).path();
    album({first, second, third});
    // The plain click selects row 1, and the Ctrl click adds row 0 and makes it current. Once
    // Ctrl+Space has dropped row 0, the current row and the selected row are different ones.
    click(1);
    click(0, Qt::ControlModifier);
    // Ctrl+Space drops the current row from the selection: first.mp3 stays current only.
    QTest::keyClick(lv(), Qt::Key_Space, Qt::ControlModifier);
    // These three checks secure the setup. If row 0 were still selected, a rename that wrongly
    // followed the selection could pass unnoticed.
    ASSERT_EQ(lv()->currentIndex().row(), 0);
    ASSERT_FALSE(selected(0));
    ASSERT_TRUE(selected(1));
    // QPointer turns null when the editor widget is deleted, so it can be tested after the edit
    // has ended without touching a dead object.
    const QPointer<QLineEdit> editor = editCurrent(QStringLiteral("renamed_first.mp3"));
    ASSERT_TRUE(editor);
    // A click on the empty part of the list ends the edit.
    QTest::mouseClick(lv()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, lv()->viewport()->height() - 5));
    waitEditEnded(editor);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(namesIn(folder),
              (QStringList{QStringLiteral("renamed_first.mp3"), QStringLiteral("second.mp3"), QStringLiteral("third.mp3")}));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/renamed_first.mp3")).size(), 11);
    EXPECT_EQ(QFileInfo(second).size(), 22);
    const QString renamed = folder + QStringLiteral("/renamed_first.mp3");
    EXPECT_EQ(storedPaths(), (QStringList{renamed, second, third}));
    // After a restart the list has to come from what was saved, so a rename that reached only the
    // row in memory would show the old path here.
    restart();
    show(kDefault);
    EXPECT_EQ(sortedKeys(), (QStringList{renamed, second, third}));
}

// Enter in the editor must not reach the list as a command to play. An empty PlayingKey and a
// StopFlag that is still true show that nothing was started, both for a changed name and for the
// same one.
TEST_F(ListByHandTest, EnterOnlyEndsTheEditAndAnUnchangedNameSaysNothing)
{
    const struct {
        const char *typed;
        const char *fileAfter;
    } cases[] = {
        {"played.mp3", "played.mp3"},
        {"song.mp3", "song.mp3"}, // unchanged: no rename, no box
    };
    for (const auto &c : cases) {
        const QString song = makeFile(QStringLiteral("enter/song.mp3"), 44);
        const QString folder = QFileInfo(song).path();
        // Puts the play state and the recorded boxes back to a known start, so what is checked
        // below comes from this round's Enter alone.
        form->PlayingKey.clear();
        form->StopFlag = true;
        MsgBoxTestHook::Clear();
        album({song});
        click(0);
        const QPointer<QLineEdit> editor = editCurrent(QString::fromUtf8(c.typed));
        ASSERT_TRUE(editor) << c.typed;
        // The press can end the edit and delete the editor, so the release is a separate step,
        // sent only while the pointer is still set.
        QTest::keyPress(editor, Qt::Key_Return);
        if (editor)
            QTest::keyRelease(editor, Qt::Key_Return);
        waitEditEnded(editor);
        EXPECT_TRUE(prompts().isEmpty()) << c.typed << ": " << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(form->PlayingKey.isEmpty()) << c.typed << ": " << form->PlayingKey.toStdString();
        EXPECT_TRUE(form->StopFlag) << c.typed;
        EXPECT_EQ(namesIn(folder), QStringList{QString::fromUtf8(c.fileAfter)}) << c.typed;
        const QString now = folder + QLatin1Char('/') + QString::fromUtf8(c.fileAfter);
        EXPECT_EQ(rowKeys(), QStringList{now}) << c.typed;
        EXPECT_EQ(storedPaths(), QStringList{now}) << c.typed;
        EXPECT_EQ(lv()->ListItems().Item(1).Text(), QString::fromUtf8(c.fileAfter)) << c.typed;
        // Both rounds use the same folder. Clearing the list leaves files alone, so the file is
        // removed by hand; otherwise played.mp3 from the first round would lie beside song.mp3 in
        // the second and namesIn would return two names.
        form->menu清空播放列表_Click();
        QFile::remove(now);
    }
}

// As playback moves on, the selection has to move with it and not grow. Rows left selected from
// earlier songs would be deleted together with the last one.
TEST_F(ListByHandTest, PlayingLeavesOnlyThePlayedRowSelectedForTheNextDelete)
{
    QStringList files;
    for (const char *name : {"one.vob", "two.vob", "three.vob", "four.vob"})
        files << makeFile(QStringLiteral("play/") + QString::fromLatin1(name));
    album(files);
    form->menu播放方式_Click(3); // 顺序播放
    // With the timer stopped, nothing can advance between the double click and the check that the
    // first file is the one playing.
    form->Timer1.stop();
    QTest::mouseDClick(lv()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    ASSERT_EQ(form->PlayingKey, files[0]);
    // The advance runs on its own timer, faster here, until it reaches the last row.
    QObject::connect(&form->Timer1, &QTimer::timeout, form.get(), [this] {
        // PlayIndex 4 is row 3, the last of the four. Stopping the timer there prevents a further
        // advance and is also the sign the wait below looks for.
        if (form->PlayIndex == 4)
            form->Timer1.stop();
    });
    form->Timer1.start(20);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !form->Timer1.isActive(); }, 30000));
    ASSERT_EQ(form->PlayIndex, 4);
    EXPECT_EQ(form->PlayingKey, files[3]);
    // Rows 0 to 2 were played as well and must have lost their selection; only row 3 may still
    // have it.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(selected(r), r == 3) << r;
    EXPECT_EQ(lv()->currentIndex().row(), 3);
    MsgBoxTestHook::Clear();
    // The command works on the selection, so this is the real proof: files[3] goes, and the three
    // played before it keep both row and file.
    form->menu删除到回收站_Click();
    EXPECT_EQ(rowKeys(), files.mid(0, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(files[i])) << i;
    EXPECT_FALSE(QFileInfo::exists(files[3]));
}

// A label may differ from the file name, so ending an edit without typing must not be taken as a
// wish to give the file the label's name. Three kinds of such rows are each tried with two ways to
// end the edit.
TEST_F(ListByHandTest, AnEditThatLeavesTheLabelAsItOpenedRenamesNothing)
{
    // Rows whose label is not their file's name, each as the user gets it.
    struct Row {
        const char *name;
        // Creates the file, leaves its row in the shown album and returns the path, which is the
        // row's key. It may restart the form on the way.
        std::function<QString(const QString &album, const QString &folder)> make; // the file
        const char *label;
        // Tells whether the album holds a record for the row. The imported row has none, so its
        // record count is expected to be 0 and the others' 1.
        bool hasRecord;
    };
    const Row rows[] = {
        {"downloaded, after a restart",
         [this](const QString &album, const QString &folder) {
             // A download keeps the name the address gave and saves under a free one.
             const QString file = makeFile(folder + QStringLiteral("/taken[0001].mp3"));
             // The record is inserted first and then given the name "taken" while its path keeps
             // taken[0001].mp3. The restart makes the row load with that stored name as its label.
             const qint64 id = insert(album, file);
             ModuleDataBase::DbConnection conn;
             EXPECT_TRUE(ModuleDataBase::OpenDatabase(conn));
             EXPECT_TRUE(ModuleDataBase::SetEntryNameAndPath(conn, id, QStringLiteral("taken"), file));
             ModuleDataBase::CloseDatabase(conn);
             restart();
             watch();
             show(album);
             return file;
         },
         "taken", true},
        {"imported with a label",
         [this](const QString &album, const QString &folder) {
             const QString file = makeFile(folder + QStringLiteral("/solo.mp3"));
             // The list file is written next to the folder and not into it, so namesIn still finds
             // a single name there later.
             const QString list = TestEnv::root() + QLatin1Char('/') + folder + QStringLiteral(".txt");
             QFile f(list);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             // The text before the arrow becomes the row's key and the text after it the label,
             // here "My Song" over solo.mp3.
             f.write((file + QStringLiteral("->My Song\r\n")).toUtf8());
             // Closing writes out the buffered text before the import opens the same file.
             f.close();
             show(album);
             // The answer is queued before the command, because the command asks for the file
             // while it runs.
             CommonDialogTestHook::QueueAnswer({{list}, 0});
             form->menu导入网址列表l2_Click();
             return file;
         },
         "My Song", false},
        {"a backslash in the file name",
         [this](const QString &album, const QString &folder) {
             // On Linux a backslash is an ordinary character in a file name, so this is one file
             // called x\y.mp3. The list labels it with the part after the backslash, and taking
             // that label for a new name would rename it to y.mp3.
             const QString file = makeFile(folder + QStringLiteral("/x\\y.mp3"));
             show(album);
             form->ListView1_OLEDragDrop({file});
             return file;
         },
         "y.mp3", true},
    };
    // Two ways to end an edit without typing: open the list's menu while the editor is open
    // (it takes the focus), or F2 and Enter.
    enum class Way { ClicksThenMenu, F2Enter };
    // Two ways times three rows make six rounds. The counter gives each its own album and folder,
    // 专辑1 with same1 up to 专辑6 with same6, so no round sees another's files or records.
    int run = 0;
    for (const Way way : {Way::ClicksThenMenu, Way::F2Enter}) {
        for (const Row &r : rows) {
            const QString album = QStringLiteral("专辑%1").arg(++run);
            const QString folder = QStringLiteral("same%1").arg(run);
            const std::string what = std::string(r.name) + (way == Way::F2Enter ? ", F2 Enter" : ", menu");
            addAlbum(album);
            const QString file = r.make(album, folder);
            // This comes after make, since make may have restarted the form, and key events need a
            // window that is shown and active.
            form->show();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get())) << what;
            lv()->setFocus();
            MsgBoxTestHook::Clear();
            const int row = lv()->listModel()->rowOfKey(file);
            ASSERT_GE(row, 0) << what;
            ASSERT_EQ(lv()->ListItems().Item(row + 1).Text(), QString::fromUtf8(r.label)) << what;
            // Kept to compare with the record after the edit, as the stored name must come through
            // unchanged too.
            const auto recordsBefore = records(album);
            QPointer<QLineEdit> editor;
            if (way == Way::ClicksThenMenu) {
                editor = editByClicks(row);
                ASSERT_TRUE(editor) << what;
                EXPECT_EQ(editor->text(), QString::fromUtf8(r.label)) << what;
                QMenuBar *bar = form->menuBar();
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  bar->actionGeometry(form->menu文件列表->menuAction()).center());
                EXPECT_TRUE(TestEnv::waitFor([&] { return form->menu文件列表->isVisible(); }, 30000)) << what;
                form->menu文件列表->close();
                // Whatever the menu left open, the user leaves the name as it is.
                if (editor && editor->isVisible())
                    QTest::keyClick(editor, Qt::Key_Return);
            } else {
                click(row);
                // Passes the label itself as the text, so the editor ends with the same words it
                // opened with.
                editor = editCurrent(QString::fromUtf8(r.label));
                ASSERT_TRUE(editor) << what;
                QTest::keyClick(editor, Qt::Key_Return);
            }
            waitEditEnded(editor);
            EXPECT_TRUE(prompts().isEmpty()) << what << ": " << prompts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(namesIn(QFileInfo(file).path()), QStringList{QFileInfo(file).fileName()}) << what;
            const int after = lv()->listModel()->rowOfKey(file);
            EXPECT_GE(after, 0) << what;
            // The check above does not stop the test, so a lost row is skipped here. A row of -1
            // would otherwise ask for item 0, and items start at 1.
            if (after >= 0) {
                EXPECT_EQ(lv()->ListItems().Item(after + 1).Text(), QString::fromUtf8(r.label)) << what;
            }
            const auto recordsAfter = records(album);
            EXPECT_EQ(recordsAfter.size(), r.hasRecord ? 1u : 0u) << what;
            // The sizes are tested again before indexing, because the count check above only
            // reports a mismatch and goes on.
            if (r.hasRecord && recordsAfter.size() == 1 && recordsBefore.size() == 1) {
                EXPECT_EQ(recordsAfter[0].文件路径网址, file) << what;
                EXPECT_EQ(recordsAfter[0].文件名, recordsBefore[0].文件名) << what;
            }
        }
    }
}

// Here the typed name is the one the file already has, while the label differs. Nothing is to be
// renamed on disk, but the new label has to be shown and stored.
TEST_F(ListByHandTest, ALabelChangedToItsFileNameKeepsTheFileAndSurvivesARestart)
{
    const QString file = makeFile(QStringLiteral("own/solo.mp3"), 55);
    const qint64 id = insert(kDefault, file);
    {
        // The block ends the connection's life before the form is asked to load the record.
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        ASSERT_TRUE(ModuleDataBase::SetEntryNameAndPath(conn, id, QStringLiteral("My Song"), file));
    }
    show(kDefault);
    form->ListView1->Refresh();
    ASSERT_EQ(lv()->ListItems().Item(1).Text(), QStringLiteral("My Song"));
    click(0);
    const QPointer<QLineEdit> editor = editCurrent(QStringLiteral("solo.mp3"));
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    waitEditEnded(editor);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(namesIn(QFileInfo(file).path()), QStringList{QStringLiteral("solo.mp3")});
    // 55 bytes show that this is still the original file and not an empty one under the same name.
    EXPECT_EQ(QFileInfo(file).size(), 55);
    EXPECT_EQ(lv()->ListItems().Item(1).Text(), QStringLiteral("solo.mp3"));
    restart();
    watch();
    show(kDefault);
    EXPECT_EQ(rowKeys(), QStringList{file});
    // The label is read again after the restart, so "My Song" would come back here if the edit had
    // changed only the row.
    EXPECT_EQ(form->ListView1->ListItems().Item(1).Text(), QStringLiteral("solo.mp3"));
}

// A successful rename must reach the folder, the row, the record and the status bar; a failed one
// must leave all four at the last good name and show one box with the reason.
TEST_F(ListByHandTest, ARenameShowsTheNewPathAndTellsAFailureInTheUsersWords)
{
    const QString song = makeFile(QStringLiteral("panel/song.mp3"), 12);
    const QString folder = QFileInfo(song).path();
    album({song});
    click(0);
    // Confirms that the panel shows the path before the edit, so a later change there comes from
    // the rename.
    ASSERT_EQ(panel(2), song);
    struct Case {
        const char *what;
        QString typed;
        QString fileAfter;
        QString told; // the start of the box; none when the rename goes through
    } cases[] = {
        {"a rename", QStringLiteral("renamed.mp3"), QStringLiteral("renamed.mp3"), QString()},
        // Too long to be a name: not "taken", and the system's reason in brackets.
        {"a name too long", QString(300, QLatin1Char('l')) + QStringLiteral(".mp3"), QStringLiteral("renamed.mp3"),
         QStringLiteral("重命名文件出错：文件名太长（") + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) +
             QStringLiteral("）")},
    };
    // The cases share one file and depend on their order: the second starts from renamed.mp3 and
    // must end there. Its typed name is 300 letters plus ".mp3", 304 bytes, above the 255 bytes
    // usual as the limit for a Linux file name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoxTestHook::Clear();
        const QPointer<QLineEdit> editor = editCurrent(c.typed);
        ASSERT_TRUE(editor);
        QTest::keyPress(editor, Qt::Key_Return);
        if (editor)
            QTest::keyRelease(editor, Qt::Key_Return);
        waitEditEnded(editor);
        const QString now = folder + QLatin1Char('/') + c.fileAfter;
        EXPECT_EQ(namesIn(folder), QStringList{c.fileAfter});
        EXPECT_EQ(rowKeys(), QStringList{now});
        EXPECT_EQ(storedPaths(), QStringList{now});
        // The status bar names the file as it is now.
        EXPECT_EQ(panel(2), now);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(prompts().size(), 1);
            // The whole text is compared, including the system's reason in brackets.
            EXPECT_EQ(prompts().first(), c.told);
        }
    }
}
