#include "core/module1_paths.h"

#include "platform/runtime/text.h"

#include <gtest/gtest.h>

using namespace Module1;

namespace {

struct Case {
    const char *input;
    const char *expected;
};

void checkTable(QString (*fn)(const QString &), std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(fn(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << "input: [" << c.input << "]";
}

} // namespace

TEST(Module1Paths, ExtensionOfPathsAndUrls)
{
    checkTable(GetFileExtension, {
        {"http://host/a/b.MP3#x", "MP3"},
        {"http://host/a/b.mp3#x.y", "mp3"},
        {"/music/Symphony #5.mp3", "mp3"}, // a local name keeps its "#"
        {"/music/#1/a#b.wma", "wma"},
        {"C:\\a.b\\file", ""},
        {"/a.b/file", ""},
        {"x.abcdefg", ""},      // seven characters are no extension
        {"x.abcdef", "abcdef"},
        {"name. mp3 ", "mp3"},
        {"", ""},
        {"/music/A.Mp3", "Mp3"},
        {"D:\\歌曲\\月亮.wma", "wma"},
    });
}

TEST(Module1Paths, TitlesAndNames)
{
    checkTable(GetFileTitle, {
        {"C:\\Music\\song.name.mp3", "song.name"},
        {"/music/song.name.mp3", "song.name"},
        {"C:\\Music\\.hidden", ""},
        {"song.mp3", "song"},
        {"http://h/b/c.mp3", "c"},
        {"/music/ spaced .mp3", "spaced"},
        {"/music/noext", "noext"},
    });
    checkTable(GetFileNameFromPath, {
        {"/music/ a b.mp3 ", "a b.mp3"},
        {"C:\\Music\\ a.mp3 ", "a.mp3"},
        {" bare.mp3 ", " bare.mp3 "}, // no separator: unchanged, spaces included
        {"http://h/x/y.ogg", "y.ogg"},
    });
    checkTable(ExtractFileName, {
        {"/music/ a.mp3", " a.mp3"},  // the space after the separator stays
        {"  /music/a.mp3  ", "a.mp3"}, // the ends of the whole path are trimmed first
        {" b.mp3 ", " b.mp3 "},        // no separator: the argument as passed
        {"C:\\x\\y.mp3", "y.mp3"},
    });
}

TEST(Module1Paths, SanitizeRemovesIllegalCharactersAndLeadingDots)
{
    checkTable(SanitizeFileName, {
        {"..a:b*c?.mp3", "abc.mp3"},
        {"a\\b/c\"d<e>f|g", "abcdefg"},
        {"line\r\nbreak", "linebreak"},
        // Control characters from an address or a tag never reach a name on disk.
        {"a\tb\x1b[0m\x7f c\x01.mp3", "ab[0m c.mp3"},
        {"\xc2\x85next\xc2\x9fline.mp3", "nextline.mp3"}, // C1 controls
        {"\t\t", ""},
        {"name. ", "name. "}, // trailing dots and spaces are left
        {"", ""},
        // Nothing left of the text: nothing comes back; callers that need a name choose one.
        {"...", ""},
        {"*?:", ""},
    });
    EXPECT_FALSE(fallbackFileName().isEmpty());
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("ab"));
}

TEST(Module1Paths, SanitizeCutsCjkByUtf8BytesLeavingRoomForNumberAndExtension)
{
    const QString moon = QStringLiteral("月");
    ASSERT_EQ(Text::utf8Length(moon), 3);
    struct Row {
        QString input;
        qsizetype chars;   // characters of moon kept
        QString tail;
    } rows[] = {
        {moon.repeated(200), kSanitizedNameBytes / 3, QString()},
        {moon.repeated(kSanitizedNameBytes / 3), kSanitizedNameBytes / 3, QString()}, // exactly fits
        {moon.repeated(200) + QStringLiteral(".mp3"), (kSanitizedNameBytes - 4) / 3, QStringLiteral(".mp3")},
    };
    for (const Row &r : rows) {
        const QString out = SanitizeFileName(r.input);
        EXPECT_EQ(out, moon.repeated(r.chars) + r.tail) << r.input.size();
        EXPECT_LE(Text::utf8Length(out), kSanitizedNameBytes);
        // Room for "[nnnn]" and an extension within one Linux name.
        EXPECT_LE(Text::utf8Length(out + QStringLiteral("[0001].abcdef")), kMaxNameBytes);
    }
    // A character outside the basic plane is never split in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    const QString cut = SanitizeFileName(QStringLiteral("a").repeated(kSanitizedNameBytes - 2) + emoji);
    EXPECT_EQ(cut, QStringLiteral("a").repeated(kSanitizedNameBytes - 2));
    EXPECT_EQ(cutToUtf8Bytes(QStringLiteral("ab") + emoji, 6), QStringLiteral("ab") + emoji);
}
