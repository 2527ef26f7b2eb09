// The play list's handlers driven on the real window: rename, sort, keys, click, duplicates,
// selection by type, the result list, export and import.
#include "list_commands_fixture.h"

#include "library/form_sele_file_type.h"
#include "platform/controls/common_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Calls the play list's handlers on a real MainForm and checks the places a change has to reach:
// the rows of ListView1, the stored records and the files on disk. A test usually makes files,
// loads them with album(), picks rows with select() and calls the handler. Message boxes and file
// dialogs take their answers from queues in the test hooks, which have to be filled before the
// handler runs. Model rows count from 0 while ListItems().Item() counts from 1, so a row found by
// key needs one added before it serves as an item index.
int rowOf(MainForm &f, const QString &key)
{
    return f.ListView1->listModel()->rowOfKey(key);
}

} // namespace

TEST_F(ListCommandsTest, RenamingByLabelEditMovesTheFileTheKeyAndTheRecord)
{
    const QString song = makeFile(QStringLiteral("ren/song.mp3"));
    album({song});
    select({song});
    bool cancel = false;
    QString newName = QStringLiteral("New Song.MP3");
    form->ListView1_AfterLabelEdit(cancel, newName);
    const QString renamed = QFileInfo(song).path() + QStringLiteral("/New Song.MP3");
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_EQ(rowKeys(), QStringList{renamed});
    ASSERT_EQ(records(kDefault).size(), 1u);
    EXPECT_EQ(records(kDefault)[0].文件名, QStringLiteral("New Song.MP3"));
    EXPECT_EQ(records(kDefault)[0].文件路径网址, renamed);
    // A new window showing the album again proves that the new name comes from the stored record
    // and was not just left in the old rows.
    restart();
    show(kDefault);
    EXPECT_EQ(rowKeys(), QStringList{renamed});
    EXPECT_EQ(form->ListView1->ListItems().Item(1).Text(), QStringLiteral("New Song.MP3"));
}

TEST_F(ListCommandsTest, RenamingOntoATakenOrBadNameChangesNothing)
{
    // The three sizes tell the files apart: if a refused rename had moved one file over another,
    // the sizes 10 and 20 checked below would no longer match.
    const QString song = makeFile(QStringLiteral("ren/song.mp3"), 10);
    // A name with a leading dot is hidden on Linux, so a directory listing that leaves hidden
    // files out would not notice that the name is taken.
    const QString hidden = makeFile(QStringLiteral("ren/.other.mp3"), 20);
    makeFile(QStringLiteral("ren/taken.mp3"), 30);
    album({song});
    const struct {
        const char *name;
        const char *message;
        bool cancelled;
    } cases[] = {
        {".other.mp3", "同名文件已经存在！请更换其他名称！", false},
        {"taken.mp3", "同名文件已经存在！请更换其他名称！", false},
        {"../up.mp3", "文件名不能为空，不能含有“/”，也不能是“.”或“..”！", true},
        {"..", "文件名不能为空，不能含有“/”，也不能是“.”或“..”！", true},
    };
    for (const auto &c : cases) {
        // Prompts pile up in the hook, so they are cleared to leave this case's message alone in
        // the list.
        MsgBoxTestHook::Clear();
        select({song});
        bool cancel = false;
        QString newName = QString::fromUtf8(c.name);
        form->ListView1_AfterLabelEdit(cancel, newName);
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(cancel, c.cancelled) << c.name;
        // When the edit is not cancelled, newName is what the label will take, so the handler must
        // have put the old name back. After a cancel its value does not matter here.
        if (!c.cancelled) {
            EXPECT_EQ(newName, QStringLiteral("song.mp3")) << c.name;
        }
        EXPECT_EQ(rowKeys(), QStringList{song}) << c.name;
        EXPECT_EQ(QFileInfo(song).size(), 10) << c.name;
        EXPECT_EQ(QFileInfo(hidden).size(), 20) << c.name;
        EXPECT_EQ(records(kDefault)[0].文件路径网址, song) << c.name;
    }
    // From the folder media/ren, "../up.mp3" would have landed here, one level up.
    EXPECT_FALSE(QFileInfo::exists(TestEnv::root() + QStringLiteral("/media/up.mp3")));
}

