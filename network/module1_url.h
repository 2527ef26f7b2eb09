#pragma once

// URL functions of Module1: a URL's site root or folder, its file-name part, and a link of a
// fetched page made absolute against the page's address. Pure text work, nothing fetched.
//
//   Module1::GetUrlBase("host/a/b.htm", true)                 -> "http://host/a/"
//   Module1::GetUrlFileName("http://h/dir/song.mp3?x=1", true) -> "song"
//   QString page = " http://host/a/b/c.htm ";
//   Module1::ResolveRelativeUrl("../d.htm", page)             -> "http://host/a/d.htm", page trimmed
//
// Searches ignore letter case unless a comment says exact; trimming removes U+0020 only.

#include <QString>

namespace Module1 {

// The site root (folder false: scheme, "://", host, "/") or the URL's folder (folder true,
// the query dropped); a URL without "://" is taken as http. Both end in "/".
QString GetUrlBase(const QString &url, bool folder);

// The file-name part: the query and scheme dropped, the text after the last "/" trimmed
// ("index.htm" for a bare host, "" for a URL ending in "/"), without its extension when
// asked, at most its last 200 characters.
QString GetUrlFileName(const QString &url, bool removeExtension);

// A link found in a page made absolute against the page's URL, which comes back trimmed in
// pageUrl. Quotes, ">" and ");" are cleaned out and the link is cut at its first space;
// absolute, "javascript:" and "mailto:" links stay as they are. A fragment after a query is
// dropped and "&amp;" becomes "&". A link that cleans to nothing gives "": callers drop it.
QString ResolveRelativeUrl(const QString &link, QString &pageUrl);

// Nothing is kept in a cache here (every transfer goes to the server), so no URL has a cached
// copy: always false, localFile unchanged.
bool GetUrlCacheFile(const QString &url, QString &localFile);

// The text of a zero-terminated string in memory ("" for a null address).
QString PtrToStr(const char *address);

} // namespace Module1
