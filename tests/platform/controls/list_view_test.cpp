/*
 * Drives a ListView through its one-based item collection and checks the outcome on three levels:
 * the ListItem handles, the zero-based ListViewModel, and the selection, editor and signals a user
 * would see. Added rows are counted by the collection at once, while the model's row count and the
 * view's selection catch up on Refresh, syncSelection or the event loop, so tests flush before
 * they look at the view. Two small helpers fill a list with predictable keys and read the keys
 * back in row order. Tests that click, hit-test or edit show the widget first, since they need
 * rows that are laid out.
 */
#include "platform/controls/list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Readable failures for texts.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Walks the one-based indices from 1 to Count() inclusive, so the result is in the current row
// order and its element p belongs to item p + 1.
QStringList keys(ListView &lv)
{
    QStringList out;
    for (int i = 1; i <= lv.ListItems().Count(); ++i)
        out << lv.ListItems().Item(i).Key();
    return out;
}

// Adds rows k1 to kn with texts t1 to tn, so until a row is removed, inserted or sorted the number
// in a key equals its index. ASSERT_FALSE returns from this helper alone: a failed Add stops the
// filling but not the calling test.
void fill(ListView &lv, int n)
{
    for (int i = 1; i <= n; ++i)
        ASSERT_FALSE(lv.ListItems().Add(QStringLiteral("k%1").arg(i), QStringLiteral("t%1").arg(i)).isNull());
}

} // namespace

TEST(ListView, KeysAreUniqueAndATakenKeyAddsNothing)
{
    ListView lv;
    auto items = lv.ListItems();
    ListItem a = items.Add(QStringLiteral("/music/a.mp3"), QStringLiteral("a"));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(items.Add(QStringLiteral("/music/b.mp3"), QStringLiteral("b")).isNull());
    // A refused Add shows itself by a null handle, both when appending and when inserting at an
    // index. The count stays at 2 and item 1 keeps its text, so the existing row is not
    // overwritten either.
    EXPECT_TRUE(items.Add(QStringLiteral("/music/a.mp3"), QStringLiteral("again")).isNull());
    EXPECT_TRUE(items.Add(1, QStringLiteral("/music/b.mp3"), QStringLiteral("again")).isNull());
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Item(1).Text(), QStringLiteral("a"));
    // Keys are compared exactly: another case is another key.
    EXPECT_FALSE(items.Add(QStringLiteral("/music/A.mp3"), QStringLiteral("A")).isNull());
    // Items without a key do not collide.
    EXPECT_FALSE(items.Add(QString(), QStringLiteral("x")).isNull());
    EXPECT_FALSE(items.Add(QString(), QStringLiteral("y")).isNull());
    // The two first rows, the one with the capital A and the two without a key make 5.
    EXPECT_EQ(items.Count(), 5);
    // Renaming onto a taken key fails and keeps the old key.
    EXPECT_FALSE(a.setKey(QStringLiteral("/music/b.mp3")));
    EXPECT_EQ(a.Key(), QStringLiteral("/music/a.mp3"));
    EXPECT_TRUE(a.setKey(QStringLiteral("/music/c.mp3")));
    // The key lookup follows the rename: the new key leads to the same item as the handle, and the
    // old key finds nothing.
    EXPECT_EQ(items.Item(QStringLiteral("/music/c.mp3")), a);
    EXPECT_TRUE(items.Item(QStringLiteral("/music/a.mp3")).isNull());
    // A removed key is free again; a bulk add skips taken keys, its own repeats included.
    EXPECT_TRUE(items.Remove(QStringLiteral("/music/b.mp3")));
    // Removing b.mp3 leaves 4 rows. Of the four entries, b.mp3 is free and goes in, c.mp3 is held
    // by the renamed row, the first /n goes in and the second repeats it. So 2 are added and the
    // list has 6.
    EXPECT_EQ(items.AddMany({{QStringLiteral("/music/b.mp3"), QStringLiteral("b2"), {}, {}, {}},
                             {QStringLiteral("/music/c.mp3"), QStringLiteral("dup"), {}, {}, {}},
                             {QStringLiteral("/n"), QStringLiteral("n"), {}, {QStringLiteral("1.000")}, 7},
                             {QStringLiteral("/n"), QStringLiteral("n again"), {}, {}, {}}}),
              2);
    EXPECT_EQ(items.Count(), 6);
    // Sub items count from 1, so this is the first string of the list in the entry. The text 1.000
    // and the tag 7 also show that the first /n was kept, as its repeat carries neither.
    EXPECT_EQ(items.Item(QStringLiteral("/n")).SubItems(1), QStringLiteral("1.000"));
    EXPECT_EQ(items.Item(QStringLiteral("/n")).Tag().toInt(), 7);
}

