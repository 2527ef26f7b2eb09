/*
 * Moves real files, links and folders through RecycleBin::MoveToTrash and
 * SafeRename::renameNoReplace and then inspects the disk. The file helpers build sources under
 * TestEnv::root() and read results back from the Trash folder under TestEnv::dataHome(), which
 * splits into files/ for the content and info/ for the matching .trashinfo records. Both calls
 * report through a bool plus an optional reason string. The tests therefore check the return
 * value, the reason where one is due, and that a refused item still stands where it was.
 */
#include "platform/desktop/recycle_bin.h"
#include "platform/desktop/safe_rename.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

// Creates missing parent folders first, because QFile::open does not. The QFile closes on return,
// so the bytes are on disk before the caller moves the file. An existing file is truncated.
QString makeFile(const QString &path, const QByteArray &bytes = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QString trash()
{
    return TestEnv::dataHome() + QStringLiteral("/Trash");
}

// Takes the name used in files/, suffix included: "song.3.mp3" reads info/song.3.mp3.trashinfo. A
// missing record fails the test through EXPECT and yields an empty string.
QString infoText(const QString &name)
{
    QFile f(trash() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(RecycleBin, FilesGoToTheHomeTrashWithAnInfoFileNamingWhereTheyWere)
{
    // Each row pairs a file name with its percent-encoded form as the Path line must hold it.
    // UTF-8 bytes are encoded one by one, so 月 becomes %E6%9C%88, and a literal % becomes %25 so
    // that decoding gives it back.
    const struct {
        const char *name;
        const char *encoded;
    } cases[] = {
        {"plain.mp3", "plain.mp3"},
        {"with space.mp3", "with%20space.mp3"},
        {"月亮.mp3", "%E6%9C%88%E4%BA%AE.mp3"},
        {"100%.mp3", "100%25.mp3"},
        {"a#b?.mp3", "a%23b%3F.mp3"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // The file's content is its own name, so the check on the moved file also shows that no
        // two cases were mixed up.
        const QString path = makeFile(TestEnv::root() + QStringLiteral("/music/") + name, c.name);
        QString why;
        ASSERT_TRUE(RecycleBin::MoveToTrash(path, &why)) << c.name << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
        QFile moved(trash() + QStringLiteral("/files/") + name);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(moved.readAll(), QByteArray(c.name));
        const QString info = infoText(name);
        EXPECT_TRUE(info.startsWith(QStringLiteral("[Trash Info]\n"))) << c.name;
        // The slash is excluded from encoding because Path keeps its separators; the rest of the
        // root is encoded like the file name.
        const QString dir = QString::fromUtf8(QUrl::toPercentEncoding(TestEnv::root() + QStringLiteral("/music/"), "/"));
        EXPECT_TRUE(info.contains(QStringLiteral("\nPath=") + dir + QString::fromUtf8(c.encoded) + QLatin1Char('\n')))
            << info.toStdString();
        // The leading and trailing newlines pin the whole line: a date with a zone or fractions of
        // a second would not match.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n"))))
            << info.toStdString();
        // Desktop tools read the info file as an INI group: it must parse back to the same path.
        QSettings ini(trash() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"), QSettings::IniFormat);
        EXPECT_EQ(QUrl::fromPercentEncoding(ini.value(QStringLiteral("Trash Info/Path")).toByteArray()), path);
    }
    // The trash must not be readable by group or others; the masked permissions have to come out
    // empty.
    EXPECT_EQ(QFileInfo(trash()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Expects song.mp3 to be free in the trash at the start. The first file takes it; the second finds
// song.mp3 used and song.2.mp3 reserved, so it lands on song.3.mp3, while its record still names
// /two/song.mp3.
TEST(RecycleBin, ASecondFileOfTheSameNameTakesAFreeNameAndNothingIsReplaced)
{
    const QString a = makeFile(TestEnv::root() + QStringLiteral("/one/song.mp3"), "first");
    const QString b = makeFile(TestEnv::root() + QStringLiteral("/two/song.mp3"), "second");
    // A name reserved by an info file left without its file counts as taken too.
    makeFile(trash() + QStringLiteral("/info/song.2.mp3.trashinfo"), "[Trash Info]\n");
    ASSERT_TRUE(RecycleBin::MoveToTrash(a));
    ASSERT_TRUE(RecycleBin::MoveToTrash(b));
    QFile first(trash() + QStringLiteral("/files/song.mp3"));
    QFile second(trash() + QStringLiteral("/files/song.3.mp3"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));
    EXPECT_EQ(second.readAll(), QByteArray("second"));
    EXPECT_TRUE(infoText(QStringLiteral("song.3.mp3")).contains(QStringLiteral("/two/song.mp3")));
}

// The plain file put at the trash path can only be written while no Trash folder exists there. The
// move then has to fail without having touched the source.
TEST(RecycleBin, WithoutAUsableTrashTheFileStaysAndTheReasonComesBack)
{
    // Something that is not a folder where the trash should be: nothing can go there.
    makeFile(trash(), "not a folder");
    const QString path = makeFile(TestEnv::root() + QStringLiteral("/music/keep.mp3"), "keep");
    QString why;
    EXPECT_FALSE(RecycleBin::MoveToTrash(path, &why));
    EXPECT_FALSE(why.isEmpty());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

// Only regular files and links are taken. The reason text is checked for the missing file alone,
// since the same string is passed again for the folder.
TEST(RecycleBin, MissingFilesAndFoldersAreRefused)
{
    QString why;
    EXPECT_FALSE(RecycleBin::MoveToTrash(TestEnv::root() + QStringLiteral("/nothing.mp3"), &why));
    EXPECT_FALSE(why.isEmpty());
    const QString folder = TestEnv::root() + QStringLiteral("/folder");
    QDir().mkpath(folder);
    EXPECT_FALSE(RecycleBin::MoveToTrash(folder, &why));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(RecycleBin, ALinkIsTrashedAsALinkAndItsTargetStays)
{
    const QString target = makeFile(TestEnv::root() + QStringLiteral("/music/target.mp3"), "target");
    const QString link = TestEnv::root() + QStringLiteral("/music/link.mp3");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(RecycleBin::MoveToTrash(link));
    // isSymLink looks at the entry itself, so a copy of the target's content under this name would
    // fail here.
    EXPECT_TRUE(QFileInfo(trash() + QStringLiteral("/files/link.mp3")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}

// The occupied name is a hidden file, so a check that lists only visible entries would miss it.
// After the refusal both files must be intact, and the same source must still move to a free name.
TEST(SafeRename, NeverReplacesWhatStandsUnderTheNewName)
{
    const QString a = makeFile(TestEnv::root() + QStringLiteral("/r/a.mp3"), "a");
    const QString b = makeFile(TestEnv::root() + QStringLiteral("/r/.b.mp3"), "hidden b");
    QString why;
    EXPECT_FALSE(SafeRename::renameNoReplace(a, b, &why));
    EXPECT_FALSE(why.isEmpty());
    QFile kept(b);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("hidden b"));
    EXPECT_TRUE(QFileInfo::exists(a));
    const QString c = TestEnv::root() + QStringLiteral("/r/c.mp3");
    EXPECT_TRUE(SafeRename::renameNoReplace(a, c, &why));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(c));
}
