// Playing while the user works the list by hand: the name editor that the next entry must not
// end, and the row a played or handed-over entry leaves current for F2 and Shift+click.
#include "list_by_hand_fixture.h"

#include "platform/media/media_control.h"
#include "shell/start_line.h"

#include <QTimer>

#include <functional>

namespace {

class ListPlayByHandTest : public ListByHandTest {
public:
    void SetUp() override
    {
        // Real players without a sound device, faster than real time.
        MediaControl::Options options;
        options.audioOutput = QStringLiteral("null");
        options.untimed = true;
        MediaControl::setDefaultOptions(options);
        ListByHandTest::SetUp();
    }

    void TearDown() override
    {
        form->卸载所有窗口();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ListByHandTest::TearDown();
        MediaControl::resetDefaultOptions();
    }

    // A copy of a real clip under the test's media folder.
    static QString clipAs(const QString &relative)
    {
        const QString path = makeFile(relative, 1);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("sine.mp3")), path));
        return path;
    }

    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int r = 0; r < lv()->listModel()->count(); ++r)
            if (selected(r))
                rows << r;
        return rows;
    }

    // F2 opens the editor on the current row; Escape drops it. The row it opened on.
    int rowF2Edits()
    {
        QTest::keyClick(lv(), Qt::Key_F2);
        const QPointer<QLineEdit> editor = waitEditor();
        if (!editor)
            return -1;
        const int row = lv()->currentIndex().row();
        const QString text = editor->text();
        QTest::keyClick(editor, Qt::Key_Escape);
        waitEditEnded(editor);
        return lv()->ListItems().Item(row + 1).Text() == text ? row : -1;
    }
};

} // namespace

TEST_F(ListPlayByHandTest, TheNextEntryLeavesAHalfTypedNameToTheUser)
{
    const QString first = clipAs(QStringLiteral("adv/first.mp3"));
    const QString second = clipAs(QStringLiteral("adv/second.mp3"));
    const QString song = clipAs(QStringLiteral("adv/中文歌.mp3"));
    const QString folder = QFileInfo(first).path();
    album({first, second, song});
    form->menu播放方式_Click(3); // 顺序播放
    form->Timer1.stop();
    QTest::mouseDClick(lv()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(0));
    ASSERT_EQ(form->PlayingKey, first);

    const QPointer<QLineEdit> editor = editByClicks(2);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->text(), QStringLiteral("中文歌.mp3"));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral("123"));

    // The first entry plays to its end; the auto-advance moves on to the second.
    QObject::connect(&form->Timer1, &QTimer::timeout, form.get(), [this] {
        if (form->PlayIndex == 2)
            form->Timer1.stop();
    });
    form->Timer1.start(100);
    ASSERT_TRUE(TestEnv::waitFor([&] { return form->PlayIndex == 2 && !form->Timer1.isActive(); }, 30000));
    EXPECT_EQ(form->PlayingKey, second);
    QCoreApplication::processEvents();

    ASSERT_TRUE(editor && editor->isVisible()) << "the advance ended the edit";
    EXPECT_EQ(editor->text(), QStringLiteral("中文歌.mp3123"));
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("first.mp3"), QStringLiteral("second.mp3"),
                                            QStringLiteral("中文歌.mp3")}));
    EXPECT_EQ(storedPaths(), (QStringList{first, second, song}));
    EXPECT_EQ(selectedRows(), QList<int>{1});

    // The rest of the name goes where the user types it; only Enter renames.
    QTest::keyClicks(editor, QStringLiteral("456"));
    QTest::keyClick(editor, Qt::Key_Return);
    waitEditEnded(editor);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    const QString renamed = folder + QStringLiteral("/中文歌.mp3123456");
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("first.mp3"), QStringLiteral("second.mp3"),
                                            QStringLiteral("中文歌.mp3123456")}));
    EXPECT_EQ(storedPaths(), (QStringList{first, second, renamed}));
    EXPECT_EQ(lv()->ListItems().Item(3).Text(), QStringLiteral("中文歌.mp3123456"));
    // Once the edit is over the played row is the current one.
    EXPECT_EQ(lv()->currentIndex().row(), 1);
    EXPECT_EQ(selectedRows(), QList<int>{1});
}

TEST_F(ListPlayByHandTest, APlayedRowIsWhereF2AndShiftClickStart)
{
    // Entries no engine plays: each play moves on at once.
    QStringList files;
    for (int i = 1; i <= 8; ++i)
        files << makeFile(QStringLiteral("anchor/%1.vob").arg(i));
    album(files);
    form->menu播放方式_Click(3); // 顺序播放
    form->Timer1.stop();
    const struct {
        const char *how;
        std::function<void()> play; // plays the row after PlayIndex
    } ways[] = {
        {"next", [this] { form->menu播放下一首->trigger(); }},
        {"auto-advance",
         [this] {
             const long from = form->PlayIndex;
             // One tick moves on; the timer stops right after it.
             QObject once;
             QObject::connect(&form->Timer1, &QTimer::timeout, &once, [this, from] {
                 if (form->PlayIndex != from)
                     form->Timer1.stop();
             });
             form->StopFlag = false;
             form->Timer1.start(20);
             EXPECT_TRUE(TestEnv::waitFor([&] { return !form->Timer1.isActive(); }, 30000));
         }},
    };
    for (const auto &w : ways) {
        click(0);
        form->PlayIndex = 3;
        w.play();
        ASSERT_EQ(form->PlayIndex, 4) << w.how;
        ASSERT_EQ(form->PlayingKey, files[3]) << w.how;
        EXPECT_EQ(selectedRows(), QList<int>{3}) << w.how;
        EXPECT_EQ(rowF2Edits(), 3) << w.how;
        click(5, Qt::ShiftModifier);
        EXPECT_EQ(selectedRows(), (QList<int>{3, 4, 5})) << w.how;
    }
}

TEST_F(ListPlayByHandTest, AHandedOverEntryIsWhereF2AndShiftClickStart)
{
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files << makeFile(QStringLiteral("handover/%1.vob").arg(i));
    album(files);
    form->Timer1.stop();
    click(0);
    // A later start hands its file over to this window.
    const QString added = clipAs(QStringLiteral("handover/added.mp3"));
    StartLine::handle(*form, added);
    const int last = int(files.size());
    ASSERT_EQ(rowKeys().size(), last + 1);
    ASSERT_EQ(rowKeys().last().toStdString(), added.toStdString()) << rowKeys().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(selectedRows(), QList<int>{last});
    EXPECT_EQ(rowF2Edits(), last);
    click(last - 2, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (QList<int>{last - 2, last - 1, last}));
}
