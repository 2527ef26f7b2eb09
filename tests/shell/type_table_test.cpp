/*
 * Follows the table of file types from its text file to the lists of patterns made from it.
 * TypeTable::read turns the file into rows of extension and engine, build turns rows into one list
 * per engine, a joined list and a search pattern, and Module1::ReloadTypeLists puts the results
 * into Module1's shared variables. The tests share one path, TypeTable::filePath(), and write the
 * file before they read it, except where its absence is the case tested.
 */
#include "platform/runtime/app.h"
#include "shell/type_lists.h"
#include "shell/type_table.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The default lists of the four engines joined in the order Real, Windows Media, QuickTime, Flash.
const QString kDefaultAll = QStringLiteral("*.rm;*.ram;*.wma;*.wmv;*.qt;*.qcp;*.swf");
// Made from the list above: *.rm and *.ram are left out because *.r* covers them, and the four
// wildcards are added at the end.
const QString kDefaultSearch = QStringLiteral("*.wma;*.wmv;*.qt;*.qcp;*.swf;*.r*;*.m*;*.3g*;*.sm*");

// Truncate matters because the same file is written for row after row: a shorter text must not
// keep the tail of the one before. A failed open ends only this function, not the calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(TypeTable, ParsingLines)
{
    struct Row { const char *name; QByteArray bytes; QList<TypeRow> rows; };
    // An engine passes if it is empty or part of a known name, in any case: Media is found in
    // WindowsMedia, Winamp nowhere. Extensions are trimmed and put in small letters before
    // duplicates are looked for, so MP3 repeats mp3. The bytes of the last row are not valid
    // UTF-8, which is how the reader can tell that it needs the other encoding.
    const Row rows[] = {
        {"empty file", QByteArray(), {}},
        {"CR LF", "mp3|WindowsMedia\r\nrm|Real\r\n", {{"mp3", "WindowsMedia"}, {"rm", "Real"}}},
        {"LF only", "mp3|WindowsMedia\nrm|Real\n", {{"mp3", "WindowsMedia"}, {"rm", "Real"}}},
        {"BOM then LF, no final line end", "\xEF\xBB\xBFmp3|WindowsMedia\nswf|Flash", {{"mp3", "WindowsMedia"}, {"swf", "Flash"}}},
        {"spaces around and upper case", "MP3 | WindowsMedia\r\n", {{"mp3", "WindowsMedia"}}},
        {"leading dot and star kept in the row", ".avi|WindowsMedia\r\n*.avi|WindowsMedia\r\n", {{".avi", "WindowsMedia"}, {"*.avi", "WindowsMedia"}}},
        {"engine in small letters", "wmv|windowsmedia\r\n", {{"wmv", "windowsmedia"}}},
        {"three fields skipped", "mp3|WindowsMedia|Real\r\nqt|QuickTime\r\n", {{"qt", "QuickTime"}}},
        {"no bar skipped", "mp3 WindowsMedia\r\n", {}},
        {"trailing bar: empty engine passes", "mp3|\r\n", {{"mp3", ""}}},
        {"part of a name passes", "mp3|Media\r\n", {{"mp3", "Media"}}},
        {"unknown engine skipped", "mp3|Winamp\r\n", {}},
        {"empty extension skipped", " |Real\r\n", {}},
        {"first line of a duplicate wins", "mp3|WindowsMedia\r\nMP3|Real\r\n", {{"mp3", "WindowsMedia"}}},
        {"GB18030 text", QByteArray("\xD2\xF4\xC0\xD6|Real\r\n"), {{QStringLiteral("音乐"), "Real"}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The bytes go through the real file, so the byte order mark and the choice of encoding
        // are tested along with the splitting into fields.
        writeBytes(TypeTable::filePath(), r.bytes);
        EXPECT_EQ(TypeTable::read(), r.rows);
    }
}

TEST(TypeTable, BuildingTheLists)
{
    // The six lists are filled by position: Real, Windows Media, QuickTime, Flash, all types,
    // search pattern.
    struct Row { const char *name; QList<TypeRow> rows; TypeTable::TypeLists lists; };
    // An engine's default stays until a row feeds that engine, and then the rows replace it
    // entirely: mp3 alone turns *.wma;*.wmv into *.mp3. The search pattern drops what a wildcard
    // already covers, so rmvb, mov, 3gp and smil vanish into *.r*, *.m*, *.3g* and *.sm*, while
    // fla stays. Duplicates are kept.
    const Row rows[] = {
        {"no rows: the defaults", {},
         {"*.rm;*.ram", "*.wma;*.wmv", "*.qt;*.qcp", "*.swf", kDefaultAll, kDefaultSearch}},
        {"mp3 joins the Windows Media list, reaches the pattern by *.m*", {{"mp3", "WindowsMedia"}},
         {"*.rm;*.ram", "*.mp3", "*.qt;*.qcp", "*.swf", "*.rm;*.ram;*.mp3;*.qt;*.qcp;*.swf",
          "*.qt;*.qcp;*.swf;*.r*;*.m*;*.3g*;*.sm*"}},
        {".avi and *.avi give the pattern twice", {{".avi", "WindowsMedia"}, {"*.avi", "WindowsMedia"}},
         {"*.rm;*.ram", "*.avi;*.avi", "*.qt;*.qcp", "*.swf", "*.rm;*.ram;*.avi;*.avi;*.qt;*.qcp;*.swf",
          "*.avi;*.avi;*.qt;*.qcp;*.swf;*.r*;*.m*;*.3g*;*.sm*"}},
        {"engines in any case; unknown and empty engines feed nothing",
         {{"rmvb", "REAL"}, {"mov", "quicktime"}, {"3gp", "QuickTime"}, {"smil", "Real"}, {"x", "Media"}, {"y", ""}, {"fla", "flash"}},
         {"*.rmvb;*.smil", "*.wma;*.wmv", "*.mov;*.3gp", "*.fla", "*.rmvb;*.smil;*.wma;*.wmv;*.mov;*.3gp;*.fla",
          "*.wma;*.wmv;*.fla;*.r*;*.m*;*.3g*;*.sm*"}},
        {"only Flash: the other three keep their defaults", {{"spl", "Flash"}},
         {"*.rm;*.ram", "*.wma;*.wmv", "*.qt;*.qcp", "*.spl", "*.rm;*.ram;*.wma;*.wmv;*.qt;*.qcp;*.spl",
          "*.wma;*.wmv;*.qt;*.qcp;*.spl;*.r*;*.m*;*.3g*;*.sm*"}},
        {"an extension of dots and stars only is left out", {{"*.", "Real"}}, {"*.rm;*.ram", "*.wma;*.wmv", "*.qt;*.qcp", "*.swf", kDefaultAll, kDefaultSearch}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const TypeTable::TypeLists got = TypeTable::build(r.rows);
        EXPECT_EQ(got.RealTypes, r.lists.RealTypes);
        EXPECT_EQ(got.WmpTypes, r.lists.WmpTypes);
        EXPECT_EQ(got.QtTypes, r.lists.QtTypes);
        EXPECT_EQ(got.FlashTypes, r.lists.FlashTypes);
        EXPECT_EQ(got.AllTypes, r.lists.AllTypes);
        EXPECT_EQ(got.SearchPattern, r.lists.SearchPattern);
    }
    // Nothing left after folding: the pattern begins with ";".
    EXPECT_EQ(TypeTable::searchPatternOf(QStringLiteral("*.rm;*.mp3")), QStringLiteral(";*.r*;*.m*;*.3g*;*.sm*"));
}

TEST(TypeTable, ReloadFillsModule1FromTheFile)
{
    // An empty data folder would be seeded again; a real one holds the database.
    QFile(TestEnv::programHome() + QStringLiteral("/music.dat")).open(QIODevice::WriteOnly);
    // With the table gone and the folder not seeded again, the reload has no rows and must fall
    // back to the defaults.
    QFile::remove(TypeTable::filePath());
    Module1::ReloadTypeLists();
    EXPECT_EQ(Module1::AllTypes, kDefaultAll);
    EXPECT_EQ(Module1::SearchPattern, kDefaultSearch);

    // An editor that saved LF line ends must not lose the rows.
    writeBytes(TypeTable::filePath(), "mp3|WindowsMedia\nrm|Real\nswf|Flash\n");
    // The second reload has to replace the lists of the first. No row names QuickTime, so that
    // list alone shows its default again.
    Module1::ReloadTypeLists();
    EXPECT_EQ(Module1::RealTypes, QStringLiteral("*.rm"));
    EXPECT_EQ(Module1::WmpTypes, QStringLiteral("*.mp3"));
    EXPECT_EQ(Module1::QtTypes, QStringLiteral("*.qt;*.qcp"));
    EXPECT_EQ(Module1::FlashTypes, QStringLiteral("*.swf"));
    EXPECT_EQ(Module1::AllTypes, QStringLiteral("*.rm;*.mp3;*.qt;*.qcp;*.swf"));
}

TEST(TypeTable, WritingIsCrLfAndReadsBack)
{
    const QList<TypeRow> rows = {{"mp3", "WindowsMedia"}, {".avi", "Real"}, {"音乐", "Flash"}};
    ASSERT_TRUE(TypeTable::write(rows));
    QFile f(TypeTable::filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so a byte order mark, a lone LF or a changed extension such as avi
    // for .avi would fail.
    EXPECT_EQ(f.readAll(), QStringLiteral("mp3|WindowsMedia\r\n.avi|Real\r\n音乐|Flash\r\n").toUtf8());
    EXPECT_EQ(TypeTable::read(), rows);
    // Writing no rows must empty the file and not leave the earlier rows in it.
    ASSERT_TRUE(TypeTable::write({}));
    EXPECT_EQ(QFileInfo(TypeTable::filePath()).size(), 0);
}

TEST(TypeTable, NewDataFolderIsSeededWithTheDefaultTable)
{
    // The per-test program folder starts empty; the first use seeds it.
    const QList<TypeRow> rows = TypeTable::read();
    // Without rows build would return the defaults, which already hold seven of the extensions
    // looked for below; only mp3, ape and ogg must come from the table.
    ASSERT_FALSE(rows.isEmpty());
    const TypeTable::TypeLists lists = TypeTable::build(rows);
    for (const char *ext : {"mp3", "wma", "wmv", "rm", "ram", "qt", "qcp", "swf", "ape", "ogg"})
        EXPECT_TRUE(lists.AllTypes.contains(QStringLiteral("*.") + QLatin1String(ext))) << ext;
    QFile seed(QStringLiteral(QUORBEL_SOURCE_DIR "/data/seed/CanOPenFileType.txt"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    // The seed file is parsed directly and compared with the rows read from the data folder, so
    // the copy must carry the same rows in the same order.
    EXPECT_EQ(TypeTable::parse(QString::fromUtf8(seed.readAll())), rows);
}
