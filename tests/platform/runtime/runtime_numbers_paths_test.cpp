/*
 * Checks rounding, the pixel and twip conversions and path classification with small tables of
 * inputs and expected results. The number tests call plain functions directly. The path test feeds
 * one string per row to classifyPath and compares the kind, the path and the scheme it returns
 * together.
 */
#include "platform/runtime/numbers.h"
#include "platform/runtime/paths.h"

#include <gtest/gtest.h>

TEST(RuntimeNumbers, RoundsHalfToEven)
{
    // Ties decide these rows: 2.5 gives 2 where rounding half away from zero would give 3. 1e10 +
    // 0.5 is exact in a double, lies outside 32 bits and falls to its even neighbour.
    const std::pair<double, std::int64_t> rows[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {1e10 + 0.5, 10000000000LL}, {7.0, 7},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(roundHalfEven(in), out) << "input " << in;
}

TEST(RuntimeNumbers, TwipsAreFifteenPerPixel)
{
    EXPECT_EQ(pixelsToTwips(10), 150);
    EXPECT_EQ(twipsToPixels(150), 10);
    EXPECT_EQ(twipsToPixels(22.5), 2);  // 1.5 pixels, half to even
    EXPECT_EQ(twipsToPixels(37.5), 2);  // 2.5 pixels
}

TEST(RuntimePaths, KindOfPathsAndUrls)
{
    struct Row { QString in; PathKind kind; QString path; QString scheme; };
    const Row rows[] = {
        {QStringLiteral("/home/u/a.mp3"), PathKind::Disk, QStringLiteral("/home/u/a.mp3"), QString()},
        {QStringLiteral("file:///home/u/a%20b.mp3"), PathKind::Disk, QStringLiteral("/home/u/a b.mp3"), QString()},
        {QStringLiteral("file:///tmp/%E6%9C%88.ogg"), PathKind::Disk, QStringLiteral("/tmp/月.ogg"), QString()},
        {QStringLiteral("file://localhost/home/u/a.mp3"), PathKind::Disk, QStringLiteral("/home/u/a.mp3"), QString()},
        {QStringLiteral("file://LOCALHOST/tmp/b%20c.mp3"), PathKind::Disk, QStringLiteral("/tmp/b c.mp3"), QString()},
        {QStringLiteral("http://host/A.mp3"), PathKind::Network, QStringLiteral("http://host/A.mp3"), QStringLiteral("http")},
        {QStringLiteral("MMS://host/stream"), PathKind::Network, QStringLiteral("MMS://host/stream"), QStringLiteral("mms")},
        {QStringLiteral("rtsp://h:554/x"), PathKind::Network, QStringLiteral("rtsp://h:554/x"), QStringLiteral("rtsp")},
        {QStringLiteral("relative/a.mp3"), PathKind::None, QStringLiteral("relative/a.mp3"), QString()},
        {QStringLiteral("C:\\music\\a.mp3"), PathKind::None, QStringLiteral("C:\\music\\a.mp3"), QString()},
        {QStringLiteral("://nothing"), PathKind::None, QStringLiteral("://nothing"), QString()},
        {QString(), PathKind::None, QString(), QString()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.in.toStdString());
        const ClassifiedPath c = classifyPath(r.in);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.path, r.path);
        EXPECT_EQ(c.scheme, r.scheme);
    }
}
