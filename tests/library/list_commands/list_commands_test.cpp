// The command work over a bare list model: sorting, duplicates, types, free names, renaming.
#include "library/list_commands.h"
#include "platform/controls/list_view_model.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// One row as literal cell texts. The size is text because the list stores it that way, with
// thousands separators or even a status message in place of a number.
struct Row {
    const char *key;
    const char *size;
    const char *type;
};

// A list model watched by the model tester while the commands work on it.
class ListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type test needs two rows selected at the same time.
        model.setMultiSelect(true);
        model.addColumn(QStringLiteral("文件名"));
        // Columns 0 to 12: the name, then twelve more, of which the tests use 1 for the size, 2
        // for the type and 12 for remarks.
        for (int c = 1; c <= 12; ++c)
            model.addColumn(QString::number(c));
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Appends to what the model already holds, so a test with several cases must clear the model
    // first.
    void fill(std::initializer_list<Row> rows)
    {
        for (const Row &r : rows) {
            const int i = model.append(QString::fromUtf8(r.key), QString::fromUtf8(r.key).section(QLatin1Char('/'), -1));
            model.setSubItem(i, 1, QString::fromUtf8(r.size));
            model.setSubItem(i, 2, QString::fromUtf8(r.type));
        }
        model.settle();
    }

    QStringList keys() const
    {
        QStringList out;
        for (int r = 0; r < model.count(); ++r)
            out << model.row(r).key;
        return out;
    }

    // Texts of column k from the top row down, so the result shows both the cells and the current
    // order.
    QStringList column(int k) const
    {
        QStringList out;
        for (int r = 0; r < model.count(); ++r)
            out << model.subItem(r, k);
        return out;
    }

    ListViewModel model;
    // Declared after the model, so it is destroyed first and never watches a model that has gone.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Makes the parent folders too and replaces an existing file. The file closes on return, so its
// bytes are written before the caller goes on.
QString makeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST_F(ListModelTest, SizesSortByValueInBothOrdersAndZeroOrStatusCellsEndEmpty)
{
    // By text "10.000" would come before "9.000"; by value 9 precedes 10, and "1,234.500" counts
    // as 1234.5. The empty cell sorts before zero and the status text after the numbers.
    fill({{"a", "10.000", "mp3"}, {"b", "9.000", "mp3"}, {"c", "1,234.500", "mp3"}, {"d", "0.000", "mp3"},
          {"e", "", "mp3"}, {"f", "下载出错", "mp3"}, {"g", "10.500", "mp3"}});
    ListCommands::sortByColumn(model, ListCommands::kSizeColumn, Qt::AscendingOrder);
    EXPECT_EQ(keys(), (QStringList{"e", "d", "b", "a", "g", "c", "f"}));
    EXPECT_EQ(column(1), (QStringList{"", "", "9.000", "10.000", "10.500", "1,234.500", ""}));
    ListCommands::sortByColumn(model, ListCommands::kSizeColumn, Qt::DescendingOrder);
    // Only the first four are checked: d, e and f have all become empty cells by now, so their
    // order among themselves is left open.
    EXPECT_EQ(keys().mid(0, 4), (QStringList{"c", "g", "a", "b"}));
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
}

TEST_F(ListModelTest, OtherColumnsSortByTheirText)
{
    // Ascending by type gives ape, MP3, wma. A comparison by character code would have put the
    // capitals of MP3 first.
    fill({{"b", "1.000", "wma"}, {"a", "2.000", "MP3"}, {"c", "3.000", "ape"}});
    ListCommands::sortByColumn(model, ListCommands::kTypeColumn, Qt::AscendingOrder);
    EXPECT_EQ(keys(), (QStringList{"c", "a", "b"}));
    ListCommands::sortByColumn(model, 0, Qt::DescendingOrder);
    EXPECT_EQ(keys(), (QStringList{"c", "b", "a"}));
}

