#pragma once

// The scheme of an address and the stream kind it selects.
//   Module1::GetUrlScheme("MMS://h/a")   -> "MMS"   ("" when fewer than two characters precede "://")
//   Module1::GetStreamPlayerName("mms")  -> "WMA播放器"; "rtsp"/"pnm" -> "Real播放器"; else "未知播放器"

#include <QString>

namespace Module1 {

QString GetUrlScheme(const QString &url);
QString GetStreamPlayerName(const QString &scheme);

} // namespace Module1