namespace {
// Folds a key to lower case: enough to see the list compare by the fold.
QString lowerFold(const QString &key)
{
    return key.toLower();
}
} // namespace

TEST(ListView, AKeyFoldDecidesWhichKeysAreTheSameRow)
{
    ListView lv;
    ListViewModel *model = lv.listModel();
    // The fold is set while the list is still empty, so the keys below are all entered under it.
    model->setKeyFold(lowerFold);
    auto items = lv.ListItems();
    ASSERT_FALSE(items.Add(QStringLiteral("Http://H/A"), QStringLiteral("a")).isNull());
    ASSERT_FALSE(items.Add(QStringLiteral("http://h/b"), QStringLiteral("b")).isNull());
    EXPECT_TRUE(items.Add(QStringLiteral("HTTP://H/A"), QStringLiteral("again")).isNull());
    // The model counts rows from 0, so this is the row the collection calls item 1.
    EXPECT_EQ(model->rowOfKey(QStringLiteral("http://h/a")), 0);
    // Keys keep the spelling they were given.
    EXPECT_EQ(items.Item(1).Key(), QStringLiteral("Http://H/A"));
    // After a removal and a sort the rows are still found by any spelling.
    model->removeAt(0);
    ASSERT_FALSE(items.Add(QStringLiteral("http://h/0"), QStringLiteral("0")).isNull());
    model->sort(0);
    EXPECT_EQ(model->rowOfKey(QStringLiteral("HTTP://H/B")), 1);
    EXPECT_EQ(model->rowOfKey(QStringLiteral("Http://h/0")), 0);
    // Another spelling of a row's own key is no clash; another row's key is.
    ListItem b = items.Item(2);
    EXPECT_TRUE(b.setKey(QStringLiteral("HTTP://H/B")));
    EXPECT_FALSE(b.setKey(QStringLiteral("HTTP://H/0")));
    EXPECT_EQ(b.Key(), QStringLiteral("HTTP://H/B"));
    EXPECT_TRUE(items.Remove(QStringLiteral("http://h/b")));
    EXPECT_FALSE(model->containsKey(QStringLiteral("HTTP://H/B")));
    // Without the fold, keys compare exactly again.
    model->setKeyFold(nullptr);
    EXPECT_FALSE(items.Add(QStringLiteral("HTTP://H/0"), QStringLiteral("exact")).isNull());
}

TEST(ListView, OneBasedIndicesStayRightAfterRemovals)
{
    ListView lv;
    fill(lv, 12);
    auto items = lv.ListItems();
    // The handles are taken before the removals, to see that they follow their item and not the
    // index it had.
    ListItem seven = items.Item(QStringLiteral("k7"));
    ListItem three = items.Item(3);
    EXPECT_EQ(seven.Index(), 7);

    EXPECT_TRUE(items.Remove(3));
    EXPECT_TRUE(three.isNull());
    // Index 0 lies outside the one-based range, so it can stand for an item that is gone.
    EXPECT_EQ(three.Index(), 0);
    three.setText(QStringLiteral("ignored")); // a dead handle changes nothing
    EXPECT_TRUE(items.Remove(QStringLiteral("k5")));
    EXPECT_FALSE(items.Remove(QStringLiteral("k5")));
    // Two removals leave 10 rows, so 11 is just past the end and is refused. Both k7 and k12 have
    // lost k3 and k5 from above them, hence the indices 5 and 10 below.
    EXPECT_FALSE(items.Remove(11));
    EXPECT_EQ(seven.Index(), 5);
    EXPECT_EQ(items.IndexOf(QStringLiteral("k12")), 10);

    // A few blocks, given in any order with repeats.
    EXPECT_EQ(items.RemoveMany({10, 1, 2, 1, 99}), 3);
    EXPECT_EQ(keys(lv), (QStringList{"k4", "k6", "k7", "k8", "k9", "k10", "k11"}));
    EXPECT_EQ(seven.Index(), 3);
    EXPECT_EQ(items.Item(QStringLiteral("k11")).Index(), 7);

    // Inserting in the middle moves the rows after it.
    ASSERT_FALSE(items.Add(2, QStringLiteral("new"), QStringLiteral("new")).isNull());
    // The new row takes index 2 itself and pushes the former row 2 and its followers down, so k7
    // goes from 3 to 4.
    EXPECT_EQ(seven.Index(), 4);
    EXPECT_EQ(items.Item(2).Key(), QStringLiteral("new"));
}

