#pragma once
// modFunctions: small routines of the own audio player.
//   FormatMinSec(75) == "01:15";  FormatMinSec(6000) == "100:00"
//   GetExtension("/a/b.ogg") == "ogg";  GetFileName("/a/b.ogg") == "b.ogg";  AddBackslash("/a") == "/a/"

#include <QString>

namespace modFunctions {

QString FormatMinSec(int seconds);
// The folder separator is "/" here.
QString AddBackslash(const QString &text);
QString GetExtension(const QString &text);
QString GetFileName(const QString &text);
// A file: neither a folder nor missing.
bool IsFile(const QString &path);
inline int MaxLong(int a, int b) { return a > b ? a : b; }
inline int MinLong(int a, int b) { return a < b ? a : b; }
// Sets the calling thread's priority (QThread's scale); false when it could not.
bool SetCurrentThreadPriority(int priority);

} // namespace modFunctions