// count is the number of rows beyond the first of each group, and red is every row in a group:
// three alike give 2 and 3. Empty cells count as alike too, so four such rows give 3 and 4.
TEST_F(ListModelTest, DuplicatesAreRowsAlikeBySizeTextAndTypeInAnyCase)
{
    const struct {
        const char *name;
        std::vector<Row> rows;
        int count;
        int red;
    } cases[] = {
        {"mp3 and MP3 of one size", {{"/a", "1.000", "mp3"}, {"/b", "1.000", "MP3"}, {"/c", "2.000", "mp3"}}, 1, 2},
        {"three alike", {{"/a", "5.000", "wma"}, {"/b", "5.000", "wma"}, {"/c", "5.000", "wma"}}, 2, 3},
        {"empty cells", {{"http://h/a", "", ""}, {"http://h/b", "", ""}, {"http://h/c", "", ""}, {"http://h/d", "", ""}}, 3, 4},
        {"none alike", {{"/a", "1.000", "mp3"}, {"/b", "2.000", "mp3"}}, 0, 0},
    };
    for (const auto &c : cases) {
        model.clear();
        for (const Row &r : c.rows)
            fill({r});
        // Row 0 starts with a remark and the red colour, as an earlier marking might leave them.
        // Both must be cleared first; in the last case, where nothing is alike, a leftover red
        // would show as 1 instead of 0.
        model.setSubItem(0, 12, QStringLiteral("remarks"));
        model.setForeColor(0, QColor(255, 0, 0));
        EXPECT_EQ(ListCommands::markDuplicates(model), c.count) << c.name;
        int red = 0;
        for (int r = 0; r < model.count(); ++r) {
            red += model.foreColor(r) == QColor(255, 0, 0);
            EXPECT_TRUE(model.subItem(r, 12).isEmpty()) << c.name;
        }
        EXPECT_EQ(red, c.red) << c.name;
        EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder) << c.name;
    }
}

TEST_F(ListModelTest, TypesAreOfferedOnceInLowerCaseAndSelectedInAnyCase)
{
    // The last two rows have an empty type and a single space; neither may be offered as a type.
    fill({{"/a", "1", "mp3"}, {"/b", "1", "wma"}, {"/c", "1", "MP3"}, {"/d", "1", ""}, {"/e", "1", " "}});
    model.sort(ListCommands::kTypeColumn, Qt::DescendingOrder);
    // The types come in row order, which is descending here, so wma stands before mp3.
    EXPECT_EQ(ListCommands::distinctTypes(model), (QStringList{"wma", "mp3"}));
    // Looked up by key because the sort moved the rows. This selection must be gone after
    // selectTypes(), which replaces the selection instead of adding to it.
    model.setSelected(model.rowOfKey(QStringLiteral("/b")), true);
    ListCommands::selectTypes(model, {QStringLiteral("mp3")});
    QStringList selected;
    for (int r = 0; r < model.count(); ++r)
        if (model.row(r).selected)
            selected << model.row(r).key;
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"/a", "/c"}));
    // An empty choice selects nothing and clears what was selected.
    ListCommands::selectTypes(model, {});
    EXPECT_EQ(model.selectedCount(), 0);
}

TEST(ListCommandsNames, FreeTargetNamesNumberFromOneWithThreeDigitsAndNeverReuseATakenName)
{
    const QString dst = TestEnv::root() + QStringLiteral("/dst/");
    QDir().mkpath(dst);
    // A free name is kept as it is. Otherwise the number goes before the extension, and the first
    // one not taken wins. With no extension, or one too long to count as such, the result ends in
    // a bare dot, as in "readme[001].".
    const struct {
        const char *key;
        std::vector<const char *> taken;
        const char *expected;
    } cases[] = {
        {"/src/Song.MP3", {}, "Song.MP3"},
        {"/src/song.mp3", {"song.mp3"}, "song[001].mp3"},
        {"/src/song.mp3", {"song.mp3", "song[001].mp3"}, "song[002].mp3"},
        {"/src/readme", {"readme"}, "readme[001]."},
        {"/src/a.verylongext", {"a.verylongext"}, "a[001]."},
        {"/src/月亮.ape", {"月亮.ape"}, "月亮[001].ape"},
    };
    for (const auto &c : cases) {
        // Starts each case with an empty folder, or names taken in an earlier case would push the
        // numbers up.
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        for (const char *t : c.taken)
            makeFile(dst + QString::fromUtf8(t));
        EXPECT_EQ(ListCommands::freeTargetName(dst, QString::fromUtf8(c.key)), dst + QString::fromUtf8(c.expected))
            << c.key;
    }
    // A link to nothing still stands under its name.
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    // An existence check that follows links reports false here, so the link itself has to be
    // looked at, or its name would be given out as free.
    ASSERT_TRUE(QFile::link(dst + QStringLiteral("gone"), dst + QStringLiteral("x.mp3")));
    EXPECT_EQ(ListCommands::freeTargetName(dst, QStringLiteral("/s/x.mp3")), dst + QStringLiteral("x[001].mp3"));
}