TEST_F(ListCommandsTest, AnAddressOnlyChangesItsLabel)
{
    album({QStringLiteral("http://h/a.mp3")});
    select({QStringLiteral("http://h/a.mp3")});
    bool cancel = false;
    QString newName = QStringLiteral("b.mp3");
    form->ListView1_AfterLabelEdit(cancel, newName);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(rowKeys(), QStringList{QStringLiteral("http://h/a.mp3")});
    // For an address there is no file to move: the key stays and the record keeps its old name,
    // although the edit itself is accepted.
    EXPECT_EQ(records(kDefault)[0].文件名, QStringLiteral("a.mp3"));
}

TEST_F(ListCommandsTest, HeaderClicksSortAscendingFirstAndFlipTheOneOrderOfTheList)
{
    const QString a = makeFile(QStringLiteral("s/a.mp3"), 9 * 1024);
    const QString b = makeFile(QStringLiteral("s/b.wma"), 10 * 1024);
    const QString c = makeFile(QStringLiteral("s/c.ape"), 100 * 1024);
    // The sizes are chosen so that text order and number order differ: as text, 10.000 and 100.000
    // come before 9.000. The insertion order b, c, a is not sorted either, so a click that did
    // nothing would show.
    insert(kDefault, b, QStringLiteral("10.000"));
    insert(kDefault, c, QStringLiteral("100.000"));
    insert(kDefault, a, QStringLiteral("9.000"));
    album({});
    form->ListView1_ColumnClick(2); // 大小(KB)
    EXPECT_EQ(rowKeys(), (QStringList{a, b, c}));
    form->ListView1_ColumnClick(2);
    EXPECT_EQ(rowKeys(), (QStringList{c, b, a}));
    // The direction belongs to the list and not to a column: ascending, descending, and now
    // ascending again though this column is new. By type that gives ape, mp3, wma, which is c, a,
    // b.
    form->ListView1_ColumnClick(3); // 类型: the order flips again, to ascending
    EXPECT_EQ(rowKeys(), (QStringList{c, a, b}));
    // The marking leaves the order descending: the next click sorts ascending.
    form->menu标明疑似相同文件_Click();
    form->ListView1_ColumnClick(1);
    EXPECT_EQ(rowKeys(), (QStringList{a, b, c}));
}

TEST_F(ListCommandsTest, ClickShowsTheKeyAndReadsTheTagsOfAnUnreadRow)
{
    const QString mp3 = makeFile(QStringLiteral("t/sine.mp3"));
    // QFile::copy does not overwrite an existing file, so the one from makeFile has to go first;
    // its folder remains for the copy.
    QFile::remove(mp3);
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("sine.mp3")), mp3));
    album({mp3});
    select({mp3});
    form->ListView1_Click();
    EXPECT_EQ(panel(2), mp3);
    // Sub item 3 gets its text from the tags of the real sound file, read during the click.
    EXPECT_TRUE(form->ListView1->ListItems().Item(1).SubItems(3).endsWith(QStringLiteral("KHz")));
    form->ListView1->listModel()->setAllSelected(false);
    // With nothing selected, a click must empty the panel and not leave the last key standing.
    form->ListView1_Click();
    EXPECT_EQ(panel(2), QString());
}

TEST_F(ListCommandsTest, TagsGoToTheClickedRowEvenWhenEventsMoveItAway)
{
    const QString first = makeFile(QStringLiteral("t/first.mp3"));
    const QString mp3 = makeFile(QStringLiteral("t/sine.mp3"));
    QFile::remove(mp3);
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("sine.mp3")), mp3));
    album({first, mp3});
    // The index counts from 1, so it starts as 2 for the second row. ShowItemMusicInfo changes it
    // through a reference, and 1 is expected once the row above has gone.
    int index = rowOf(*form, mp3) + 1;
    // The events let through before the read remove the row above it.
    QTimer::singleShot(0, form.get(), [this, first] { form->ListView1->ListItems().Remove(first); });
    form->ShowItemMusicInfo(index);
    // Nothing else here runs the event loop, so the missing first row shows that the timer fired
    // inside ShowItemMusicInfo. Without that the checks below would prove nothing about a moved
    // row.
    ASSERT_EQ(rowKeys(), QStringList{mp3});
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(form->ListView1->ListItems().Item(1).SubItems(3).isEmpty());
}

