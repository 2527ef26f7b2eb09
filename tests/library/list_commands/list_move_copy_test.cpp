// 移动文件到 and 复制文件到 on the real window, answered through the save-path window: what
// leaves the list and music.dat, what the user is told, and what a copy leaves in the folder.
#include "list_commands_fixture.h"

#include "core/module1.h"
#include "library/file_copy.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

QStringList everyName(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The one box of a copy or move: its first line starts with head; the lines it names, sorted,
// one a line (a single one stands right after head).
QString toldLines(const QString &head)
{
    const QStringList records = LibraryTest::prompts();
    if (records.size() != 1 || MsgBoxTestHook::Records().first().buttons != Vb::vbOKOnly)
        return QStringLiteral("not one OK box: ") + records.join(QLatin1Char('|'));
    QStringList told = records.first().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (told.isEmpty() || !told.first().startsWith(head))
        return QStringLiteral("not ") + head + QStringLiteral(": ") + records.first();
    told.first().remove(0, int(head.size()));
    told.removeAll(QString());
    told.sort();
    return told.join(QLatin1Char('\n'));
}

QString sortedLines(QStringList lines)
{
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST_F(ListCommandsTest, MoveTakesOnlyTheMovedEntriesAndNamesWhatStayed)
{
    const QString to = TestEnv::root() + QStringLiteral("/moved/");
    QDir().mkpath(to);
    const QString moves = makeFile(QStringLiteral("mv/moves.mp3"), 10);
    const QString gone = makeFile(QStringLiteral("mv/gone.mp3"));
    const QString untouched = makeFile(QStringLiteral("mv/untouched.mp3"));
    // A name whose free variant ("…[001].mp3") is longer than a name may be: that move fails.
    const QString longTitle = QString(250, QLatin1Char('n'));
    const QString tooLong = makeFile(QStringLiteral("mv/") + longTitle + QStringLiteral(".mp3"));
    QFile::copy(tooLong, to + longTitle + QStringLiteral(".mp3"));
    const QString net1 = QStringLiteral("http://h/one.mp3");
    const QString net2 = QStringLiteral("ftp://h/two.mp3");
    album({moves, gone, untouched, tooLong, net1, net2});
    QFile::remove(gone);
    const QStringList before = storedPaths();
    QStringList withoutMoved = before;
    withoutMoved.removeAll(moves);

    struct Case {
        const char *what;
        QStringList selected;
        QStringList left;     // rows and records after the move
        QStringList told;     // the lines of the message, "" for none
        QStringList landed;   // what the folder holds afterwards
    };
    // The reason in the user's words, the system's own text in brackets.
    const QString tooLongTold = QStringLiteral("文件名太长（") + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) +
                                QStringLiteral("）：") + tooLong;
    const Case cases[] = {
        {"two network rows, as the user met it", {net1, net2}, before,
         {QStringLiteral("不是磁盘文件：") + net1, QStringLiteral("不是磁盘文件：") + net2},
         {longTitle + QStringLiteral(".mp3")}},
        {"a missing file", {gone}, before, {QStringLiteral("文件不存在：") + gone}, {longTitle + QStringLiteral(".mp3")}},
        {"a file whose move fails", {tooLong}, before, {tooLongTold}, {longTitle + QStringLiteral(".mp3")}},
        {"all at once", {net1, gone, moves, tooLong}, withoutMoved,
         {QStringLiteral("不是磁盘文件：") + net1, QStringLiteral("文件不存在：") + gone, tooLongTold},
         {longTitle + QStringLiteral(".mp3"), QStringLiteral("moves.mp3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        carryInto(c.selected, to, &MainForm::menu移动文件到_Click);
        QStringList rows = rowKeys();
        rows.sort();
        EXPECT_EQ(rows, c.left);
        EXPECT_EQ(storedPaths(), c.left); // music.dat on disk
        EXPECT_EQ(toldLines(QStringLiteral("移动文件出错：")).toStdString(), sortedLines(c.told).toStdString());
        QStringList landed = c.landed;
        landed.sort();
        EXPECT_EQ(everyName(to), landed);
        EXPECT_EQ(panel(3), QStringLiteral("文件数：") + QString::number(c.left.size()));
    }
    EXPECT_TRUE(QFileInfo::exists(untouched));
    EXPECT_TRUE(QFileInfo::exists(tooLong));
}

TEST_F(ListCommandsTest, AMessageAboutManyEntriesNamesTenAndCountsTheRest)
{
    const QString to = TestEnv::root() + QStringLiteral("/many/");
    QDir().mkpath(to);
    QStringList addresses;
    for (int i = 0; i < 12; ++i)
        addresses << QStringLiteral("http://h/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    album(addresses);
    form->ListView1->listModel()->setAllSelected(true);
    QStringList seen;
    answerSavePicker(to, &seen);
    form->menu移动文件到_Click();
    ASSERT_EQ(prompts().size(), 1);
    const QStringList lines = prompts().first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 12) << prompts().first().toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("移动文件出错："));
    EXPECT_EQ(lines.mid(1, 10).filter(QStringLiteral("不是磁盘文件：http://h/")).size(), 10);
    EXPECT_EQ(lines.last(), QStringLiteral("……另有 2 项没有移动"));
    EXPECT_EQ(rowKeys().size(), 12);
}

TEST_F(ListCommandsTest, CopyTellsWhatItDidNotCopyAsMoveDoes)
{
    const QString to = TestEnv::root() + QStringLiteral("/copied/");
    QDir().mkpath(to);
    const QString copies = makeFile(QStringLiteral("cp/copies.mp3"), 10);
    const QString gone = makeFile(QStringLiteral("cp/gone.mp3"));
    // A 251-byte name taken in the folder: its free variant is longer than a name may be.
    const QString longTitle = QString(247, QLatin1Char('c'));
    const QString tooLong = makeFile(QStringLiteral("cp/") + longTitle + QStringLiteral(".mp3"));
    ASSERT_EQ((longTitle + QStringLiteral(".mp3")).toUtf8().size(), 251);
    QFile::copy(tooLong, to + longTitle + QStringLiteral(".mp3"));
    const QString net = QStringLiteral("http://h/one.mp3");
    album({copies, gone, tooLong, net});
    QFile::remove(gone);
    const QStringList before = storedPaths();
    const QString tooLongWhy = QStringLiteral("文件名太长（") + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) +
                               QStringLiteral("）：") + tooLong;
    struct Case {
        const char *what;
        QStringList selected;
        QStringList told; // the lines of the message; none when all was copied
        QStringList landed;
    } cases[] = {
        {"a file whose copy fails, as the user met it", {tooLong}, {tooLongWhy}, {longTitle + QStringLiteral(".mp3")}},
        {"a file that copies", {copies}, {}, {longTitle + QStringLiteral(".mp3"), QStringLiteral("copies.mp3")}},
        {"all at once", {net, gone, copies, tooLong},
         {QStringLiteral("不是磁盘文件：") + net, QStringLiteral("文件不存在：") + gone, tooLongWhy},
         {longTitle + QStringLiteral(".mp3"), QStringLiteral("copies.mp3"), QStringLiteral("copies[001].mp3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        carryInto(c.selected, to, &MainForm::menu复制文件到_Click);
        // A copy changes no row and no record.
        EXPECT_EQ(sortedKeys(), before);
        EXPECT_EQ(storedPaths(), before);
        QStringList landed = c.landed;
        landed.sort();
        EXPECT_EQ(everyName(to), landed);
        if (c.told.isEmpty())
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
        else
            EXPECT_EQ(toldLines(QStringLiteral("复制文件出错：")).toStdString(), sortedLines(c.told).toStdString());
    }
}
