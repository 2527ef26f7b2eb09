// The list search window on the real main window and database.
#include "list_commands_fixture.h"

#include "library/form_find_list.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

// Runs the two list searches from their menu handlers and checks what lands in ListView2 and, for
// the search of all albums, which records stay stored. A test fills albums, hands onModal the
// answers for the search dialog, and then calls the menu handler; onModal has to come first,
// because the handler opens the dialog and the checks follow as soon as it returns. Result keys
// are read from rows numbered from 1 and then sorted, so expected lists are written in sorted
// order and say nothing about the order of the hits.
QStringList resultKeys(MainForm &f)
{
    QStringList out;
    for (int i = 1; i <= f.ListView2->ListItems().Count(); ++i)
        out << f.ListView2->ListItems().Item(i).Key();
    out.sort();
    return out;
}

// 在当前专辑中查找 on the name column, answered as a user would.
void findNameInAlbum(MainForm &f, const QString &text)
{
    ListCommandsTest::onModal("FormFindList", [text](QWidget *w) {
        auto *find = static_cast<FormFindList *>(w);
        find->Combo1->setCurrentIndex(0);
        find->Text1->setText(text);
        find->Command1->click();
    });
    f.menu在当前专辑中查找_Click();
}

} // namespace

TEST_F(ListCommandsTest, SearchInTheAlbumMatchesOneColumnInAnyCaseAndHitsAccumulateOnce)
{
    // Just the first of these has the type mp3, written in another case. The third has mp3 in its
    // name but is an ogg, so a hit on it would mean the search looked beyond the chosen column.
    const QString a = makeFile(QStringLiteral("f/a.MP3"));
    const QString b = makeFile(QStringLiteral("f/b.wma"));
    const QString c = makeFile(QStringLiteral("f/mp3 song.ogg"));
    album({a, b, c});
    form->SSTab1->setTab(0);
    QString frameCaption;
    bool frame2Hidden = false;
    // The same search runs twice, yet the result list must hold the file once: a key already
    // listed is not added again.
    for (int round = 0; round < 2; ++round) {
        onModal("FormFindList", [&](QWidget *w) {
            auto *f = static_cast<FormFindList *>(w);
            frameCaption = f->Frame1->title();
            frame2Hidden = !f->Frame2->isVisible();
            f->Combo1->setCurrentText(QStringLiteral("类型"));
            f->Text1->setText(QStringLiteral("mp3"));
            // Enter in the search text starts the search.
            QTest::keyClick(f->Text1, Qt::Key_Return);
        });
        form->menu在当前专辑中查找_Click();
    }
    EXPECT_EQ(frameCaption, QStringLiteral("在专辑:默认专辑 中查找"));
    EXPECT_TRUE(frame2Hidden);
    EXPECT_EQ(resultKeys(*form), QStringList{a});
    // Tab 0 was set before the searches, so 1 here shows that a search switches the tab. The three
    // album rows must be untouched by it.
    EXPECT_EQ(form->SSTab1->Tab(), 1);
    EXPECT_EQ(rowKeys().size(), 3);
    // The name column finds the other one; the earlier hit stays.
    findNameInAlbum(*form, QStringLiteral("SONG"));
    EXPECT_EQ(resultKeys(*form), (QStringList{a, c}));
}

TEST_F(ListCommandsTest, FoundRowsShowTheirWholeNamesInEitherSearch)
{
    const QStringList names{
        QStringLiteral("一首名字相当长的歌曲，长到表头装不下，再长一些也无妨 long name one.mp3"),
        QStringLiteral("another rather long file name that needs a wide column, wider than the one it starts with two.wma")};
    QStringList paths;
    for (const QString &n : names)
        paths << makeFile(QStringLiteral("f/") + n);
    album(paths);
    const struct {
        const char *search;
        // The window comes in as an argument because restart() is called before each search, after
        // this table has been built.
        std::function<void(MainForm &)> run;
    } searches[] = {
        {"在当前专辑中查找", [](MainForm &f) { findNameInAlbum(f, QStringLiteral("long")); }},
        {"在所有专辑中查找", [](MainForm &f) {
             ListCommandsTest::onModal("FormFindList", [](QWidget *w) {
                 auto *find = static_cast<FormFindList *>(w);
                 find->Text2->setText(QStringLiteral("long"));
                 find->Command3->click();
             });
             f.menu在所有专辑中查找_Click();
         }},
    };
    for (const auto &s : searches) {
        SCOPED_TRACE(s.search);
        // Each search starts from the columns a new window has.
        testers.clear();
        restart();
        watch();
        show(kDefault);
        form->show();
        form->SSTab1->setTab(0);
        s.run(*form);
        ASSERT_EQ(form->ListView2->ListItems().Count(), 2);
        QApplication::processEvents();
        // Each column is at least as wide as the view itself would make it for its cells.
        ListView *results = form->ListView2;
        // sizeHintForColumn is public in QAbstractItemView, while Qt's tree and table views
        // redeclare it as protected, hence the base-class pointer.
        const QAbstractItemView *view = results;
        for (int c = 0; c < results->header()->count(); ++c)
            EXPECT_GE(results->header()->sectionSize(c), view->sizeHintForColumn(c)) << "column " << c;
        for (const QString &n : names)
            EXPECT_GT(results->header()->sectionSize(0), results->fontMetrics().horizontalAdvance(n));
    }
}

