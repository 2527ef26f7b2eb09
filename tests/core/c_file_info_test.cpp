/*
 * Checks CFileInfo against real files created under TestEnv::root(). A test gives the object a
 * path with setFullPathName(), which looks the file up, and then reads size, names, attributes and
 * times from it; Refresh() repeats the lookup after the file has changed on disk. Several tests
 * reuse one object for a second path, since nothing of the first file may remain. The default
 * QLocale and the current folder belong to the whole process, so tests that depend on them set
 * them first.
 */
#include "core/c_file_info.h"
#include "tests/core/core_test_files.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <sys/stat.h>

TEST(CFileInfo, SparseFileOfThreeGibibytesKeepsItsWholeSize)
{
    const QString path = TestEnv::root() + QStringLiteral("/big.iso");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file without writing data leaves a hole, so the test needs hardly any disk
        // space where the file system supports this.
        ASSERT_TRUE(f.resize(3LL * 1024 * 1024 * 1024));
    }
    // FormatFileSize() follows the default locale. The C locale gives the comma groups and the
    // decimal point expected below.
    QLocale::setDefault(QLocale::c());
    CFileInfo fi;
    fi.setFullPathName(path);
    ASSERT_TRUE(fi.FileExists());
    // 3 GiB is 3221225472 bytes, above the signed 32-bit maximum of 2147483647, so a size kept in
    // an int would fail here.
    EXPECT_EQ(fi.FileSize(), 3LL * 1024 * 1024 * 1024);
    // The high part counts whole units of 4 GiB: 3 GiB gives 0, and 5 GiB + 7 bytes gives 1.
    EXPECT_EQ(fi.FileSizeHigh(), 0);
    EXPECT_LT(fi.CompressedFileSize(), 1024 * 1024); // sparse: almost nothing on disk
    EXPECT_EQ(CFileInfo::FormatFileSize(fi.FileSize()), QStringLiteral("3,145,728.000"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024 + 7));
    // The path is unchanged, so the object has to be told to read the new size.
    fi.Refresh();
    EXPECT_EQ(fi.FileSize(), 5LL * 1024 * 1024 * 1024 + 7);
    EXPECT_EQ(fi.FileSizeHigh(), 1);
}

TEST(CFileInfo, AFailedRefreshClearsThePreviousFile)
{
    const QString path = makeFile(TestEnv::root() + QStringLiteral("/song.mp3"), QByteArray(2048, 'x'));
    CFileInfo fi;
    fi.setFullPathName(path);
    // These checks make sure there is something to clear; otherwise the empty values below would
    // prove nothing.
    ASSERT_TRUE(fi.FileExists());
    ASSERT_EQ(fi.FileSize(), 2048);
    ASSERT_FALSE(fi.TypeName().isEmpty());

    fi.setFullPathName(TestEnv::root() + QStringLiteral("/missing.ogg"));
    EXPECT_FALSE(fi.FileExists());
    EXPECT_TRUE(fi.PathExists()); // once found, for the object's lifetime
    EXPECT_EQ(fi.FileSize(), 0);
    EXPECT_EQ(fi.CompressedFileSize(), 0);
    EXPECT_EQ(fi.TypeName(), QString());
    EXPECT_EQ(fi.filename(), QString());
    EXPECT_EQ(fi.FileExtension(), QString());
    EXPECT_EQ(fi.FilePath(), QString());
    EXPECT_EQ(fi.Attributes(), 0);
    EXPECT_FALSE(fi.ModifyTime().isValid());
    EXPECT_TRUE(fi.hIcon().isNull());
    // The failed path itself is kept, while the name, folder and extension taken from a path are
    // emptied.
    EXPECT_EQ(fi.FullPathName(), TestEnv::root() + QStringLiteral("/missing.ogg"));

    // An empty path describes nothing: a reused object forgets the last file.
    CFileInfo again;
    again.setFullPathName(path);
    again.setFullPathName(QString());
    EXPECT_FALSE(again.FileExists());
    EXPECT_EQ(again.FullPathName(), QString());
    EXPECT_EQ(again.FileSize(), 0);
    EXPECT_EQ(again.filename(), QString());
    EXPECT_EQ(again.TypeName(), QString());
}

TEST(CFileInfo, LinksDescribeTheirTargetAndADanglingLinkNoFile)
{
    const QString target = makeFile(TestEnv::root() + QStringLiteral("/t/real.mp3"), QByteArray(3000, 'x'));
    const QString good = TestEnv::root() + QStringLiteral("/t/good.mp3");
    const QString dangling = TestEnv::root() + QStringLiteral("/t/gone.mp3");
    ASSERT_TRUE(QFile::link(target, good));
    // The link is created although its target does not exist, which is what makes it dangling.
    ASSERT_TRUE(QFile::link(TestEnv::root() + QStringLiteral("/t/nothing.mp3"), dangling));
    CFileInfo fi;
    fi.setFullPathName(good);
    EXPECT_TRUE(fi.FileExists());
    // The size of the target, not that of the link itself.
    EXPECT_EQ(fi.FileSize(), 3000);
    fi.setFullPathName(dangling);
    EXPECT_FALSE(fi.FileExists());
    EXPECT_EQ(fi.FileSize(), 0);
}

