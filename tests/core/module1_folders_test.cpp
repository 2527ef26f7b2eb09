/*
 * Checks the folder history that a combo box shares with SaveCList.dat, the folder dialog's start
 * and result, and the width of the drop-down list. The history tests go round a loop: bytes are
 * written, loaded into a combo, a folder is confirmed, and the saved file is read back byte for
 * byte. The dialog is replaced by a hook, so no window opens and the test supplies the user's
 * answer.
 */
#include "core/module1_folders.h"
#include "platform/runtime/app.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QAbstractItemView>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

using namespace Module1;

namespace {

// The ASSERT leaves only this helper when the file cannot be opened; the calling test goes on and
// fails on its own checks. The bytes are sure to be on disk once the QFile is destroyed at the end
// of the scope.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with bytes they expect to find.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList items(const QComboBox &combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out.append(combo.itemText(i));
    return out;
}

// Both ends are included and the last line is ended too: 1 to 3 gives three line ends. A range
// with from above to gives no bytes.
QByteArray numberedLines(int from, int to, const char *eol)
{
    QByteArray out;
    for (int i = from; i <= to; ++i)
        out += "/music/d" + QByteArray::number(i) + "/" + eol;
    return out;
}

} // namespace

TEST(Module1Folders, HistoryFileLivesInTheProgramFolder)
{
    EXPECT_EQ(folderListPath(), App::Path() + QStringLiteral("/SaveCList.dat"));
}

TEST(Module1Folders, LoadingReadsAtMost100DistinctLines)
{
    QStringList first100;
    for (int i = 1; i <= 100; ++i)
        first100.append(QStringLiteral("/music/d%1/").arg(i));
    QStringEncoder gb("GB18030");
    // In the row of repeats, three spellings of /Music/A/ and 97 numbered lines use up the 100.
    // That leaves 1 + 97 = 98 items, and /beyond/, the 101st line with text, is not read.
    struct Row {
        const char *name;
        QByteArray bytes;
        QStringList expected;
    } rows[] = {
        {"150 lines CR LF", numberedLines(1, 150, "\r\n"), first100},
        {"150 lines LF", numberedLines(1, 150, "\n"), first100},
        {"blank lines do not count", "\r\n   \r\n" + numberedLines(1, 100, "\r\n") + "\r\n/late/\r\n", first100},
        // Repeats count toward the 100 but give one item, the first read.
        {"repeats differing in case", "/Music/A/\r\n  /music/a/ \r\n/MUSIC/A/\r\n" + numberedLines(1, 97, "\r\n") + "/beyond/\r\n",
         QStringList{QStringLiteral("/Music/A/")} + first100.mid(0, 97)},
        {"GB18030 file", QByteArray(gb.encode(QStringLiteral("/音乐/月亮/\r\n/音乐/歌/\r\n"))),
         {QStringLiteral("/音乐/月亮/"), QStringLiteral("/音乐/歌/")}},
        {"one empty line", "\r\n", {}},
    };
    const QString file = TestEnv::root() + QStringLiteral("/SaveCList.dat");
    for (const Row &r : rows) {
        writeBytes(file, r.bytes);
        QComboBox combo;
        // An item from before shows that loading replaces the list instead of adding to it, even
        // when the file yields no items.
        combo.addItem(QStringLiteral("old"));
        LoadComboFromFile(&combo, file);
        EXPECT_EQ(items(combo), r.expected) << r.name;
    }
    // A missing file leaves the items as they were.
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    LoadComboFromFile(&combo, TestEnv::root() + QStringLiteral("/missing.dat"));
    EXPECT_EQ(items(combo), QStringList{QStringLiteral("old")});
}

TEST(Module1Folders, ConfirmedFolderIsWrittenFirstSoAFullHistoryKeepsLearning)
{
    const QString file = TestEnv::root() + QStringLiteral("/SaveCList.dat");
    writeBytes(file, numberedLines(1, 150, "\r\n"));
    QComboBox combo;
    // Needed for setCurrentText() below: a combo that is not editable ignores a text that matches
    // none of its items.
    combo.setEditable(true);
    LoadComboFromFile(&combo, file);
    ASSERT_EQ(combo.count(), 100);

    // The way the windows confirm a folder: set the text, append it, write the list back.
    combo.setCurrentText(QStringLiteral("/new/folder/"));
    combo.addItem(QStringLiteral("/new/folder/"));
    // The combo now holds 101 items with the new folder last. Saving puts the current text first,
    // so the cut at 100 lines falls on the old entries and not on the folder just confirmed.
    SaveComboToFile(&combo, file);
    const QByteArray saved = readBytes(file);
    EXPECT_TRUE(saved.startsWith("/new/folder/\r\n/music/d1/\r\n"));
    EXPECT_EQ(saved.count("\r\n"), 100);
    // The folder is both the current text and the last item, yet must be written once.
    EXPECT_EQ(saved.count("/new/folder/"), 1);

    QComboBox again;
    LoadComboFromFile(&again, file);
    EXPECT_EQ(again.itemText(0), QStringLiteral("/new/folder/"));

    // Confirming a folder already in the list moves it to the front.
    again.setEditable(true);
    again.setCurrentText(QStringLiteral("/music/d50/"));
    again.addItem(QStringLiteral("/music/d50/"));
    SaveComboToFile(&again, file);
    // 26 bytes are "/music/d50/" with its line end (11 + 2) and "/new/folder/" with only the "\r"
    // (12 + 1), which is why the expected text stops in the middle of a line end.
    EXPECT_EQ(readBytes(file).left(26), QByteArray("/music/d50/\r\n/new/folder/\r"));
    EXPECT_EQ(readBytes(file).count("/music/d50/"), 1);
}

