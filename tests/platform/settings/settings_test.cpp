/*
 * Exercises the settings store from inside one process and from a second one. Saves are visible to
 * this process at once but reach the file later, so tests that look at the file first call
 * Settings::flush, wait, or let a process end. A helper program plays the other process: it either
 * saves the triples on its command line or prints one stored value. The tests also count file
 * replacements, to show that a group of keys costs one write and unchanged values cost none.
 */
#include "platform/settings/settings.h"
#include "tests/support/file_replacements.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

TEST(Settings, DefaultsWhenAbsent)
{
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("menu播放方式"), QStringLiteral("1")), QStringLiteral("1"));
    // With no default given, an absent key reads as an empty string.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("说明"), QStringLiteral("显示")), QString());
}

TEST(Settings, RoundTripWithChineseSectionsAndKeys)
{
    struct Row { QString section, key, value; };
    const Row rows[] = {
        {QStringLiteral("MainForm"), QStringLiteral("分辨率"), QStringLiteral("1920*1080")},
        {QStringLiteral("设置"), QStringLiteral("最后一次打开的目录"), QStringLiteral("/home/u/音乐")},
        {QStringLiteral("FliesLink"), QStringLiteral("备份文件关联_.mp3"), QStringLiteral("mp3file")},
        {QStringLiteral("Odd/Section"), QStringLiteral("a/b"), QStringLiteral("slashes stay flat")},
        {QStringLiteral("MainForm"), QStringLiteral("empty"), QString()},
        {QStringLiteral("MainForm"), QStringLiteral("spaces"), QStringLiteral("  padded ; = value  ")},
    };
    // The rows are saved together before the first read, so two names that landed on the same
    // entry would show as a wrong value.
    for (const Row &r : rows)
        Settings::SaveSetting(r.section, r.key, r.value);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key.toStdString());
        // The non-empty default tells a stored empty value from an absent one.
        EXPECT_EQ(Settings::GetSetting(r.section, r.key, QStringLiteral("default")), r.value);
    }
    // Joined with slashes, this section and key would spell Odd/Section/a/b, the same as the row
    // saved above. It must still count as absent, so the boundary between section and key has to
    // survive in the store.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Odd"), QStringLiteral("Section/a/b"), QStringLiteral("none")), QStringLiteral("none"));
    // Replacing keeps one value; the store lives in the user's config folder.
    Settings::SaveSetting(QStringLiteral("MainForm"), QStringLiteral("分辨率"), QStringLiteral("2"));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("分辨率")), QStringLiteral("2"));
    EXPECT_TRUE(Settings::storeFile(QStringLiteral("Orvenda")).startsWith(TestEnv::configHome()));
    // A save may still be on its way to the disk; the file is only certain to exist after the
    // flush.
    Settings::flush();
    EXPECT_TRUE(QFileInfo::exists(Settings::storeFile(QStringLiteral("Orvenda"))));
}

TEST(Settings, ApplicationsAreSeparate)
{
    Settings::SaveAppSetting(QStringLiteral("Other"), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    // GetSetting reads this program's own settings, so the value saved for Other must not appear
    // here.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(Settings::GetAppSetting(QStringLiteral("Other"), QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("v"));
}

TEST(Settings, SeveralKeysOfASectionInOneWrite)
{
    Settings::SaveSetting(QStringLiteral("Form_DVD"), QStringLiteral("上"), QStringLiteral("old"));
    Settings::SaveSetting(QStringLiteral("Form_DVD"), QStringLiteral("留下"), QStringLiteral("kept"));
    // The two saves above must reach the file before the watching starts, or their write would be
    // added to the count.
    Settings::flush();
    FileReplacements writes(Settings::storeFile(QStringLiteral("Orvenda")));
    ASSERT_TRUE(writes.isWatching());
    Settings::SaveSettings(QStringLiteral("Form_DVD"), {{QStringLiteral("分辨率"), QStringLiteral("800*600")},
                                                        {QStringLiteral("上"), QStringLiteral("15")},
                                                        {QStringLiteral("a/b"), QStringLiteral("flat")}});
    Settings::flush();
    // Three keys, one of them replacing an old value, make a single replacement of the file.
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_DVD"), QStringLiteral("分辨率")), QStringLiteral("800*600"));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_DVD"), QStringLiteral("上")), QStringLiteral("15"));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_DVD"), QStringLiteral("a/b")), QStringLiteral("flat"));
    // Saving a group of keys changes only the keys it names; the rest of the section stays.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_DVD"), QStringLiteral("留下")), QStringLiteral("kept"));
    // The same values again change nothing, and nothing is written; one new value is.
    Settings::SaveSettings(QStringLiteral("Form_DVD"), {{QStringLiteral("分辨率"), QStringLiteral("800*600")},
                                                        {QStringLiteral("上"), QStringLiteral("15")}});
    Settings::flush();
    EXPECT_EQ(writes.count(), 1);
    Settings::SaveSettings(QStringLiteral("Form_DVD"), {{QStringLiteral("分辨率"), QStringLiteral("800*600")},
                                                        {QStringLiteral("新"), QString()}});
    Settings::flush();
    EXPECT_EQ(writes.count(), 2);
    // A new key with an empty value counts as a change, and reads back as empty instead of giving
    // the default.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_DVD"), QStringLiteral("新"), QStringLiteral("absent")), QString());
}