TEST(ListCommandsNames, NumbersGrowPastNineHundredNinetyNine)
{
    const QString dst = TestEnv::root() + QStringLiteral("/many/");
    makeFile(dst + QStringLiteral("s.mp3"));
    // Padded to three digits, from s[001].mp3 to s[999].mp3. The padding is a minimum width, so
    // the next number simply takes four digits.
    for (int n = 1; n <= 999; ++n)
        makeFile(dst + QStringLiteral("s[%1].mp3").arg(n, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(ListCommands::freeTargetName(dst, QStringLiteral("/x/s.mp3")), dst + QStringLiteral("s[1000].mp3"));
}

TEST(ListCommandsRename, NamesThatLeaveTheFolderOrReplaceAFileAreRefused)
{
    using R = ListCommands::RenameResult;
    const QString dir = TestEnv::root() + QStringLiteral("/ren/");
    const struct {
        const char *name;
        R result;
        // Null where no other file is at stake, and then the content check below is skipped.
        const char *stays; // a file that must keep its content
    } cases[] = {
        {"../out.mp3", R::BadName, nullptr},
        {"sub/x.mp3", R::BadName, nullptr},
        {".", R::BadName, nullptr},
        {"..", R::BadName, nullptr},
        {"", R::BadName, nullptr},
        {".hidden.mp3", R::NameTaken, ".hidden.mp3"},
        {"other.mp3", R::NameTaken, "other.mp3"},
        {"song.mp3", R::NameTaken, nullptr}, // its own name
        {"SONG.mp3", R::Renamed, nullptr},   // a case-only change is another name here
    };
    // The folder is rebuilt for each case, because the one successful rename would otherwise leave
    // the next case without song.mp3.
    for (const auto &c : cases) {
        QDir(dir).removeRecursively();
        const QString key = makeFile(dir + QStringLiteral("song.mp3"), "song");
        makeFile(dir + QStringLiteral(".hidden.mp3"), "hidden");
        makeFile(dir + QStringLiteral("other.mp3"), "other");
        QString newKey;
        QString why;
        EXPECT_EQ(ListCommands::renameFile(key, QString::fromUtf8(c.name), &newKey, &why), c.result) << c.name;
        if (c.result == R::Renamed) {
            EXPECT_EQ(newKey, dir + QString::fromUtf8(c.name));
            QFile moved(newKey);
            ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
            EXPECT_EQ(moved.readAll(), QByteArray("song"));
        } else {
            EXPECT_TRUE(QFileInfo::exists(key)) << c.name;
        }
        // The place "../out.mp3" would reach from ren/, one folder up.
        EXPECT_FALSE(QFileInfo::exists(TestEnv::root() + QStringLiteral("/out.mp3"))) << c.name;
        if (c.stays) {
            QFile kept(dir + QString::fromUtf8(c.stays));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // Each file was given its own content, so finding "song" here would mean that the
            // rename had replaced it.
            EXPECT_NE(kept.readAll(), QByteArray("song")) << c.name;
        }
    }
    // A web address is refused before any file is touched, and both output pointers may be null in
    // that case.
    EXPECT_EQ(ListCommands::renameFile(QStringLiteral("http://h/a.mp3"), QStringLiteral("b.mp3"), nullptr, nullptr),
              R::NotAFile);
}
