// Renaming in place while a big album still loads: the name is checked against the whole
// album, so no second record of one file can come of it.
#include "list_by_hand_fixture.h"

#include "library/main_form_library_state.h"
#include "library/play_list_loader.h"

#include <QAction>

TEST_F(ListByHandTest, ARenameDuringTheLoadIsCheckedAgainstTheWholeAlbum)
{
    // The first entry a file that is there; then many addresses; last, files gone from the
    // same folder, which the load takes out of the album when it reaches them.
    const QString first = makeFile(QStringLiteral("load/first.mp3"), 11);
    const QString folder = QFileInfo(first).path() + QLatin1Char('/');
    const QString late = folder + QStringLiteral("late 3.mp3");
    constexpr int kAddresses = 60000;
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        QStringList paths{first};
        for (int i = 0; i < kAddresses; ++i)
            paths.append(QStringLiteral("http://h/many/%1.mp3").arg(i));
        for (int i = 1; i <= 5; ++i)
            paths.append(folder + QStringLiteral("late %1.mp3").arg(i));
        for (const QString &p : paths) {
            ModuleDataBase::MediaRecord r;
            r.专辑名 = kDefault;
            r.文件路径网址 = p;
            r.文件名 = p.section(QLatin1Char('/'), -1);
            r.文件大小 = QStringLiteral("2.000");
            r.文件类型 = QStringLiteral("mp3");
            ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
        }
        cursor.close();
    }
    show(kDefault);
    ASSERT_TRUE(playListLoader(*form).isLoading());
    lv()->Refresh();
    lv()->setFocus();
    click(0);
    const QPointer<QLineEdit> editor = editCurrent(QStringLiteral("late 3.mp3"));
    ASSERT_TRUE(editor);
    QTest::keyPress(editor, Qt::Key_Return);
    if (editor)
        QTest::keyRelease(editor, Qt::Key_Return);
    waitEditEnded(editor);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !playListLoader(*form).isLoading(); }, 30000));
    QCoreApplication::processEvents();

    // The gone file's record left with the load; the renamed entry is the file's one record.
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(namesIn(folder), QStringList{QStringLiteral("late 3.mp3")});
    const QStringList stored = storedPaths();
    EXPECT_EQ(stored.count(late), 1);
    EXPECT_EQ(stored.count(first), 0);
    EXPECT_EQ(stored.size(), kAddresses + 1);
    EXPECT_EQ(rowKeys().count(late), 1);
    EXPECT_EQ(rowKeys().first(), late);
    EXPECT_EQ(lv()->ListItems().Count(), kAddresses + 1);

    // Cleared, the entry stays away at the next load.
    select({late});
    form->menu清除选中项->trigger();
    EXPECT_EQ(storedPaths().count(late), 0);
    show(kDefault);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !playListLoader(*form).isLoading(); }, 30000));
    EXPECT_EQ(rowKeys().count(late), 0);
    EXPECT_EQ(lv()->ListItems().Count(), kAddresses);
}
