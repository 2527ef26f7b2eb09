// Switching entries after the user moved the playing window: the window's placement is saved
// in its unload, and the switch does not wait for the settings file to reach the disk.
#include "tests/playback/playback_test_support.h"

#include "playback/form_wmp.h"
#include "platform/runtime/numbers.h"
#include "platform/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

namespace {

class SwitchPlacement : public PlaybackTest {
protected:
    bool untimed() const override { return false; }

    // What the settings file on the disk holds, read from a copy so that nothing this
    // process keeps in memory answers.
    QString onDisk(const QString &section, const QString &key)
    {
        const QString copy = dir.filePath(QStringLiteral("seen-%1.ini").arg(++m_reads));
        if (!QFile::copy(Settings::storeFile(QStringLiteral("Orvenda")), copy))
            return QStringLiteral("<no file>");
        return QSettings(copy, QSettings::IniFormat).value(section + QLatin1Char('/') + key).toString();
    }

    bool playing(const QString &key) const
    {
        return form->PlayingKey == key && form->Image1->Tag == QLatin1String("Playing");
    }

    int m_reads = 0;
};

} // namespace

TEST_F(SwitchPlacement, ASwitchAfterAMoveDoesNotWaitForTheSettingsFile)
{
    const QString first = dir.filePath(QStringLiteral("一.wmv"));
    const QString second = dir.filePath(QStringLiteral("二.wmv"));
    ASSERT_TRUE(QFile::copy(clip("clip.wmv"), first));
    ASSERT_TRUE(QFile::copy(clip("clip.wmv"), second));
    addRow(form->ListView1, first).setSelected(true);
    addRow(form->ListView1, second);
    form->ListView1_DblClick();
    ASSERT_TRUE(TestEnv::waitFor([&] { return playing(first); }, 30000));
    auto *window = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
    ASSERT_TRUE(window);
    window->move(window->pos() + QPoint(31, 17));
    const QString left = QString::number(pixelsToTwips(window->x()));

    // The settings file cannot be written for now: someone holds its lock.
    const QString store = Settings::storeFile(QStringLiteral("Orvenda"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).absolutePath()));
    QLockFile held(store + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    form->ListView1->listModel()->setAllSelected(false);
    form->ListView1->ListItems().Item(2).setSelected(true);
    form->ListView1_DblClick();
    ASSERT_TRUE(TestEnv::waitFor([&] { return playing(second); }, 30000));
    // The second entry plays and the moved window's place is known, not yet on the disk.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_WMP"), QStringLiteral("左")), left);
    EXPECT_NE(onDisk(QStringLiteral("Form_WMP"), QStringLiteral("左")), left);

    // Once the file can be written the place reaches it with nothing more asked.
    held.unlock();
    EXPECT_TRUE(TestEnv::waitFor([&] { return onDisk(QStringLiteral("Form_WMP"), QStringLiteral("左")) == left; }, 60000));
}
