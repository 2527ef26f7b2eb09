/*
 * Covers trimming, decoding of bytes to text, and text files written and read back. Decoding tries
 * UTF-8 before GB18030, and readTextFile is expected to follow the same rule for a file in either
 * encoding. The file test works below the test environment's root folder and reports failures
 * through return values and the ok flag.
 */
#include "platform/runtime/text.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(RuntimeText, TrimRemovesSpacesOnly)
{
    struct Row { QString in, trim, ltrim, rtrim; };
    // A tab and the wide space U+3000 stay; a string of spaces alone becomes empty.
    const Row rows[] = {
        {QStringLiteral("  a b  "), QStringLiteral("a b"), QStringLiteral("a b  "), QStringLiteral("  a b")},
        {QStringLiteral("\ta\t"), QStringLiteral("\ta\t"), QStringLiteral("\ta\t"), QStringLiteral("\ta\t")},
        {QStringLiteral("   "), QString(), QString(), QString()},
        {QStringLiteral(" \x3000x "), QStringLiteral("\x3000x"), QStringLiteral("\x3000x "), QStringLiteral(" \x3000x")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in.toStdString());
        EXPECT_EQ(Text::Trim(r.in), r.trim);
        EXPECT_EQ(Text::LTrim(r.in), r.ltrim);
        EXPECT_EQ(Text::RTrim(r.in), r.rtrim);
    }
}

TEST(RuntimeText, DecodesUtf8ThenGb18030)
{
    struct Row { const char *name; QByteArray bytes; QString text; };
    // 0xD4 opens a two-byte UTF-8 sequence but 0xC2 cannot continue it, so the third row has to
    // fall back. The mark in the second row must not show up as a character.
    const Row rows[] = {
        {"utf8", QByteArray("\xE6\x9C\x88\xE4\xBA\xAE"), QStringLiteral("月亮")},
        {"utf8 bom", QByteArray("\xEF\xBB\xBF\xE6\x9C\x88"), QStringLiteral("月")},
        {"gb18030", QByteArray("\xD4\xC2\xC1\xC1"), QStringLiteral("月亮")},
        {"ascii", QByteArray("abc"), QStringLiteral("abc")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Text::decode(r.bytes), r.text);
    }
    // Bytes valid in neither still give text rather than nothing.
    EXPECT_FALSE(Text::decode(QByteArray("\xFF\xFF\xFF")).isEmpty());
}

TEST(RuntimeText, FilesRoundTripAsUtf8)
{
    const QString path = TestEnv::root() + QStringLiteral("/列表.txt");
    ASSERT_TRUE(Text::writeTextFile(path, QStringLiteral("第一行\r\nsecond")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Raw bytes show that no mark is put in front and that \r\n is not translated.
    EXPECT_EQ(f.readAll(), QStringLiteral("第一行\r\nsecond").toUtf8());
    bool ok = false;
    EXPECT_EQ(Text::readTextFile(path, &ok), QStringLiteral("第一行\r\nsecond"));
    EXPECT_TRUE(ok);

    const QString gb = TestEnv::root() + QStringLiteral("/gb.txt");
    QFile g(gb);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("\xD4\xC2\xC1\xC1\r\n");
    // Closing writes out QFile's buffer, so the read below finds the bytes.
    g.close();
    EXPECT_EQ(Text::readTextFile(gb), QStringLiteral("月亮\r\n"));

    // ok is still true from the read above, so this call itself has to clear it.
    Text::readTextFile(TestEnv::root() + QStringLiteral("/missing"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Text::writeTextFile(TestEnv::root() + QStringLiteral("/no/such/dir/x.txt"), QStringLiteral("x")));
}
