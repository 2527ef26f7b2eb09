#pragma once

// Media for a benchmark program: libmpv plays without sound or picture devices, so only the
// program's own work is timed. Call after the QApplication exists.
#include "platform/media/media_control.h"

#include <QString>

#include <clocale>

namespace BenchSupport {

inline void useNullMedia()
{
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    MediaControl::Options options;
    options.audioOutput = QStringLiteral("null");
    options.video = MediaControl::Options::Video::Null;
    MediaControl::setDefaultOptions(options);
}

} // namespace BenchSupport
