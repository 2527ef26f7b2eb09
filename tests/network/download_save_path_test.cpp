/*
 * Checks how a download address and a display name become a path to save to. The extension is
 * taken from the address alone, while the name comes from the display text, cleaned of characters
 * that could lead out of the folder, and gets a number if the file exists. The tests compare
 * results as text and touch the disk just to create the names that are already taken.
 */
#include "network/download_save_path.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(DownloadSavePath, ExtensionComesFromTheLastNameOfThePathOnly)
{
    const struct {
        const char *url;
        const char *ext;
    } rows[] = {
        {"http://h/d/song.mp3", ".mp3"},
        {"http://h/d/Song.MP3?x=1.2", ".MP3"},
        {"http://h/play.asp?id=3.mp3", ".asp"},
        {"http://h/a.b/song", ""},
        {"http://h/a.b/", ""},
        {"http://h/song.mp3#x.y", ".mp3"},
        {"http://h/file.toolongext", ""},
        {"http://h/file.m p3", ""},
        {"http://h/file.%2Fx", ""},
        {"http://h", ""},
        {"http://h/", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(downloadExtension(QString::fromUtf8(r.url)), QString::fromUtf8(r.ext)) << r.url;
}

TEST(DownloadSavePath, NamesAreCleanedNumberedAndStayInTheFolder)
{
    const QString folder = TestEnv::root() + QStringLiteral("/save/");
    QDir().mkpath(folder);
    QFile(folder + QStringLiteral("Taken.mp3")).open(QIODevice::WriteOnly);
    QFile(folder + QStringLiteral("Song.mp3")).open(QIODevice::WriteOnly);

    // An extension in the display name gives way to the one from the address: "Song.MP3" becomes
    // Song.mp3, which exists, hence [0001]. A name of dots alone cleans to nothing, so the address
    // supplies it, or a fixed word if it has none.
    const struct {
        const char *display;
        const char *url;
        const char *expected; // relative to the folder
    } rows[] = {
        {"Song.MP3", "http://h/d/x.mp3", "Song[0001].mp3"},
        {"Fresh.MP3", "http://h/d/x.mp3", "Fresh.mp3"},
        {"Taken", "http://h/Taken.mp3", "Taken[0001].mp3"},
        {"Report", "http://h/get.asp?file=a.mp3", "Report.asp"},
        {"NoExt", "http://h/stream", "NoExt"},
        {"a/b", "http://h/x.wma", "ab.wma"},
        {"../../etc/passwd", "http://h/x.mp3", "etcpasswd.mp3"},
        {"..", "http://h/d/track01.ogg", "track01.ogg"},
        {"...", "http://h/d/", "未命名"},
        {"  spaced  ", "http://h/s.mp3", "spaced.mp3"},
        {"歌曲:名?", "http://h/s.mp3", "歌曲名.mp3"},
    };
    for (const auto &r : rows) {
        const QString path = downloadSavePath(folder, QString::fromUtf8(r.display), QString::fromUtf8(r.url));
        EXPECT_EQ(path, folder + QString::fromUtf8(r.expected)) << r.display;
        // Guards against a separator that survived the cleaning.
        EXPECT_EQ(QFileInfo(path).absolutePath() + QLatin1Char('/'), folder) << r.display;
    }
    // A folder without its closing separator is joined, not glued to the name.
    EXPECT_EQ(downloadSavePath(TestEnv::root() + QStringLiteral("/save"), QStringLiteral("x"), QStringLiteral("http://h/x.mp3")),
              folder + QStringLiteral("x.mp3"));
    EXPECT_EQ(downloadSavePath(QString(), QStringLiteral("x"), QStringLiteral("http://h/x.mp3")), QString());

    // A long name still leaves room for the numbering and the ".part" of the transfer.
    const QString longName = QString(300, QChar(0x6b4c)); // 歌, 3 bytes each
    const QString path = downloadSavePath(folder, longName, QStringLiteral("http://h/x.mp3"));
    // File names are commonly limited to 255 bytes, not characters. The suffix takes 11, which
    // leaves 244 for name and extension, so the 900 bytes of this name must be cut.
    EXPECT_LE((QFileInfo(path).fileName() + QStringLiteral("[0001].part")).toUtf8().size(), 255);
}
