// What a row holds in its compact form (icon key, colour, tag, a handle's anchor) and the key
// index that follows rows around, checked against a plain reference through many changes.
#include "platform/controls/list_view.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSet>

#include <algorithm>
#include <random>
#include <vector>

namespace {

QString lowerFold(const QString &key)
{
    return key.toLower();
}

// Every key in the list is found at its row, every key that left is not found.
void expectIndexMatches(const ListViewModel &model, const QStringList &gone)
{
    QSet<QString> present;
    for (int r = 0; r < model.count(); ++r) {
        const QString &key = model.row(r).key;
        if (key.isEmpty())
            continue;
        present.insert(key.toLower());
        ASSERT_EQ(model.rowOfKey(key), r) << key.toStdString();
        ASSERT_EQ(model.rowOfKey(key.toUpper()), r) << key.toStdString();
    }
    for (const QString &key : gone) {
        if (!present.contains(key.toLower())) {
            ASSERT_EQ(model.rowOfKey(key), -1) << key.toStdString();
        }
    }
}

} // namespace

TEST(ListViewRows, TheKeyIndexFollowsRowsThroughEveryChange)
{
    ListView lv;
    ListViewModel *model = lv.listModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->setKeyFold(lowerFold);
    std::mt19937 rng(7);
    QStringList gone;
    int next = 0;
    const auto newKey = [&] { return QStringLiteral("http://h/k%1").arg(next++); };
    // Enough rows that probe chains run long and wrap round the table.
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int n = model->count();
        switch (rng() % 7) {
        case 0: { // a burst at the end, repeats and rows without a key among them
            std::vector<NewListItem> items;
            for (int i = 0; i < 300; ++i)
                items.push_back({i % 50 == 0 ? QString() : newKey(), QStringLiteral("t"), {}, {}, {}});
            items.push_back({items[1].key.toUpper(), QStringLiteral("again"), {}, {}, {}});
            EXPECT_EQ(model->appendMany(items), 300);
            break;
        }
        case 1: // one row in the middle
            ASSERT_GE(model->insert(n > 0 ? int(rng() % unsigned(n)) : 0, newKey(), QStringLiteral("t")), 0);
            break;
        case 2: // one row out
            if (n > 0) {
                const int r = int(rng() % unsigned(n));
                gone << model->row(r).key;
                model->removeAt(r);
            }
            break;
        case 3: // a few blocks or scattered rows out
            if (n > 0) {
                std::vector<int> rows;
                const bool scattered = rng() % 2;
                const int first = int(rng() % unsigned(n));
                for (int i = 0; i < (scattered ? 40 : 3); ++i)
                    rows.push_back(scattered ? int(rng() % unsigned(n)) : std::min(n - 1, first + i));
                for (int r : rows)
                    gone << model->row(r).key;
                model->removeRows(rows);
            }
            break;
        case 4: // a new key for a row, and another spelling of its own
            if (n > 0) {
                const int r = int(rng() % unsigned(n));
                gone << model->row(r).key;
                ASSERT_TRUE(model->setKey(r, newKey()));
                ASSERT_TRUE(model->setKey(r, model->row(r).key.toUpper()));
                if (r + 1 < n && !model->row(r + 1).key.isEmpty()) {
                    EXPECT_FALSE(model->setKey(r, model->row(r + 1).key));
                }
            }
            break;
        case 5:
            model->sort(0, rng() % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
            for (int r = 0; r < model->count(); ++r)
                model->setText(r, QString::number(rng() % 1000));
            break;
        default:
            if (rng() % 4 == 0) {
                for (int r = 0; r < n; ++r)
                    gone << model->row(r).key;
                model->clear();
            }
            break;
        }
        expectIndexMatches(*model, gone);
    }
}

