/*
 * Feeds a table of source strings to MediaSource::check and compares each verdict with the row. An
 * accepted row must come back with the right target, a refused one with a non-empty error text.
 * Each failure prints the row's text, since the rows share one loop.
 */
#include "platform/media/media_source.h"

#include <gtest/gtest.h>

TEST(MediaSource, AllowsOnlyDiskPathsAndPlayableSchemes)
{
    struct Row {
        const char *text;
        bool allowed;
        const char *target;  // nullptr: the text itself
    };
    const Row rows[] = {
        {"/music/a.mp4", true, nullptr},
        {"/Music/Mixed Case/歌曲.WMV", true, nullptr},
        {"file:///music/a%20b.mp3", true, "/music/a b.mp3"},
        {"/music/lavfi://x.mp3", true, "file:///music/lavfi://x.mp3"},
        {"http://example.com/A.mp3", true, nullptr},
        {"HTTPS://Example.com/Path/A.mp3", true, "https://Example.com/Path/A.mp3"},
        {"ftp://h/x.wma", true, nullptr},
        {"rtsp://h/x.rm", true, nullptr},
        {"rtsps://h/x.rm", true, nullptr},
        {"MMS://h/x.asf", true, "mms://h/x.asf"},
        {"mmsh://h/x", true, nullptr},
        {"mmst://h/x", true, nullptr},
        {"dvd://", true, nullptr},
        {"relative/a.mp3", false, nullptr},
        {"a.mp3", false, nullptr},
        {"", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"sh://rm -rf ~", false, nullptr},
        {"ytdl://x", false, nullptr},
        {"lavfi://sine", false, nullptr},
        {"av://lavfi:sine", false, nullptr},
        {"memory://abc", false, nullptr},
        {"edl://%5%/etc/passwd", false, nullptr},
        {"fd://0", false, nullptr},
        {"pnm://h/x.rm", false, nullptr},
        {"smb://h/x", false, nullptr},
        {"/music/a.mp3\nlavfi://sine", false, nullptr},
        {"http://h/a\r\nX: y", false, nullptr},
    };
    for (const Row &row : rows) {
        // One row has a path outside Latin-1, so the bytes must be read as UTF-8.
        const QString text = QString::fromUtf8(row.text);
        const MediaSource::Check c = MediaSource::check(text);
        EXPECT_EQ(c.allowed, row.allowed) << row.text;
        if (row.allowed)
            EXPECT_EQ(c.target, row.target ? QString::fromUtf8(row.target) : text) << row.text;
        else
            EXPECT_FALSE(c.error.isEmpty()) << row.text;
    }
}
