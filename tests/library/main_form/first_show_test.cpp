// A real start shows its window before the selected album's play list is loaded, and the
// command lines wait for that list.
#include "shell/first_show.h"
#include "tests/library/main_form/library_fixture.h"

namespace {

struct Deferring {
    Deferring() { FirstShow::setDeferring(true); }
    ~Deferring() { FirstShow::setDeferring(false); }
};

} // namespace

TEST_F(LibraryTest, SelectedAlbumLoadsAfterTheWindowPaintsAndBeforeCommandLines)
{
    const QString album = nodeTexts().value(0);
    ASSERT_FALSE(album.isEmpty());
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (int i = 0; i < 3; ++i) {
            ModuleDataBase::MediaRecord r;
            r.专辑名 = album;
            r.文件名 = QStringLiteral("Track %1.mp3").arg(i);
            r.文件路径网址 = QStringLiteral("http://h/Track %1.mp3").arg(i);
            r.文件类型 = QStringLiteral("mp3");
            ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
        }
    }
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();

    Deferring deferring;
    form = std::make_unique<MainForm>();
    form->show();
    form->Form_Load();
    QStringList seen;
    FirstShow::whenDone([&] { seen << QStringLiteral("rows %1").arg(form->ListView1->ListItems().Count()); });
    // The tree is there at once; the list and the command lines wait.
    EXPECT_EQ(nodeTexts().value(0), album);
    EXPECT_EQ(form->ListView1->ListItems().Count(), 0);
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(TestEnv::waitFor([&] { return !seen.isEmpty(); }, 10000));
    EXPECT_EQ(seen, QStringList {QStringLiteral("rows 3")});
    // Once done, later callbacks run at once.
    FirstShow::whenDone([&] { seen << QStringLiteral("later"); });
    EXPECT_EQ(seen.size(), 2);
}
