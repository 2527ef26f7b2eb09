/*
 * Checks a TreeView from two sides: the Nodes() collection, which counts nodes from 1 in the order
 * they were added, and the tree of items, where the relationship given to Add decides the place.
 * Node handles join the two and turn null when their node is removed. User actions are played by
 * mouse, key and drag events sent to the viewport, and the captured signals show which changes
 * count as a user's and which as the program's. Drag handling passes its state from one signal to
 * the next through the drop highlight.
 */
#include "platform/controls/image_list.h"
#include "platform/controls/tree_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QTest>

namespace {

// Lists the texts in collection order, from 1 to Count(), whatever the depth of a node in the
// tree.
QStringList texts(TreeView &tv)
{
    QStringList out;
    for (int i = 1; i <= tv.Nodes().Count(); ++i)
        out << tv.Nodes().Item(i).Text();
    return out;
}

// Lists the top-level items as the tree shows them, counted from 0; nested nodes do not appear.
QStringList topLevel(TreeView &tv)
{
    QStringList out;
    for (int i = 0; i < tv.topLevelItemCount(); ++i)
        out << tv.topLevelItem(i)->text(0);
    return out;
}

} // namespace

TEST(TreeView, NodesByKeyAndIndexWithRelationships)
{
    TreeView tv;
    auto nodes = tv.Nodes();
    Node a = nodes.Add(QStringLiteral("a"), QStringLiteral("默认专辑"));
    Node b = nodes.Add(QStringLiteral("b"), QStringLiteral("B"));
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(nodes.Add(QStringLiteral("a"), QStringLiteral("taken")).isNull());
    // The relationship is read against the node given. tvwFirst goes to the head of b's siblings,
    // here the top level, tvwNext right behind a and tvwPrevious right before b. From a, b the top
    // level grows to First, a, AfterA, BeforeB, b.
    Node first = nodes.Add(b, tvwFirst, QStringLiteral("first"), QStringLiteral("First"));
    Node next = nodes.Add(a, tvwNext, QString(), QStringLiteral("AfterA"));
    Node prev = nodes.Add(b, tvwPrevious, QString(), QStringLiteral("BeforeB"));
    Node child = nodes.Add(b, tvwChild, QStringLiteral("c1"), QStringLiteral("child"));
    Node grandchild = nodes.Add(child, tvwChild, QStringLiteral("c2"), QStringLiteral("grand"));
    // tvwLast also works among the siblings of the node given, so child2 lands beside child under
    // b and not inside child. That is why b has 2 children.
    Node last = nodes.Add(child, tvwLast, QString(), QStringLiteral("child2"));

    EXPECT_EQ(nodes.Count(), 8);
    // The collection keeps the order of adding; the tree shows the relationships.
    EXPECT_EQ(texts(tv), (QStringList{"默认专辑", "B", "First", "AfterA", "BeforeB", "child", "grand", "child2"}));
    EXPECT_EQ(topLevel(tv), (QStringList{"First", "默认专辑", "AfterA", "BeforeB", "B"}));
    EXPECT_EQ(child.Parent(), b);
    EXPECT_EQ(b.Children(), 2);
    EXPECT_EQ(b.Child(), child);
    EXPECT_EQ(child.Next(), last);
    EXPECT_EQ(last.Previous(), child);
    // The path is made of the texts, joined by a backslash from the top-level node down; the keys
    // play no part.
    EXPECT_EQ(grandchild.FullPath(), QStringLiteral("B\\child\\grand"));
    EXPECT_EQ(nodes.Item(QStringLiteral("c2")), grandchild);
    // BeforeB was the fifth node added, so its index is 5 although it stands fourth at the top
    // level.
    EXPECT_EQ(prev.Index(), 5);
    (void)first;
    (void)next;

    // Removing a node takes its children with it; indices close up; handles turn null.
    EXPECT_TRUE(nodes.Remove(QStringLiteral("c1")));
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(grandchild.isNull());
    EXPECT_FALSE(nodes.Exists(QStringLiteral("c2")));
    // Eight nodes less c1 and its child c2 leave 6. child2 was only a sibling, so it stays and
    // moves from index 8 to 6.
    EXPECT_EQ(nodes.Count(), 6);
    EXPECT_EQ(last.Index(), 6);
    // A null node cannot serve as the relative, so the Add is refused with a null node in return.
    EXPECT_TRUE(nodes.Add(child, tvwChild, QStringLiteral("orphan"), QStringLiteral("x")).isNull());
    // Node 1 is a, which has no children, so b moves up to index 1 and the key is free for the Add
    // below.
    EXPECT_TRUE(nodes.Remove(1));
    EXPECT_EQ(b.Index(), 1);
    EXPECT_FALSE(nodes.Add(QStringLiteral("a"), QStringLiteral("free again")).isNull());
    nodes.Clear();
    EXPECT_EQ(nodes.Count(), 0);
    EXPECT_TRUE(b.isNull());
}

