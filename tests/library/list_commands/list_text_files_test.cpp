// List text files: the fields survive a round trip whatever they hold; old files still read.
#include "library/list_commands.h"
#include "platform/controls/list_view_model.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <csignal>
#include <sys/resource.h>

namespace {

// Writes list models to text files, reads them back and compares fields or raw bytes. A full row
// has four fields, the key, the text and sub items 1 and 2, and the arrow that separates fields
// may also occur inside them. Files without the header, the address-only form and a write cut off
// part way are covered too.
void addRow(ListViewModel &m, const QString &key, const QString &text, const QString &size, const QString &type)
{
    const int r = m.append(key, text);
    m.setSubItem(r, 1, size);
    m.setSubItem(r, 2, type);
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. If the file does
// not open, the result is an empty array.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ListTextFile, FieldsHoldingArrowsPercentLineBreaksAndEdgeSpacesComeBackWhole)
{
    // Each value holds something the format could trip over: the separator, a line break, a
    // percent sign or blanks that trimming would lose. "-%3E literal" must not come back as an
    // arrow, which it would if percent codes were decoded without the percent sign having been
    // escaped.
    const QStringList fields = {
        QStringLiteral("http://h/a->b.mp3?x=%20y"), QStringLiteral("name -> with arrow"),
        QStringLiteral("line\r\nbreak"),             QStringLiteral(" spaced "),
        QStringLiteral("100%"),                      QStringLiteral("->"),
        QStringLiteral("-%3E literal"),              QStringLiteral("月亮.mp3"),
    };
    ListViewModel m;
    int i = 0;
    for (const QString &f : fields)
        addRow(m, QStringLiteral("/m/%1/").arg(++i) + f, f, f, f);
    const QString path = TestEnv::root() + QStringLiteral("/list.txt");
    QString why;
    ASSERT_TRUE(ListTextFile::write(path, m, ListTextFile::Form::Full, &why)) << why.toStdString();
    const QByteArray bytes = bytesOf(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray(ListTextFile::kHeader) + "\r\n"));
    // Eight rows and the header make nine line ends. The field with a break in it stands in all
    // four places of its row, so unescaped it would add four more.
    EXPECT_EQ(bytes.count("\r\n"), qsizetype(fields.size() + 1)); // one line per row: no break escaped out
    const auto lines = ListTextFile::read(path);
    ASSERT_EQ(lines.size(), size_t(fields.size()));
    i = 0;
    for (const QString &f : fields) {
        const ListTextFile::Fields &got = lines[size_t(i)];
        ASSERT_EQ(got.size(), 4) << f.toStdString();
        // The row was fetched with i before this increment, so index 0 is compared with the key
        // that starts with /m/1/.
        EXPECT_EQ(got[0], QStringLiteral("/m/%1/").arg(++i) + f);
        EXPECT_EQ(got[1], f);
        EXPECT_EQ(got[2], f);
        EXPECT_EQ(got[3], f);
    }
}

TEST(ListTextFile, FilesOfOtherProgramsAreReadFieldForFieldInUtf8OrGb18030)
{
    // None of these begins with the header that write() puts first, so fields are expected
    // literally: a%20b.mp3 keeps its %20. The number of fields follows the line, four in the first
    // case and two in the last.
    const struct {
        const char *name;
        QByteArray bytes;
        std::vector<QStringList> expected;
    } cases[] = {
        {"utf-8", QByteArray("C:\\music\\a%20b.mp3 -> a%20b.mp3->1.000->mp3\r\n"),
         {{"C:\\music\\a%20b.mp3", "a%20b.mp3", "1.000", "mp3"}}},
        {"gb18030", QStringEncoder("GB18030").encode(QStringLiteral("d:\\歌\\月亮.mp3->月亮.mp3->下载出错->mp3\r\n")),
         {{"d:\\歌\\月亮.mp3", "月亮.mp3", "下载出错", "mp3"}}},
        {"lines without arrows are passed over", QByteArray("http://h/only-address.mp3\r\nhttp://h/x->x\r\n"),
         {{"http://h/x", "x"}}},
        {"a bare LF ends a line too", QByteArray("a->b\nc->d"), {{"a", "b"}, {"c", "d"}}},
    };
    for (const auto &c : cases) {
        const QString path = TestEnv::root() + QStringLiteral("/old.txt");
        writeBytes(path, c.bytes);
        const auto lines = ListTextFile::read(path);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.expected[i]) << c.name;
    }
}

TEST(ListTextFile, TheAddressOnlyFormHoldsOneKeyALineAndReadsBackNothing)
{
    ListViewModel m;
    addRow(m, QStringLiteral("http://h/a.mp3"), QStringLiteral("a.mp3"), QString(), QStringLiteral("mp3"));
    addRow(m, QStringLiteral("/m/b.mp3"), QStringLiteral("b.mp3"), QStringLiteral("2.000"), QStringLiteral("mp3"));
    const QString path = TestEnv::root() + QStringLiteral("/addresses.txt");
    ASSERT_TRUE(ListTextFile::write(path, m, ListTextFile::Form::AddressOnly, nullptr));
    EXPECT_EQ(bytesOf(path), QByteArray("http://h/a.mp3\r\n/m/b.mp3\r\n"));
    // Neither line contains an arrow, so the reader passes over both and returns no rows.
    EXPECT_TRUE(ListTextFile::read(path).empty());
}

TEST(ListTextFile, AFailedWriteLeavesTheOldFileWholeAndSaysWhy)
{
    const QString path = TestEnv::root() + QStringLiteral("/kept.txt");
    const QByteArray old = "old->content\r\n";
    writeBytes(path, old);
    ListViewModel m;
    // The keys alone take at least 14 bytes each, 5600 for 400 rows, well past the 1024 allowed
    // below.
    for (int i = 0; i < 400; ++i)
        addRow(m, QStringLiteral("http://h/%1.mp3").arg(i), QStringLiteral("%1.mp3").arg(i), QString(), QStringLiteral("mp3"));
    // A file-size limit makes the write fail part way, as a full disk would (root ignores modes).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error instead, so
    // this must precede the lowered limit.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Just the soft limit drops; the hard limit stays, so the process may raise the soft one again
    // afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    // The result is kept and checked later, so that no failing assertion can return while the
    // limit is still in force.
    const bool written = ListTextFile::write(path, m, ListTextFile::Form::Full, &why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(bytesOf(path), old);
}