TEST(ListView, BulkRemovalOfScatteredRowsKeepsKeysAndHandles)
{
    ListView lv;
    fill(lv, 1000);
    auto items = lv.ListItems();
    ListItem k500 = items.Item(QStringLiteral("k500"));
    ListItem k501 = items.Item(QStringLiteral("k501"));
    // The selected row has an even index, so it survives the removal below and its selection can
    // be checked after the move.
    items.Item(QStringLiteral("k600")).setSelected(true);
    std::vector<int> odd;
    for (int i = 1; i <= 1000; i += 2)
        odd.push_back(i);
    // The rows with even numbers remain, so key k(2i) ends up at index i: k500 is now item 250.
    // The loop below checks the first row, the last and two between, from index to key and back.
    EXPECT_EQ(items.RemoveMany(odd), 500);
    EXPECT_EQ(items.Count(), 500);
    // The model has to agree with the collection without a Refresh in between.
    EXPECT_EQ(lv.listModel()->rowCount(), 500);
    EXPECT_TRUE(k501.isNull());
    EXPECT_EQ(k500.Index(), 250);
    for (int i : {1, 137, 250, 500}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.Item(i).Key(), QStringLiteral("k%1").arg(2 * i));
        EXPECT_EQ(items.IndexOf(QStringLiteral("k%1").arg(2 * i)), i);
    }
    EXPECT_TRUE(items.Item(QStringLiteral("k1")).isNull());
    EXPECT_EQ(lv.SelectedItem().Key(), QStringLiteral("k600"));
}

TEST(ListView, RowsAddedInABurstReachTheViewInOneInsert)
{
    ListView lv;
    // The spy is attached before the first Add, so no insert signal can escape the count.
    QSignalSpy inserted(lv.listModel(), &QAbstractItemModel::rowsInserted);
    fill(lv, 5000);
    EXPECT_EQ(lv.ListItems().Count(), 5000);
    // The collection counts 5000 items while the model still shows none: new rows stay pending
    // until Refresh or the event loop hands them over together.
    EXPECT_EQ(lv.listModel()->rowCount(), 0);
    // A row can be selected while it is still pending. After Refresh the selection appears at
    // model row 4998, the zero-based place of item 4999.
    lv.ListItems().Item(4999).setSelected(true);
    lv.Refresh();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(lv.selectionModel()->selectedRows(), (QModelIndexList{lv.listModel()->index(4998, 0)}));
    // No Refresh this time: the pending row comes in while events are processed, as a second
    // insert.
    lv.ListItems().Add(QStringLiteral("late"), QStringLiteral("late"));
    QCoreApplication::processEvents();
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(lv.listModel()->rowCount(), 5001);
}

