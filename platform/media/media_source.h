#pragma once

// Which sources may reach the media engine.
//
//   MediaSource::Check check = MediaSource::check(text);
//   if (!check.allowed) { /* check.error says why */ }
//   else engine.load(check.target);
//
// Allowed: absolute disk paths (file:// URLs are turned into the path) and addresses with
// one of the schemes http, https, ftp, rtsp, rtsps, mms, mmsh, mmst, dvd. Everything else
// (relative paths, javascript:, lavfi://, av://, ytdl://, memory://, edl://, fd://, pnm://,
// empty text, text with control characters) is refused. The scheme is compared without
// regard to case; the rest of the text is handed on exactly as given.

#include <QString>
#include <QStringList>

namespace MediaSource {

struct Check {
    bool allowed = false;
    bool disk = false;   // a local file or folder
    QString scheme;      // lower case; "" for a disk path
    QString target;      // what the engine is given
    QString error;       // why it was refused
};

Check check(const QString &text);

// The schemes that may reach the engine, lower case.
const QStringList &allowedSchemes();

} // namespace MediaSource