TEST(Module1Folders, EmptyComboWritesOneEmptyLineAndLeftoverFilesAreNotLeft)
{
    const QString file = TestEnv::root() + QStringLiteral("/SaveCList.dat");
    QComboBox combo;
    SaveComboToFile(&combo, file);
    // readBytes() gives nothing for a missing file, so the line end also proves that a file was
    // written.
    EXPECT_EQ(readBytes(file), QByteArray("\r\n"));
    combo.addItem(QStringLiteral("x"));
    LoadComboFromFile(&combo, file);
    // The blank line loads as no item at all, and "x" is cleared, so an empty history survives the
    // round trip.
    EXPECT_EQ(combo.count(), 0);
    // Written atomically: nothing but the file itself in the folder.
    EXPECT_EQ(QDir(TestEnv::root()).entryList(QDir::Files), QStringList{QStringLiteral("SaveCList.dat")});
}

TEST(Module1Folders, BrowseStartsInTheHoldingFolderAndAlwaysEndsInASlash)
{
    const QString music = TestEnv::root() + QStringLiteral("/Music");
    QDir().mkpath(music + QStringLiteral("/Pop"));
    QString seenStart;
    QString answer;
    // The hook holds references to the locals above: it records where the dialog would open and
    // returns whatever answer the current row has set.
    setBrowseForFolderHook([&](QWidget *, const QString &start, const QString &title) {
        seenStart = start;
        EXPECT_EQ(title, QStringLiteral("请选择要浏览的文件夹:"));
        return answer;
    });
    // An empty answer means the user cancelled, and the start path then comes back, ended with a
    // slash. The dialog opens one level up, so for "/Music/Pop" it starts in "/Music/" where Pop
    // can be seen; with no such folder on disk it starts in "/".
    struct Row {
        QString startPath;
        QString answer;
        QString expectedStart;
        QString expectedResult;
    } rows[] = {
        {music + QStringLiteral("/Pop/"), QString(), music + QLatin1Char('/'), music + QStringLiteral("/Pop/")},
        {music + QStringLiteral("/Pop"), QString(), music + QLatin1Char('/'), music + QStringLiteral("/Pop/")},
        {music + QStringLiteral("/"), QString(), TestEnv::root() + QLatin1Char('/'), music + QLatin1Char('/')},
        {QStringLiteral("/"), QString(), QStringLiteral("/"), QStringLiteral("/")},
        {QString(), QString(), QStringLiteral("/"), QStringLiteral("/")},          // cancelled, blank start
        {QStringLiteral("/nowhere/at/all"), QString(), QStringLiteral("/"), QStringLiteral("/nowhere/at/all/")},
        {music, music + QStringLiteral("/Pop"), TestEnv::root() + QLatin1Char('/'), music + QStringLiteral("/Pop/")},
    };
    for (const Row &r : rows) {
        answer = r.answer;
        EXPECT_EQ(BrowseForFolder(nullptr, r.startPath, QStringLiteral("请选择要浏览的文件夹:")), r.expectedResult)
            << r.startPath.toStdString();
        EXPECT_EQ(seenStart, r.expectedStart) << r.startPath.toStdString();
    }
    // The hook outlasts this test unless removed, and its references to the locals would then
    // dangle.
    setBrowseForFolderHook(nullptr);
}

TEST(Module1Folders, DropDownWidthAddsAScrollBarFromNineItems)
{
    QComboBox combo;
    for (int i = 0; i < 8; ++i)
        combo.addItem(QStringLiteral("short"));
    // Put in the middle, so the widest text must be searched for and is neither the first nor the
    // last item.
    combo.insertItem(3, QStringLiteral("/a/much/longer/folder/name/"));
    const int nine = AutoSizeComboDropDown(&combo);
    // Takes away a short item: the widest text stays and only the count drops from nine to eight,
    // so the two widths differ by the scroll bar alone.
    combo.removeItem(0);
    const int eight = AutoSizeComboDropDown(&combo);
    const int text = QFontMetrics(combo.font()).horizontalAdvance(QStringLiteral("/a/much/longer/folder/name/"));
    EXPECT_EQ(eight, text + 7);
    EXPECT_EQ(nine, text + 7 + combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo));
    // The second call has to bring the width down again; a minimum that could only grow would
    // still hold the wider value for nine items.
    EXPECT_EQ(combo.view()->minimumWidth(), eight);
}