TEST(TreeView, SelectionClicksAndHitTest)
{
    TreeView tv;
    ImageList images;
    QPixmap closed(16, 16);
    closed.fill(Qt::red);
    QPixmap open(16, 16);
    open.fill(Qt::green);
    // Add returns the one-based index of the new image, or 0 when the key is taken, as in the
    // third call.
    EXPECT_EQ(images.ListImages().Add(QStringLiteral("1"), closed), 1);
    EXPECT_EQ(images.ListImages().Add(QStringLiteral("2"), open), 2);
    EXPECT_EQ(images.ListImages().Add(QStringLiteral("1"), open), 0);
    tv.setImageList(&images);
    tv.resize(300, 300);
    tv.show();
    // Each node names image 1 for its normal state and image 2 for its selected state, which the
    // pixel checks below see as red and green.
    for (int i = 1; i <= 4; ++i)
        tv.Nodes().Add(QString(), QStringLiteral("album %1").arg(i), QStringLiteral("1"), QStringLiteral("2"));
    QSignalSpy clicks(&tv, &TreeView::nodeClick);
    QList<int> downs;
    QObject::connect(&tv, &TreeView::mouseDown, [&](int button, int, int, int) { downs << button; });

    // Selecting from the program raises no NodeClick.
    tv.Nodes().Item(2).setSelected(true);
    EXPECT_EQ(tv.SelectedItem().Index(), 2);
    EXPECT_EQ(clicks.count(), 0);
    // One pixel from the middle of the icon tells which image is in use: the selected node 2 shows
    // the green one, node 3 still the red one.
    EXPECT_EQ(tv.Nodes().Item(2).treeItem()->icon(0).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(tv.Nodes().Item(3).treeItem()->icon(0).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    const QRect r3 = tv.visualItemRect(tv.Nodes().Item(3).treeItem());
    // visualItemRect is in viewport coordinates and HitTest takes those of the control, so the
    // centre is mapped for it. The clicks below go to the viewport itself and use the centre as it
    // is.
    const QPoint p3 = tv.viewport()->mapTo(&tv, r3.center());
    EXPECT_EQ(tv.HitTest(p3.x(), p3.y()).Index(), 3);
    EXPECT_TRUE(tv.HitTest(3, tv.height() - 3).isNull());

    // A right press reports itself and leaves the selection alone.
    QTest::mouseClick(tv.viewport(), Qt::RightButton, Qt::NoModifier, r3.center());
    EXPECT_EQ(tv.SelectedItem().Index(), 2);
    QTest::mouseClick(tv.viewport(), Qt::LeftButton, Qt::NoModifier, r3.center());
    EXPECT_EQ(tv.SelectedItem().Index(), 3);
    // The selection made by the program and the right press have added nothing, so the left click
    // on node 3 accounts for the single entry. The assertion also guards the access to entry 0
    // below.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<Node>().Index(), 3);
    EXPECT_EQ(downs, (QList<int>{2, 1}));

    // Removing the selected node leaves no dangling selection.
    EXPECT_TRUE(tv.Nodes().Remove(tv.SelectedItem()));
    // Which node is selected next is left open; it just must not be the removed one.
    EXPECT_NE(tv.SelectedItem().Text(), QStringLiteral("album 3"));
    EXPECT_EQ(tv.Nodes().Count(), 3);
    tv.setDropHighlight(tv.Nodes().Item(3));
    EXPECT_EQ(tv.DropHighlight().Index(), 3);
    // Three nodes are left, so index 3 is the highlighted one. Removing it has to reset the
    // highlight, which would otherwise refer to a deleted item.
    tv.Nodes().Remove(3);
    EXPECT_TRUE(tv.DropHighlight().isNull());
}

TEST(TreeView, LabelEditCancelledBeforeKeepsTheText)
{
    TreeView tv;
    tv.show();
    Node n = tv.Nodes().Add(QStringLiteral("k"), QStringLiteral("专辑"));
    n.setSelected(true);
    bool cancelBefore = true;
    // The flag is captured by reference, so this one connection refuses the first edit and, once
    // the flag is turned, lets the second through.
    QObject::connect(&tv, &TreeView::beforeLabelEdit, [&](bool &cancel) { cancel = cancelBefore; });
    QObject::connect(&tv, &TreeView::afterLabelEdit, [&](bool &, QString &s) { s = s.trimmed(); });
    tv.StartLabelEdit();
    EXPECT_EQ(tv.viewport()->findChild<QLineEdit *>(), nullptr);

    cancelBefore = false;
    tv.StartLabelEdit();
    auto *editor = tv.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // The blanks around the name are cut off by the afterLabelEdit handler, which changes the
    // string in place before it reaches the node.
    editor->setText(QStringLiteral("  新名字  "));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the editor through a queued call, so events must run before the text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(n.Text(), QStringLiteral("新名字"));
}

TEST(TreeView, SelectingFromTheProgramOpensAncestorsTopDown)
{
    TreeView tv;
    auto nodes = tv.Nodes();
    nodes.Add(QStringLiteral("desk"), QStringLiteral("桌面"));
    // The relative can be given by its key instead of a node. An unknown key such as nope is
    // refused with a null node.
    ASSERT_FALSE(nodes.Add(QStringLiteral("desk"), tvwChild, QStringLiteral("pc"), QStringLiteral("我的电脑")).isNull());
    ASSERT_FALSE(nodes.Add(QStringLiteral("pc"), tvwChild, QStringLiteral("c"), QStringLiteral("C:")).isNull());
    EXPECT_TRUE(nodes.Add(QStringLiteral("nope"), tvwChild, QStringLiteral("x"), QStringLiteral("x")).isNull());
    QStringList opened;
    QObject::connect(&tv, &TreeView::expand, [&](const Node &n) { opened << n.Key(); });
    QSignalSpy clicks(&tv, &TreeView::nodeClick);
    // The node lies two levels down under collapsed parents, so desk and then pc have to open,
    // each raising expand once. nodeClick stays silent, as nobody clicked.
    nodes.Item(QStringLiteral("c")).setSelected(true);
    EXPECT_EQ(opened, (QStringList{"desk", "pc"}));
    EXPECT_TRUE(nodes.Item(QStringLiteral("pc")).Expanded());
    EXPECT_EQ(tv.SelectedItem().Key(), QStringLiteral("c"));
    EXPECT_EQ(clicks.count(), 0);
}

TEST(TreeView, ManualDropRaisesDragOverAndDrop)
{
    TreeView tv;
    tv.resize(300, 300);
    tv.show();
    for (int i = 1; i <= 3; ++i)
        tv.Nodes().Add(QString(), QStringLiteral("album %1").arg(i));
    // With this mode set, drags over the view come out as the two signals connected below, and
    // their handlers decide what happens.
    tv.setOLEDropMode(1);
    QList<int> states;
    QStringList dropped;
    QObject::connect(&tv, &TreeView::oleDragOver,
                     [&](const QMimeData *, int &effect, int, int, int x, int y, int state) {
                         states << state;
                         tv.setDropHighlight(tv.HitTest(x, y));
                         // The effect is passed by reference, and the value 2 comes back on the
                         // move event as Qt::MoveAction.
                         effect = 2;
                     });
    QObject::connect(&tv, &TreeView::oleDragDrop, [&](const QMimeData *data, int &, int button, int, int, int) {
        dropped << tv.DropHighlight().Text() << QString::number(button) << data->urls().value(0).toLocalFile();
    });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.mp3"))});
    const QPoint at = tv.visualItemRect(tv.Nodes().Item(2).treeItem()).center();
    // The three events are sent in the order of a real drag: enter, move, drop. They hold only a
    // pointer to mime, so it has to outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv.viewport(), &drop);
    // Entering reports state 0 and moving state 2, while the drop raises no further oleDragOver.
    // The drop handler learns its target, album 2, from the highlight that the last drag-over set;
    // the 1 is the left button.
    EXPECT_EQ(states, (QList<int>{0, 2}));
    EXPECT_EQ(dropped, (QStringList{"album 2", "1", "/music/a.mp3"}));
}