TEST(ListView, SelectionSingleAndMulti)
{
    ListView lv;
    fill(lv, 6);
    auto items = lv.ListItems();
    EXPECT_TRUE(lv.SelectedItem().isNull());

    items.Item(2).setSelected(true);
    items.Item(4).setSelected(true); // single selection: the last one wins
    EXPECT_FALSE(items.Item(2).Selected());
    EXPECT_EQ(lv.SelectedItem().Key(), QStringLiteral("k4"));
    // The item flags change at once, but the view's selection model is brought into line by this
    // call, so it has to come before selectedRows is read. Item 4 is model row 3.
    lv.syncSelection();
    EXPECT_EQ(lv.selectionModel()->selectedRows(), (QModelIndexList{lv.listModel()->index(3, 0)}));

    lv.setMultiSelect(true);
    items.Item(1).setSelected(true);
    items.Item(6).setSelected(true);
    // Turning multi-selection on keeps the item already selected, so items 1, 4 and 6 make up the
    // 3 rows counted below.
    EXPECT_TRUE(items.Item(4).Selected());
    lv.syncSelection();
    EXPECT_EQ(lv.selectionModel()->selectedRows().size(), 3);

    // What the user selects in the view becomes the items' flags.
    lv.selectionModel()->select(lv.listModel()->index(2, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // ClearAndSelect on model row 2 drops the three earlier rows, so item 3 alone may be flagged.
    // In this direction no syncSelection is needed.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.Item(i).Selected(), i == 3);
    }
    items.Item(5).setSelected(true);
    EXPECT_EQ(items.SelectedIndices(), (std::vector<int>{3, 5}));
    // Items 3 and 5 are both selected here. SelectedItem answers with the one set by this call,
    // and the view's current row moves there too, while item 3 stays selected beside it.
    lv.setSelectedItem(items.Item(5));
    EXPECT_EQ(lv.SelectedItem().Key(), QStringLiteral("k5"));
    EXPECT_EQ(lv.currentIndex().row(), 4);

    // With k5 gone, SelectedItem falls back to the other selected row, k3. Setting a null item
    // after that leaves nothing selected.
    items.Remove(5);
    EXPECT_EQ(lv.SelectedItem().Key(), QStringLiteral("k3"));
    lv.setSelectedItem(ListItem());
    EXPECT_TRUE(lv.SelectedItem().isNull());
}

TEST(ListView, SortByColumnBothOrdersKeysFollowRows)
{
    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList keys;
    };
    // Size cells as the play list pads them, a type column with case differences and ties.
    const QStringList sizes{"000000000009.000", "000000000010.000", "000000000002.500", "", "000000000010.000"};
    // Both lists run parallel to texts further down: c has 9 and mp3, e has 10 and WMA, and d has
    // no size. The zero padding makes text order agree with numeric order.
    const QStringList types{"mp3", "WMA", "Mp3", "ape", "wma"};
    // Descending is not the mirror image of ascending where cells tie. In column 2 mp3 equals Mp3
    // and WMA equals wma, so c stays before a and e before B in both orders. Column 0 ignores case
    // as well, which puts B between a and c.
    const QList<Case> cases{
        {0, Qt::AscendingOrder, {"a", "B", "c", "d", "e"}},
        {0, Qt::DescendingOrder, {"e", "d", "c", "B", "a"}},
        // Ties keep their order (e was added before B).
        {1, Qt::AscendingOrder, {"d", "a", "c", "e", "B"}},
        {1, Qt::DescendingOrder, {"e", "B", "c", "a", "d"}},
        {2, Qt::AscendingOrder, {"d", "c", "a", "e", "B"}},
        {2, Qt::DescendingOrder, {"e", "B", "c", "a", "d"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("column %1 order %2").arg(c.column).arg(int(c.order)).toStdString());
        ListView lv;
        lv.ColumnHeaders().Add(QStringLiteral("文件名"));
        lv.ColumnHeaders().Add(QStringLiteral("大小(KB)"));
        lv.ColumnHeaders().Add(QStringLiteral("类型"));
        const QStringList texts{"c", "e", "a", "d", "B"};
        for (int i = 0; i < texts.size(); ++i) {
            ListItem it = lv.ListItems().Add(texts[i], texts[i]);
            // Column 0 is the item's own text and sub items start at 1, so sort column 1 reads the
            // sizes and column 2 the types.
            it.setSubItems(1, sizes[i]);
            it.setSubItems(2, types[i]);
        }
        ListItem held = lv.ListItems().Item(QStringLiteral("d"));
        held.setSelected(true);
        lv.setSortKey(c.column);
        lv.setSortOrder(c.order);
        // Switching sorting on orders the rows by the column and order just set. Switching it off
        // again leaves them where they are but no longer places new rows, which makes this a
        // one-shot sort.
        lv.setSorted(true);
        lv.setSorted(false);
        EXPECT_EQ(keys(lv), c.keys);
        // indexOf counts from 0 and the collection from 1, hence the + 1. The handle, the key
        // lookup and the selection must each have followed its row to the new place.
        EXPECT_EQ(held.Index(), c.keys.indexOf("d") + 1);
        EXPECT_EQ(lv.ListItems().IndexOf(QStringLiteral("a")), c.keys.indexOf("a") + 1);
        EXPECT_EQ(lv.SelectedItem(), held);
        lv.syncSelection();
        EXPECT_EQ(lv.selectionModel()->selectedRows(),
                  (QModelIndexList{lv.listModel()->index(c.keys.indexOf("d"), 0)}));
        // Rows added after a one-shot sort go to the end.
        lv.ListItems().Add(QStringLiteral("0"), QStringLiteral("0"));
        // In an ascending sort of column 0 the text "0" would come ahead of the letters, so
        // finding it last shows that sorting is really off.
        EXPECT_EQ(keys(lv).last(), QStringLiteral("0"));
    }
}

TEST(ListView, SortedListKeepsNewRowsInOrder)
{
    ListView lv;
    lv.setSorted(true);
    // Sorting stays on here, so each Add finds its row's place: b goes before m, x to the end and
    // a to the front. Key and text are equal, so the keys show the sort order.
    for (const char *t : {"m", "b", "x", "a"})
        lv.ListItems().Add(QString::fromLatin1(t), QString::fromLatin1(t));
    EXPECT_EQ(keys(lv), (QStringList{"a", "b", "m", "x"}));
    // A change of order alone sorts the rows already present again.
    lv.setSortOrder(Qt::DescendingOrder);
    EXPECT_EQ(keys(lv), (QStringList{"x", "m", "b", "a"}));
}

TEST(ListView, LabelEditCanBeCancelledBeforeAndAfter)
{
    ListView lv;
    lv.resize(400, 300);
    lv.show();
    fill(lv, 3);
    ListItem two = lv.ListItems().Item(2);
    // StartLabelEdit takes no item, so the row to edit has to be chosen beforehand.
    lv.setSelectedItem(two);

    struct Case {
        bool cancelBefore;
        bool cancelAfter;
        QString replace; // what AfterLabelEdit puts into NewString ("" = leave it)
        QString expected;
    };
    const QList<Case> cases{
        {true, false, {}, "t2"},
        {false, true, {}, "t2"},
        {false, false, {}, "typed"},
        {false, false, "old name back", "old name back"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The cases share one row and some of them change its text, so each begins by putting t2
        // back.
        two.setText(QStringLiteral("t2"));
        int before = 0;
        int after = 0;
        QString seen;
        // This handler and the next capture locals of the pass by reference. That is why both
        // connections are cut at its end: left in place, they would write to variables that no
        // longer exist in the next pass.
        auto b = QObject::connect(&lv, &ListView::beforeLabelEdit, [&](bool &cancel) {
            ++before;
            cancel = c.cancelBefore;
        });
        // newString arrives holding what was typed and can be changed in place. An empty replace
        // leaves "typed" to be stored, and any other text is stored instead.
        auto a = QObject::connect(&lv, &ListView::afterLabelEdit, [&](bool &cancel, QString &newString) {
            ++after;
            seen = newString;
            cancel = c.cancelAfter;
            if (!c.replace.isEmpty())
                newString = c.replace;
        });
        // beforeLabelEdit is raised inside this call, so the counter is already 1 on return, and a
        // cancel there means that no editor is created.
        lv.StartLabelEdit();
        auto *editor = lv.viewport()->findChild<QLineEdit *>();
        EXPECT_EQ(before, 1);
        if (c.cancelBefore) {
            EXPECT_EQ(editor, nullptr);
        } else {
            ASSERT_NE(editor, nullptr);
            editor->setText(QStringLiteral("typed"));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the delegate commits on a queued call
            EXPECT_EQ(after, 1);
            EXPECT_EQ(seen, QStringLiteral("typed"));
        }
        EXPECT_EQ(two.Text(), c.expected);
        QObject::disconnect(b);
        QObject::disconnect(a);
        // Qt disposes of a closed editor by a deferred delete. Delivering it here keeps findChild
        // in the next pass from finding the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ListView, HitTestMouseEventsAndColumnClick)
{
    ListView lv;
    lv.ColumnHeaders().Add(QStringLiteral("文件名"), 120);
    lv.ColumnHeaders().Add(QStringLiteral("大小(KB)"), 80);
    EXPECT_EQ(lv.ColumnHeaders().Item(2).Width(), 80);
    EXPECT_EQ(lv.ColumnHeaders().Captions(), (QStringList{"文件名", "大小(KB)"}));
    lv.resize(400, 300);
    lv.show();
    fill(lv, 5);
    // The added rows have to reach the view before visualRect can tell where one of them lies.
    QCoreApplication::processEvents();

    const QRect r = lv.visualRect(lv.listModel()->index(2, 0));
    // visualRect gives viewport coordinates, while HitTest takes those of the whole control. The
    // header sits above the viewport, so the unmapped point would lie too high.
    const QPoint inControl = lv.viewport()->mapTo(&lv, r.center());
    EXPECT_EQ(lv.HitTest(inControl.x(), inControl.y()).Key(), QStringLiteral("k3"));
    // Five rows do not fill a control 300 pixels high, so a point 3 pixels above its lower edge
    // lies below the last row and hits nothing.
    EXPECT_TRUE(lv.HitTest(5, lv.height() - 3).isNull());

    QList<QList<int>> downs;
    QStringList clicked;
    QObject::connect(&lv, &ListView::mouseDown, [&](int button, int shift, int x, int y) { downs.append({button, shift, x, y}); });
    QObject::connect(&lv, &ListView::itemClick, [&](const ListItem &item) { clicked << item.Key(); });
    QTest::mouseClick(lv.viewport(), Qt::RightButton, Qt::ShiftModifier, r.center());
    QTest::mouseClick(lv.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(downs.size(), 2);
    // The right button is reported as 2, the left as 1, and the Shift key as 1. The position is
    // that of the control, although the click was sent to the viewport.
    EXPECT_EQ(downs[0], (QList<int>{2, 1, inControl.x(), inControl.y()}));
    EXPECT_EQ(downs[1][0], 1);
    // Two clicks on the same row raise mouseDown twice but itemClick once.
    EXPECT_EQ(clicked, (QStringList{"k3"}));
    EXPECT_TRUE(lv.ListItems().Item(3).Selected());

    QList<int> codes;
    QObject::connect(&lv, &ListView::keyDown, [&](int &code, int) { codes << code; });
    QList<int> typed;
    QObject::connect(&lv, &ListView::keyPress, [&](int &ascii) { typed << ascii; });
    QTest::keyClick(&lv, Qt::Key_Delete);
    QTest::keyClick(&lv, Qt::Key_Return);
    QTest::keyClick(&lv, Qt::Key_A);
    // The codes are not Qt's key values: 46 is Delete, 13 is Return and 65 is the A key, whether
    // or not Shift is held.
    EXPECT_EQ(codes, (QList<int>{46, 13, 65}));
    // keyPress carries the character, so A without Shift gives a small letter. Neither Delete nor
    // Return shows up here.
    EXPECT_EQ(typed, (QList<int>{'a'}));

    QSignalSpy columns(&lv, &ListView::columnClick);
    // Signals are public in Qt, so the header's own signal can be emitted in place of a click.
    // Sections count from 0 and columnClick from 1, so section 1 is reported as column 2.
    emit lv.header()->sectionClicked(1);
    ASSERT_EQ(columns.count(), 1);
    EXPECT_EQ(columns.at(0).at(0).toInt(), 2);
}

TEST(ListView, ARowChosenDuringAnEditWaitsForTheEditAndAnchorsShiftClick)
{
    ListView lv;
    lv.setMultiSelect(true);
    lv.resize(400, 300);
    lv.show();
    fill(lv, 6);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    // The point is worked out anew at each call, from a zero-based row, so it fits where the row
    // lies at that moment.
    auto point = [&](int row) { return lv.visualRect(lv.listModel()->index(row, 0)).center(); };
    QStringList before;
    QStringList committed;
    QObject::connect(&lv, &ListView::afterLabelEdit, [&](bool &, QString &newString) {
        before << lv.LabelBeforeEdit();
        committed << newString;
    });

    QTest::mouseClick(lv.viewport(), Qt::LeftButton, Qt::NoModifier, point(0));
    lv.StartLabelEdit();
    // QPointer turns null when its object is deleted, so the check further down can tell an open
    // editor from one that has been closed and destroyed.
    QPointer<QLineEdit> editor = lv.viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    // The row's text changes under the open editor; the label it opened with is what counts.
    lv.ListItems().Item(1).setText(QStringLiteral("renamed meanwhile"));
    editor->setText(QStringLiteral("half"));
    // Item 4 is flagged as selected at once, but the current row stays at 0 while the editor is
    // open. In Qt a change of the current row commits and closes the editor, which would store the
    // half-typed text.
    lv.setSelectedItem(lv.ListItems().Item(4));
    QCoreApplication::processEvents();
    EXPECT_TRUE(committed.isEmpty());
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(lv.currentIndex().row(), 0);
    EXPECT_TRUE(lv.ListItems().Item(4).Selected());

    // Return ends the edit: "half" is committed, LabelBeforeEdit still answers t1 despite the
    // rename, and the current row now moves to 3, the row of item 4.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(committed, QStringList{QStringLiteral("half")});
    EXPECT_EQ(before, QStringList{QStringLiteral("t1")});
    EXPECT_EQ(lv.currentIndex().row(), 3);

    // The chosen row, not the last one clicked, is where Shift+click starts.
    QTest::mouseClick(lv.viewport(), Qt::LeftButton, Qt::ShiftModifier, point(5));
    // The range runs from item 4 to the clicked model row 5, which is item 6. Had it started at
    // item 1, where the mouse last clicked, it would hold all six.
    EXPECT_EQ(lv.ListItems().SelectedIndices(), (std::vector<int>{4, 5, 6}));
}
