#pragma once

#include "platform/media/media_control.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>

// Every player in these tests: no sound device, faster than real time.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaControl::Options options;
        options.audioOutput = QStringLiteral("null");
        options.untimed = true;
        MediaControl::setDefaultOptions(options);
    }
    void TearDown() override { MediaControl::resetDefaultOptions(); }

    static QString clip(const char *name) { return TestEnv::fixture(QString::fromLatin1(name)); }
};