TEST_F(ListCommandsTest, DeleteAndEnterKeysRecycleAndPlay)
{
    const QString a = makeFile(QStringLiteral("k/a.mp3"));
    album({a, QStringLiteral("http://h/b.mp3")});
    select({a});
    form->ListView1->setFocus();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The event is sent to the widget itself, so the path from key press to handler is covered
    // too; Enter further down calls the handler directly.
    QApplication::sendEvent(form->ListView1, &del);
    EXPECT_EQ(rowKeys(), QStringList{QStringLiteral("http://h/b.mp3")});
    EXPECT_FALSE(QFileInfo::exists(a));
    // The file is moved to the trash folder under the data home, not erased.
    EXPECT_TRUE(QFileInfo::exists(TestEnv::dataHome() + QStringLiteral("/Trash/files/a.mp3")));
    // A row whose file is gone plays nothing: the engine only marks it.
    const QString gone = TestEnv::root() + QStringLiteral("/media/k/gone.mp3");
    form->ListView1->ListItems().Add(gone, QStringLiteral("gone.mp3"));
    select({gone});
    // Set beforehand so that the false expected after Enter can come from nothing but the start of
    // playing.
    form->StopFlag = true;
    int enter = 13;
    form->ListView1_KeyDown(enter, 0);
    EXPECT_FALSE(form->StopFlag);
    EXPECT_EQ(form->PlayingKey, gone);
}

TEST_F(ListCommandsTest, DuplicateMarkingCountsAndColoursAndTheRedOnesCanBeSelected)
{
    // Alike means the same size and the same type in any case: a and b share 4096 bytes, shown as
    // 4.000, though folder and name differ. The third has the type but not the size.
    const QString a = makeFile(QStringLiteral("d/a.mp3"), 4096);
    const QString b = makeFile(QStringLiteral("d/other/b.MP3"), 4096);
    const QString c = makeFile(QStringLiteral("d/c.mp3"), 8192);
    insert(kDefault, a, QStringLiteral("4.000"));
    insert(kDefault, b, QStringLiteral("4.000"));
    insert(kDefault, c, QStringLiteral("8.000"));
    album({});
    form->menu标明疑似相同文件_Click();
    // The count leaves out the first file of a group, so two alike files make one duplicate. Both
    // rows are coloured, which is why selecting the red ones reports 2.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("有疑似相同文件：1个。")});
    EXPECT_EQ(MsgBoxTestHook::Records().last().buttons, Vb::vbInformation);
    MsgBoxTestHook::Clear();
    form->menu选中全部红色项_Click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("共选中2条。")});
    QStringList selected;
    for (int i : form->ListView1->ListItems().SelectedIndices())
        selected << form->ListView1->ListItems().Item(i).Key();
    selected.sort();
    EXPECT_EQ(selected, (QStringList{a, b}));
    form->menu选中全部_Click();
    EXPECT_EQ(form->ListView1->listModel()->selectedCount(), 3);
}

TEST_F(ListCommandsTest, SelectionByTypeOffersEachTypeOnceAndSelectsTheTickedOnes)
{
    const QString a = makeFile(QStringLiteral("y/a.mp3"));
    const QString b = makeFile(QStringLiteral("y/b.MP3"));
    const QString c = makeFile(QStringLiteral("y/c.wma"));
    album({a, b, c, QStringLiteral("http://h/x.")}); // the last has no type
    // This row is selected in advance to show that the choice by type replaces the old selection:
    // it must be missing from the result below.
    select({c});
    QStringList offered;
    onModal("FormSeleFileType", [&offered](QWidget *w) {
        auto *f = static_cast<FormSeleFileType *>(w);
        for (int i = 0; i < f->List1->count(); ++i)
            offered << f->List1->item(i)->text();
        // Item 0 is mp3. Ticking it has to select b.MP3 as well, since types that differ in case
        // are offered as one.
        f->List1->item(0)->setCheckState(Qt::Checked);
        f->Command1->click();
    });
    form->menu选中指定类型文件_Click();
    EXPECT_EQ(offered, (QStringList{"mp3", "wma"}));
    QStringList selected;
    for (int i : form->ListView1->ListItems().SelectedIndices())
        selected << form->ListView1->ListItems().Item(i).Key();
    selected.sort();
    EXPECT_EQ(selected, (QStringList{a, b}));
    // Cancelling keeps the selection.
    onModal("FormSeleFileType", [](QWidget *w) { static_cast<FormSeleFileType *>(w)->Command2->click(); });
    form->menu选中指定类型文件_Click();
    EXPECT_EQ(form->ListView1->listModel()->selectedCount(), 2);
}

