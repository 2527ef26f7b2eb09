// The play list driven by hand on the shown window: renaming in place with keys and clicks,
// and what playing leaves selected for the next delete.
#include "list_by_hand_fixture.h"

TEST_F(ListByHandTest, RenameActsOnTheEditedRowEvenWhenAnotherIsSelected)
{
    const QString first = makeFile(QStringLiteral("hand/first.mp3"), 11);
    const QString second = makeFile(QStringLiteral("hand/second.mp3"), 22);
    const QString third = makeFile(QStringLiteral("hand/third.mp3"), 33);
    const QString folder = QFileInfo(first).path();
    album({first, second, third});
    click(1);
    click(0, Qt::ControlModifier);
    // Ctrl+Space drops the current row from the selection: first.mp3 stays current only.
    QTest::keyClick(lv(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(lv()->currentIndex().row(), 0);
    ASSERT_FALSE(selected(0));
    ASSERT_TRUE(selected(1));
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
    restart();
    show(kDefault);
    EXPECT_EQ(sortedKeys(), (QStringList{renamed, second, third}));
}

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
        form->PlayingKey.clear();
        form->StopFlag = true;
        MsgBoxTestHook::Clear();
        album({song});
        click(0);
        const QPointer<QLineEdit> editor = editCurrent(QString::fromUtf8(c.typed));
        ASSERT_TRUE(editor) << c.typed;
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
        form->menu清空播放列表_Click();
        QFile::remove(now);
    }
}

TEST_F(ListByHandTest, PlayingLeavesOnlyThePlayedRowSelectedForTheNextDelete)
{
    QStringList files;
    for (const char *name : {"one.vob", "two.vob", "three.vob", "four.vob"})
        files << makeFile(QStringLiteral("play/") + QString::fromLatin1(name));
    album(files);
    form->menu播放方式_Click(3); // 顺序播放
    form->Timer1.stop();
    QTest::mouseDClick(lv()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    ASSERT_EQ(form->PlayingKey, files[0]);
    // The advance runs on its own timer, faster here, until it reaches the last row.
    QObject::connect(&form->Timer1, &QTimer::timeout, form.get(), [this] {
        if (form->PlayIndex == 4)
            form->Timer1.stop();
    });
    form->Timer1.start(20);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !form->Timer1.isActive(); }, 30000));
    ASSERT_EQ(form->PlayIndex, 4);
    EXPECT_EQ(form->PlayingKey, files[3]);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(selected(r), r == 3) << r;
    EXPECT_EQ(lv()->currentIndex().row(), 3);
    MsgBoxTestHook::Clear();
    form->menu删除到回收站_Click();
    EXPECT_EQ(rowKeys(), files.mid(0, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(files[i])) << i;
    EXPECT_FALSE(QFileInfo::exists(files[3]));
}
