#pragma once

// Where the web MP3 search service lives and how its pages are read. No service is built
// in: until the user names one (section "网络搜索", key "服务地址") the search and lyric
// windows say so and fetch nothing. The other values describe the service's pages and
// default to what that service used.
//
//   key            default
//   "服务地址"      ""                                  base address, e.g. http://host
//   "搜索页面"      "/"                                 start page, relative to the base
//   "结果标记"      "&tn=sousg,"                        a result link's address holds it
//   "结果标题"      "请点击左键！来源网址"                a result link's title starts with it
//   "歌词查询"      "/m?f=ms&tn=soump3lyric&ct=150994944&lf=2&rn=10&lm=-1&word="
//   "歌词开始标记"  "<div class=\"pad10L\">"
//   "歌词结束标记"  "<div style=\"padding-left:12px;padding-right:12px;\">"
//   "歌词块开始"    "<div class=\"unnamed3\""
//   "歌词块结束"    "</div>"

#include <QString>

namespace WebSearchSettings {

inline const QString kSection = QStringLiteral("网络搜索");
inline const QString kBaseKey = QStringLiteral("服务地址");
inline const QString kSearchPageKey = QStringLiteral("搜索页面");
inline const QString kResultMarkerKey = QStringLiteral("结果标记");
inline const QString kResultTitleKey = QStringLiteral("结果标题");
inline const QString kLyricQueryKey = QStringLiteral("歌词查询");
inline const QString kLyricStartKey = QStringLiteral("歌词开始标记");
inline const QString kLyricEndKey = QStringLiteral("歌词结束标记");
inline const QString kLyricBlockStartKey = QStringLiteral("歌词块开始");
inline const QString kLyricBlockEndKey = QStringLiteral("歌词块结束");

// The base address without a trailing "/", or "" when none is set (or it is no http(s) URL).
QString ServiceBase();
void SetServiceBase(const QString &base);
// The start page, the base joined with the search page; "" without a base.
QString StartPage();
QString ResultMarker();
QString ResultTitle();
// The lyric query up to the song name; "" without a base.
QString LyricQuery();

struct LyricMarkers {
    QString start, end, blockStart, blockEnd;
};
LyricMarkers Markers();

// What the windows show when no service is set.
QString noServiceText();

} // namespace WebSearchSettings