namespace {

// The field order matches the helper's command line, which takes section, key and value in turn.
struct Row {
    QString section, key, value;
};

// The settings rows that must survive a trip through the file: Chinese names, a slash, an
// empty value, padding and INI's own characters.
QList<Row> tripRows()
{
    return {{QStringLiteral("Form_WMP"), QStringLiteral("分辨率"), QStringLiteral("1024*768")},
            {QStringLiteral("Form_WMP"), QStringLiteral("上"), QStringLiteral("1200")},
            {QStringLiteral("设置"), QStringLiteral("最后一次打开的目录"), QStringLiteral("/home/u/音乐")},
            {QStringLiteral("Odd/Section"), QStringLiteral("a/b"), QStringLiteral("flat")},
            {QStringLiteral("MainForm"), QStringLiteral("empty"), QString()},
            {QStringLiteral("MainForm"), QStringLiteral("spaces"), QStringLiteral("  padded ; = value  ")}};
}

// Another process, started now, reads the store file: what it sees is what reached the disk.
QString readInAnotherProcess(const QString &section, const QString &key)
{
    QProcess reader;
    reader.start(QStringLiteral(SETTINGS_WRITER_HELPER), {QStringLiteral("--read"), section, key});
    // A reader that does not start, hangs or fails gives a text that equals no expected value, so
    // the comparison in the caller fails instead of passing on empty output.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return QStringLiteral("<reader failed>");
    // The helper prints the value without a newline, so padding and empty values can be compared
    // exactly. A key that is not stored comes back as <absent>, not as an empty string.
    return QString::fromUtf8(reader.readAllStandardOutput());
}

} // namespace

TEST(Settings, WhatAProgramSavedBeforeItEndedIsReadByTheNextStart)
{
    QStringList args;
    // Six rows give 18 arguments; the helper takes the read path only for exactly three arguments
    // that begin with --read.
    for (const Row &r : tripRows())
        args << r.section << r.key << r.value;
    // The helper saves and ends at once: its end writes what is still on the way.
    QProcess writer;
    writer.start(QStringLiteral(SETTINGS_WRITER_HELPER), args);
    ASSERT_TRUE(writer.waitForFinished(30000));
    // The helper's error output is shown if it fails, and the test stops, since nothing below
    // could then be trusted to come from it.
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
    for (const Row &r : tripRows()) {
        SCOPED_TRACE(r.key.toStdString());
        EXPECT_EQ(Settings::GetSetting(r.section, r.key, QStringLiteral("absent")), r.value);
    }
}

TEST(Settings, ASaveDoesNotWaitForTheDiskAndStillReachesIt)
{
    const QString file = Settings::storeFile(QStringLiteral("Orvenda"));
    Settings::SaveSetting(QStringLiteral("Form_WMP"), QStringLiteral("上"), QStringLiteral("15"));
    Settings::flush();
    // Puts a known old value on the disk. Later, 15 means the file is untouched and 1200 means the
    // new rows have arrived.
    ASSERT_EQ(readInAnotherProcess(QStringLiteral("Form_WMP"), QStringLiteral("上")), QStringLiteral("15"));

    // Someone holds the store's lock: its file cannot be written for now.
    QLockFile held(file + QStringLiteral(".lock"));
    // The lock has to carry the very name the store uses for its own, or the saves below would get
    // through. A timeout of 0 makes the test stop at once if the lock is already taken.
    ASSERT_TRUE(held.tryLock(0));
    for (const Row &r : tripRows())
        Settings::SaveSetting(r.section, r.key, r.value);
    // The saves returned; this process reads its values back at once.
    for (const Row &r : tripRows()) {
        SCOPED_TRACE(r.key.toStdString());
        EXPECT_EQ(Settings::GetSetting(r.section, r.key, QStringLiteral("absent")), r.value);
    }
    // This process already reads 1200 for the same key, while the file still holds 15: the new
    // values exist only in memory.
    EXPECT_EQ(readInAnotherProcess(QStringLiteral("Form_WMP"), QStringLiteral("上")), QStringLiteral("15"));

    // Once the file can be written, the values reach it with nothing more asked.
    held.unlock();
    // No flush here, since the point is that the store tries again by itself. Each check starts a
    // new reader process, so it sees the file and not this process's memory.
    EXPECT_TRUE(TestEnv::waitFor(
        [] { return readInAnotherProcess(QStringLiteral("Form_WMP"), QStringLiteral("上")) == QStringLiteral("1200"); },
        60000));
    for (const Row &r : tripRows()) {
        SCOPED_TRACE(r.key.toStdString());
        // There is no second wait: once 1200 is on the disk, the rows saved along with it must be
        // there too.
        EXPECT_EQ(readInAnotherProcess(r.section, r.key), r.value);
    }
}
