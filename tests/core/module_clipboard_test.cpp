/*
 * Checks how file lists are read from the clipboard and how text is cut at a null character. The
 * real application clipboard is filled with made-up data, and the paths need not exist on disk.
 * The caller's list is replaced when local files are found and left as it was when there are none.
 */
#include "core/module_clipboard.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

using namespace ModuleClipBoard;

TEST(ModuleClipBoard, LocalFilesComeBackWholeInOrder)
{
    // "长" takes three bytes in UTF-8, so the name alone is 360 bytes and more: a path beyond 259
    // bytes must come back uncut.
    const QString longName = TestEnv::root() + QLatin1Char('/') + QStringLiteral("长").repeated(120) + QStringLiteral(".mp3");
    ASSERT_GT(longName.toUtf8().size(), 259);
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/music/b #1.mp3")), QUrl(QStringLiteral("http://host/a.mp3")),
                   QUrl::fromLocalFile(longName), QUrl::fromLocalFile(QStringLiteral("/music/folder"))});
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);

    QStringList files{QStringLiteral("old")};
    // Four addresses go in and three come out: the http one is skipped and the rest keep their
    // order. "old" is gone from the list.
    ASSERT_EQ(GetClipboardFiles(files), 3);
    EXPECT_EQ(files, (QStringList{QStringLiteral("/music/b #1.mp3"), longName, QStringLiteral("/music/folder")}));
}

TEST(ModuleClipBoard, NoFileListLeavesTheArray)
{
    struct Row {
        const char *name;
        // A function rather than a ready object, because the clipboard takes over and later
        // deletes what it is given.
        std::function<QMimeData *()> make;
    } rows[] = {
        {"text only", [] { auto *d = new QMimeData; d->setText(QStringLiteral("/music/a.mp3")); return d; }},
        {"remote urls only", [] { auto *d = new QMimeData; d->setUrls({QUrl(QStringLiteral("ftp://h/a.mp3"))}); return d; }},
        {"empty", [] { return new QMimeData; }},
    };
    for (const Row &r : rows) {
        QGuiApplication::clipboard()->setMimeData(r.make());
        QStringList files{QStringLiteral("keep")};
        EXPECT_EQ(GetClipboardFiles(files), 0) << r.name;
        EXPECT_EQ(files, QStringList{QStringLiteral("keep")}) << r.name;
    }
}

TEST(ModuleClipBoard, StripNulls)
{
    // Text is cut at the first null and then left untrimmed, so " a " keeps its spaces; only text
    // without a null has its ends trimmed.
    struct Row {
        QString input;
        QString expected;
    } rows[] = {
        {QStringLiteral("abc") + QChar(0) + QStringLiteral("junk"), QStringLiteral("abc")},
        {QString(QChar(0)) + QStringLiteral("abc"), QString()},
        {QStringLiteral("  abc  "), QStringLiteral("abc")},
        {QStringLiteral(" a ") + QChar(0), QStringLiteral(" a ")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(StripNulls(r.input), r.expected) << r.input.toStdString();
}
