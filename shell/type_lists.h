#pragma once

// The playable-type lists: program-wide texts of Module1 that the whole program reads.
// Each list holds patterns "*.ext" joined by ";" without spaces:
//   RealTypes, WmpTypes, QtTypes, FlashTypes   one engine each; never empty after start-up
//                                              (defaults "*.rm;*.ram", "*.wma;*.wmv",
//                                              "*.qt;*.qcp", "*.swf")
//   AllTypes        the four joined by ";" in that order; test an extension against it with a
//                   plain case-insensitive text search
//   SearchPattern   the file-list pattern of all playable types, extensions that begin with
//                   r, m, 3g or sm folded into "*.r*;*.m*;*.3g*;*.sm*"
// They start empty and are assigned only by a complete build from the playable-type table
// (shell/type_table.h): at start-up (Module1::ReloadTypeLists, or FOption's
// 加载到可以播放文件类型) and after each save in FOption. Read them on the UI thread.

#include <QString>

namespace Module1 {

inline QString RealTypes;
inline QString WmpTypes;
inline QString QtTypes;
inline QString FlashTypes;
inline QString AllTypes;
inline QString SearchPattern;

// Reads CanOPenFileType.txt from the program data folder and rebuilds the six lists:
// what the start-up's load-build-unload of FOption does, without the window.
void ReloadTypeLists();

} // namespace Module1
