#pragma once

// Name functions of Module1: the extension, title and name parts of a path or URL, and
// cleaning a text into one usable file or folder name. None of them touches the disk.
//
//   Module1::GetFileExtension("http://h/a/b.MP3#x")   -> "MP3"  ("" when longer than 6)
//   Module1::GetFileTitle("/music/song.name.mp3")      -> "song.name"
//   Module1::GetFileNameFromPath("/music/ a.mp3 ")     -> "a.mp3"
//   Module1::ExtractFileName("/music/ a.mp3")          -> " a.mp3"
//   Module1::SanitizeFileName("..a:b*c?.mp3")          -> "abc.mp3"
//
// Texts may be POSIX paths, Windows paths from old lists, or URLs: "/" and "\" both separate.
// Trimming removes U+0020 only.

#include <QString>

namespace Module1 {

// A name is at most 255 UTF-8 bytes on Linux. A cleaned name leaves room for a "[nnnn]"
// numbering suffix and for a "." plus an extension of up to six characters.
constexpr int kMaxNameBytes = 255;
constexpr int kNumberSuffixBytes = 6;
constexpr int kExtensionRoomBytes = 1 + 6 * 3;
constexpr int kSanitizedNameBytes = kMaxNameBytes - kNumberSuffixBytes - kExtensionRoomBytes;

// A name for callers that must write something when SanitizeFileName leaves nothing.
QString fallbackFileName();

QString GetFileExtension(const QString &path);
QString GetFileTitle(const QString &path);
QString GetFileNameFromPath(const QString &path);
QString ExtractFileName(const QString &path);

// Removes \ / : * ? " < > | and every control character (NUL, TAB, LF, CR, ESC, DEL, ...),
// then leading dots, and cuts the text to
// kSanitizedNameBytes UTF-8 bytes on a character boundary (an extension of up to six
// characters is kept at the end). A text that cleans to nothing (dots only, say) gives "":
// callers that need a name choose their own fallback.
QString SanitizeFileName(const QString &text);

// The leading part of text that fits in maxBytes UTF-8 bytes, never splitting a character.
QString cutToUtf8Bytes(const QString &text, int maxBytes);

} // namespace Module1