TEST(CFileInfo, NamesTypesAndShortForms)
{
    const QString dir = TestEnv::root() + QStringLiteral("/Music");
    makeFile(dir + QStringLiteral("/月亮.MP3"));
    makeFile(dir + QStringLiteral("/liedtext"));
    makeFile(dir + QStringLiteral("/x.zzqq"));
    makeFile(dir + QStringLiteral("/.hidden"));
    QDir().mkpath(dir + QStringLiteral("/Sub"));
    // The relative rows, liedtext and ./Sub/../x.zzqq, resolve against this folder.
    QDir::setCurrent(dir);

    // One path to set and what the object must then report. If exists is false, the remaining
    // fields are not checked. Type names follow a fallback: without an extension it is File, and
    // an unknown extension is put in capitals before it, so zzqq gives ZZQQ File. A leading dot
    // counts as the start of an extension, and a pattern such as *.MP3 yields the file it matches.
    struct Row {
        QString set;
        bool exists;
        QString fullPath;
        QString name;
        QString extension;
        QString typeName;   // "" = the MIME database's name, not checked
    } rows[] = {
        {dir + QStringLiteral("/月亮.MP3"), true, dir + QStringLiteral("/月亮.MP3"), QStringLiteral("月亮.MP3"), QStringLiteral("MP3"), QString()},
        {QStringLiteral("liedtext"), true, dir + QStringLiteral("/liedtext"), QStringLiteral("liedtext"), QString(), QStringLiteral("File")},
        {QStringLiteral("./Sub/../x.zzqq"), true, dir + QStringLiteral("/x.zzqq"), QStringLiteral("x.zzqq"), QStringLiteral("zzqq"), QStringLiteral("ZZQQ File")},
        {dir + QStringLiteral("/.hidden"), true, dir + QStringLiteral("/.hidden"), QStringLiteral(".hidden"), QStringLiteral("hidden"), QStringLiteral("HIDDEN File")},
        {dir + QStringLiteral("/*.MP3"), true, dir + QStringLiteral("/月亮.MP3"), QStringLiteral("月亮.MP3"), QStringLiteral("MP3"), QString()},
        {dir + QStringLiteral("/Sub/"), false, QString(), QString(), QString(), QString()},
    };
    for (const Row &r : rows) {
        CFileInfo fi;
        fi.setFullPathName(r.set);
        const std::string tag = r.set.toStdString();
        ASSERT_EQ(fi.FileExists(), r.exists) << tag;
        if (!r.exists)
            continue;
        EXPECT_EQ(fi.FullPathName(), r.fullPath) << tag;
        EXPECT_EQ(fi.filename(), r.name) << tag;
        EXPECT_EQ(fi.FilePath(), dir + QLatin1Char('/')) << tag;
        EXPECT_EQ(fi.FileExtension(), r.extension) << tag;
        EXPECT_EQ(fi.DisplayName(), r.name) << tag;
        // Where the MIME database decides the name, the test only requires that the fallback was
        // not used.
        if (!r.typeName.isEmpty())
            EXPECT_EQ(fi.TypeName(), r.typeName) << tag;
        else
            EXPECT_FALSE(fi.TypeName().endsWith(QStringLiteral(" File"))) << tag << " " << fi.TypeName().toStdString();
        // No 8.3 names on Linux.
        EXPECT_EQ(fi.ShortName(), r.name.toUpper()) << tag;
        EXPECT_EQ(fi.ShortPathName(), r.fullPath) << tag;
        EXPECT_EQ(fi.ShortPath(), dir + QLatin1Char('/')) << tag;
    }
    QDir::setCurrent(TestEnv::root());

    CFileInfo folder;
    // Without the trailing slash the folder is found and carries the directory bit; the row with
    // /Sub/ above is not found.
    folder.setFullPathName(dir + QStringLiteral("/Sub"));
    EXPECT_TRUE(folder.FileExists());
    EXPECT_TRUE(folder.Attributes() & CFileInfo::kAttrDirectory);
}

TEST(CFileInfo, AttributesAndTimes)
{
    const QString path = makeFile(TestEnv::root() + QStringLiteral("/a.wav"));
    CFileInfo fi;
    fi.setFullPathName(path);
    EXPECT_EQ(fi.Attributes(), CFileInfo::kAttrNormal);
    fi.setAttrReadOnly(true);
    EXPECT_TRUE(fi.attrReadOnly());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // 0222 covers the write bits of owner, group and others. They are read with stat, so the
    // change is confirmed on disk and not just in the object.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    fi.setAttrReadOnly(false);
    EXPECT_FALSE(fi.attrReadOnly());
    // Both setters can be called but change nothing: the getters still return false.
    fi.setAttrTemporary(true);
    fi.setAttrCompressed(true);
    EXPECT_FALSE(fi.attrTemporary());
    EXPECT_FALSE(fi.attrCompressed());

    // A leap day, with a one-digit minute and second so that the formatted text must pad them to
    // 05 and 09.
    const QDateTime when(QDate(2020, 2, 29), QTime(13, 5, 9));
    fi.setModifyTime(when);
    EXPECT_EQ(fi.ModifyTime(), when);
    fi.setLastAccessTime(when.addDays(1));
    EXPECT_EQ(fi.LastAccessTime(), when.addDays(1));
    // Setting the access time must leave the modification time as it was.
    EXPECT_EQ(fi.ModifyTime(), when);
    EXPECT_EQ(CFileInfo::FormatFileDate(when), QStringLiteral("2020-02-29 13:05:09"));
}

TEST(CFileInfo, FormatFileSizeInKilobytes)
{
    // Bytes are divided by 1024 and shown with three decimals: 100 / 1024 = 0.0977 becomes 0.098,
    // and 4294967296 gives 4,194,304.000. A negative size keeps its sign.
    struct Row {
        qint64 bytes;
        const char *expected;
    } rows[] = {
        {0, "0.000"}, {100, "0.098"}, {1536, "1.500"}, {1048576, "1,024.000"},
        {4294967296LL, "4,194,304.000"}, {-1024, "-1.000"},
    };
    QLocale::setDefault(QLocale::c());
    for (const Row &r : rows)
        EXPECT_EQ(CFileInfo::FormatFileSize(r.bytes), QString::fromLatin1(r.expected)) << r.bytes;
}