TEST_F(ListCommandsTest, TheResultListRefusesEditingAndIsCleared)
{
    form->ListView2->ListItems().Add(QStringLiteral("http://h/r"), QStringLiteral("r"));
    bool cancel = false;
    form->ListView2_BeforeLabelEdit(cancel);
    EXPECT_TRUE(cancel);
    form->ListView2->setSelectedItem(form->ListView2->ListItems().Item(1));
    form->ListView2->StartLabelEdit();
    // An open label editor would be a QLineEdit child of the list, so finding none means that the
    // edit never began.
    EXPECT_TRUE(form->ListView2->findChildren<QLineEdit *>().isEmpty());
    form->menu清空列表LV2_Click();
    EXPECT_EQ(form->ListView2->ListItems().Count(), 0);
}

TEST_F(ListCommandsTest, ExportAndImportKeepEveryFieldAndTheOrder)
{
    const QString a = makeFile(QStringLiteral("x/a->b.mp3"));
    album({QStringLiteral("http://h/z.mp3?q=a->b"), a});
    // This text exists in the row alone and not in the record, so it can return after the import
    // only by way of the file.
    form->ListView1->listModel()->setSubItem(0, 1, QStringLiteral("下载出错"));
    const QString file = TestEnv::root() + QStringLiteral("/list.txt");
    // No to the question about addresses only selects the full form, which carries all fields. The
    // answer and the file name are both queued now because the handler asks for them in one call.
    MsgBoxTestHook::QueueAnswer(Vb::vbNo);
    CommonDialogTestHook::QueueAnswer({{file}, 0});
    form->menu导出网址列表l2_Click();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("仅导出网址吗？"), QStringLiteral("网址列表已经导出到文件：") + file}));
    const QStringList before = rowKeys();
    form->ListView1->ListItems().Clear();
    CommonDialogTestHook::QueueAnswer({{file}, 0});
    form->menu导入网址列表l2_Click();
    EXPECT_EQ(rowKeys(), before);
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("下载出错"));
    EXPECT_EQ(form->ListView1->ListItems().Item(2).Text(), QStringLiteral("a->b.mp3"));
    // The icon is chosen from the key when a row is imported: the local file must not get the
    // network icon, while the address in row 1 must.
    EXPECT_NE(form->ListView1->ListItems().Item(2).SmallIcon(), QStringLiteral("网络通用文件"));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SmallIcon(), QStringLiteral("网络通用文件"));
    EXPECT_EQ(panel(3), QStringLiteral("文件数：2"));
    // The import's flags carry over: the export's save dialog now asks before replacing.
    MsgBoxTestHook::QueueAnswer(Vb::vbYes);
    // Drops the records of the two earlier dialogs, so that the last record below belongs to this
    // export.
    CommonDialogTestHook::Clear();
    CommonDialogTestHook::QueueAnswer({{file}, 0});
    form->menu导出网址列表l2_Click();
    ASSERT_FALSE(CommonDialogTestHook::Records().isEmpty());
    EXPECT_TRUE(CommonDialogTestHook::Records().last().flags & Cdl::cdlOFNOverwritePrompt);
}

