#pragma once

// A machine without a sound device, for mpv: it is asked for ALSA only, and ALSA knows no device
// at all, so no sound output opens. Lasts while the object lives (the options stay until the
// test's TearDown resets them).
//
//   NoSoundDevice noSound(dir);   // dir: the test's QTemporaryDir

#include "platform/media/media_control.h"
#include "tests/platform/sound/sound_test_util.h"

#include <QFile>
#include <QTemporaryDir>

class NoSoundDevice {
public:
    explicit NoSoundDevice(const QTemporaryDir &dir) : m_alsa("ALSA_CONFIG_PATH", emptyConfig(dir))
    {
        MediaControl::Options options = MediaControl::defaultOptions();
        options.audioOutput = QStringLiteral("alsa");
        MediaControl::setDefaultOptions(options);
    }

private:
    static QByteArray emptyConfig(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("alsa-without-devices.conf"));
        QFile conf(path);
        conf.open(QIODevice::WriteOnly);
        return QFile::encodeName(path);
    }
    SoundTest::ScopedEnv m_alsa;
};