TEST(ListViewRows, IconKeysColoursAndTagsComeBackAsTheyWereSet)
{
    ListView lv;
    ListViewModel *model = lv.listModel();
    auto items = lv.ListItems();
    struct Case {
        QString icon;
        QColor color;
        QVariant tag;
    };
    const std::vector<Case> cases{
        {QString(), QColor(), QVariant()},
        {QStringLiteral("网络通用文件"), QColor(255, 0, 0), QVariant(qlonglong(1) << 40)},
        {QStringLiteral(".mp3"), QColor(Qt::black), QVariant(-7)},
        {QStringLiteral(".mp3"), QColor(10, 20, 30, 40), QVariant(QStringLiteral("/music/a.mp3"))},
        {QStringLiteral(".flac"), QColor(), QVariant(QString())},
        {QStringLiteral("网络通用文件"), QColor(255, 0, 0), QVariant(2.5)},
    };
    const auto check = [&](int r, const Case &c) {
        EXPECT_EQ(model->smallIcon(r), c.icon);
        EXPECT_EQ(model->foreColor(r), c.color);
        EXPECT_EQ(model->tag(r), c.tag);
        EXPECT_EQ(model->tag(r).metaType(), c.tag.metaType());
        const QModelIndex i = model->index(r, 0);
        EXPECT_EQ(model->data(i, Qt::ForegroundRole), c.color.isValid() ? QVariant(c.color) : QVariant());
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const int r = model->append(QStringLiteral("k%1").arg(i), QStringLiteral("t"), cases[i].icon);
        model->setForeColor(r, cases[i].color);
        model->setTag(r, cases[i].tag);
    }
    model->settle();
    for (size_t i = 0; i < cases.size(); ++i)
        check(int(i), cases[i]);
    // Sub-items growing past the two kept in the row leave the rest be.
    model->setMultiSelect(true);
    for (int r = 0; r < model->count(); ++r) {
        model->setSelected(r, r % 2 == 1);
        for (int k = 1; k <= 4; ++k)
            model->setSubItem(r, k, QStringLiteral("s%1").arg(k));
        EXPECT_EQ(model->row(r).subItems.size(), 4);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        check(int(i), cases[i]);
        EXPECT_EQ(model->row(int(i)).selected, i % 2 == 1);
        EXPECT_EQ(model->subItem(int(i), 4), QStringLiteral("s4"));
    }
    model->setAllSelected(false);
    // Rows that leave free their tags' room; rows that come after must not see what they held.
    model->removeAt(3);
    model->removeAt(4);
    const int added = model->append(QStringLiteral("new"), QStringLiteral("t"));
    EXPECT_FALSE(model->tag(added).isValid());
    EXPECT_EQ(model->smallIcon(added), QString());
    EXPECT_FALSE(model->foreColor(added).isValid());
    model->setTag(added, QStringLiteral("/music/new.mp3"));
    check(0, cases[0]);
    check(1, cases[1]);
    check(2, cases[2]);
    check(3, cases[4]);
    EXPECT_EQ(items.Item(QStringLiteral("new")).Tag(), QVariant(QStringLiteral("/music/new.mp3")));
    // A tag, icon or colour taken back leaves the row as a plain one.
    model->setTag(1, QVariant());
    model->setSmallIcon(1, QString());
    model->setForeColor(1, QColor());
    check(1, cases[0]);
    EXPECT_EQ(items.Item(2).ForeColor(), QColor(Qt::black));
    // Sorting carries them with their rows; a cleared list starts afresh.
    model->sort(0);
    EXPECT_EQ(items.Item(QStringLiteral("k2")).SmallIcon(), QStringLiteral(".mp3"));
    EXPECT_EQ(items.Item(QStringLiteral("k2")).Tag(), QVariant(-7));
    model->clear();
    const int r = model->append(QStringLiteral("k"), QStringLiteral("t"), QStringLiteral(".ogg"));
    EXPECT_EQ(model->smallIcon(r), QStringLiteral(".ogg"));
    EXPECT_FALSE(model->tag(r).isValid());
}

TEST(ListViewRows, AHandleOfARemovedRowStaysDeadWhenItsRoomIsReused)
{
    ListView lv;
    ListViewModel *model = lv.listModel();
    auto items = lv.ListItems();
    for (int i = 0; i < 6; ++i)
        model->append(QStringLiteral("k%1").arg(i), QStringLiteral("t%1").arg(i));
    ListItem two = items.Item(QStringLiteral("k2"));
    ListItem four = items.Item(QStringLiteral("k4"));
    ASSERT_TRUE(items.Remove(QStringLiteral("k2")));
    ListItem five = items.Item(QStringLiteral("k5"));
    ListItem fiveAgain = items.Item(5);
    EXPECT_TRUE(two.isNull());
    EXPECT_EQ(two.Text(), QString());
    EXPECT_EQ(five.Index(), 5);
    EXPECT_EQ(five, fiveAgain);
    EXPECT_FALSE(two == five);
    // Handles follow rows inserted above them and a sort.
    ASSERT_FALSE(items.Add(1, QStringLiteral("z"), QStringLiteral("z")).isNull());
    EXPECT_EQ(four.Index(), 5);
    model->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(items.Item(1).Key(), QStringLiteral("z"));
    EXPECT_EQ(five.Index(), 2);
    EXPECT_EQ(four.Key(), QStringLiteral("k4"));
    model->clear();
    EXPECT_TRUE(four.isNull());
    EXPECT_TRUE(five.isNull());
}