TEST_F(ListCommandsTest, AddressOnlyExportWritesTheAddressesAsTheyAre)
{
    // These keys hold percent codes, a bare percent sign, an arrow and a leading blank. The
    // address-only form must write all of them without escaping, so other programs can use the
    // lines directly.
    const QStringList keys{QStringLiteral("http://127.0.0.1:9/a%20b.mp3"), QStringLiteral("http://h/100%.mp3?x=a->b"),
                           makeFile(QStringLiteral("x/ a %25.mp3"))};
    album(keys);
    const QString file = TestEnv::root() + QStringLiteral("/addresses.txt");
    MsgBoxTestHook::QueueAnswer(Vb::vbYes);
    CommonDialogTestHook::QueueAnswer({{file}, 0});
    form->menu导出网址列表l2_Click();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("仅导出网址吗？"), QStringLiteral("网址列表已经导出到文件：") + file}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected text is built from the rows in their shown order, each followed by a CRLF, the
    // last one too.
    QStringList wanted = rowKeys();
    ASSERT_EQ(wanted.size(), 3);
    EXPECT_EQ(QString::fromUtf8(f.readAll()), wanted.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST_F(ListCommandsTest, ACancelledImportReadsNothingAgain)
{
    const QString file = TestEnv::root() + QStringLiteral("/l.txt");
    {
        // The inner block closes the file at its end, which flushes the line to disk before the
        // import reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("http://h/1.mp3->1.mp3\r\n");
    }
    album({});
    CommonDialogTestHook::QueueAnswer({{file}, 0});
    form->menu导入网址列表l2_Click();
    EXPECT_EQ(rowKeys(), QStringList{QStringLiteral("http://h/1.mp3")});
    form->ListView1->ListItems().Clear();
    // The first import succeeded with a real file name. If the handler fell back on that name
    // after the cancel, its row would reappear in the cleared list.
    CommonDialogTestHook::QueueCancel();
    form->menu导入网址列表l2_Click();
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_EQ(panel(3), QStringLiteral("文件数：0"));
}

TEST_F(ListCommandsTest, AnExportThatCannotBeWrittenSaysSo)
{
    album({QStringLiteral("http://h/a.mp3")});
    MsgBoxTestHook::QueueAnswer(Vb::vbNo);
    CommonDialogTestHook::QueueAnswer({{TestEnv::root() + QStringLiteral("/no/such/folder/l.txt")}, 0});
    form->menu导出网址列表l2_Click();
    // The first prompt is the question about addresses only and the second the error, so the size
    // is asserted before last() is taken.
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_TRUE(prompts().last().startsWith(QStringLiteral("导出列表出错："))) << prompts().last().toStdString();
    // An empty list asks and does nothing more.
    form->ListView1->ListItems().Clear();
    MsgBoxTestHook::Clear();
    CommonDialogTestHook::Clear();
    // No answers are queued this time: with no rows the handler stops after its question, before
    // it opens a save dialog.
    form->menu导出网址列表l2_Click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("仅导出网址吗？")});
    EXPECT_TRUE(CommonDialogTestHook::Records().isEmpty());
}

TEST_F(ListCommandsTest, TheDragFlagFollowsTheLeftButtonAlone)
{
    album({QStringLiteral("http://h/a.mp3")});
    QWidget *vp = form->ListView1->viewport();
    const QPoint below(5, vp->height() - 2); // under the last row: no drag of rows starts
    const struct {
        Qt::MouseButtons buttons;
        // Left and right together give false, so testing for the left bit alone would not do. The
        // last move turns the flag on again, to give the release below something to clear.
        bool active;
    } moves[] = {{Qt::LeftButton, true}, {Qt::LeftButton | Qt::RightButton, false}, {Qt::RightButton, false},
                 {Qt::NoButton, false}, {Qt::LeftButton, true}};
    for (const auto &m : moves) {
        // A move event names no button of its own; the buttons held down are passed in the
        // argument after it, and those decide the flag.
        QMouseEvent move(QEvent::MouseMove, below, vp->mapToGlobal(below), Qt::NoButton, m.buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        EXPECT_EQ(form->ListDragActive, m.active) << int(m.buttons);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, below, vp->mapToGlobal(below), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &up);
    EXPECT_FALSE(form->ListDragActive);
}