TEST_F(ListCommandsTest, AnEmptySearchKeepsTheWindowOpen)
{
    album({QStringLiteral("http://h/a.mp3")});
    bool stayedOpen = false;
    onModal("FormFindList", [&stayedOpen](QWidget *w) {
        auto *f = static_cast<FormFindList *>(w);
        f->Command1->click();
        // Visibility is read between the two clicks: Command2 dismisses the dialog so that the
        // handler can return, and a later reading would give false either way.
        stayedOpen = f->isVisible();
        f->Command2->click();
    });
    form->menu在当前专辑中查找_Click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(form->ListView2->ListItems().Count(), 0);
}

TEST_F(ListCommandsTest, SearchInAllAlbumsListsEveryAlbumAndDropsOnlySurelyGoneFiles)
{
    addAlbum(QStringLiteral("其他"));
    const QString here = makeFile(QStringLiteral("all/here song.mp3"));
    const QString gone = makeFile(QStringLiteral("all/gone song.mp3"));
    const QString offline = makeFile(QStringLiteral("usb/stick/offline song.mp3"));
    // A name ending in a blank is found where it is, not taken for a missing one.
    const QString blank = makeFile(QStringLiteral("all/blank song.mp3 "));
    makeFile(QStringLiteral("all/unrelated.mp3"));
    insert(QStringLiteral("其他"), blank);
    insert(kDefault, here);
    insert(QStringLiteral("其他"), gone);
    insert(QStringLiteral("其他"), offline);
    // The size given here is 未知, which the result row must show as an empty sub item.
    insert(QStringLiteral("其他"), QStringLiteral("http://h/net song.mp3"), QStringLiteral("未知"));
    insert(kDefault, QStringLiteral("/x/nothing.mp3"));
    // Two kinds of absence: this file is missing from a folder that still exists, while the next
    // line takes away the whole folder, as unplugging a stick would. The first loses its record;
    // the second keeps it, although it is not listed as a hit.
    QFile::remove(gone);
    QDir(TestEnv::root() + QStringLiteral("/media/usb/stick")).removeRecursively();
    bool frame1Hidden = false;
    onModal("FormFindList", [&frame1Hidden](QWidget *w) {
        auto *f = static_cast<FormFindList *>(w);
        frame1Hidden = !f->Frame1->isVisible();
        f->Text2->setText(QStringLiteral("SONG"));
        f->Command3->click();
    });
    form->menu在所有专辑中查找_Click();
    EXPECT_TRUE(frame1Hidden);
    EXPECT_EQ(resultKeys(*form), (QStringList{blank, here, QStringLiteral("http://h/net song.mp3")}));
    const ListItem net = form->ListView2->ListItems().Item(QStringLiteral("http://h/net song.mp3"));
    EXPECT_EQ(net.SubItems(1), QString()); // not a number
    EXPECT_EQ(form->SSTab1->Tab(), 1);
    QStringList stored;
    for (const auto &r : records(QStringLiteral("其他")))
        stored << r.文件路径网址;
    stored.sort();
    EXPECT_EQ(stored, (QStringList{blank, offline, QStringLiteral("http://h/net song.mp3")}));
}

TEST_F(ListCommandsTest, SpacesAloneAreNoSearchAndEnterInTheNameBoxDoesNothing)
{
    insert(kDefault, QStringLiteral("http://h/a.mp3"));
    bool stayedOpen = false;
    onModal("FormFindList", [&stayedOpen](QWidget *w) {
        auto *f = static_cast<FormFindList *>(w);
        f->Text2->setText(QStringLiteral("   "));
        f->Command3->click();
        f->Text2->setText(QStringLiteral("a"));
        QTest::keyClick(f->Text2, Qt::Key_Return);
        stayedOpen = f->isVisible();
        f->Command4->click();
    });
    form->menu在所有专辑中查找_Click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(form->ListView2->ListItems().Count(), 0);
}
