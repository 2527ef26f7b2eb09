#pragma once

// Where a download goes: a free file name in the chosen folder, made from the row's display
// name and the extension of the address's file name.
//
//   downloadExtension("http://h/d/Song.MP3?x=1")                 -> ".MP3"
//   downloadSavePath("/music/", "Song.mp3", "http://h/d/s.MP3")  -> "/music/Song.MP3"
//                                                     or "/music/Song[0001].MP3" when taken

#include <QString>

// The extension of the last name of the address's path (query and fragment play no part),
// dot included, in the address's letter case; "" unless it is 1 to 6 letters or digits.
QString downloadExtension(const QString &url);

// The save path in folder for the row's display text: the text cleaned into one file name
// (no separators, no leading dots, so it stays inside folder), the extension not doubled
// when the text already ends in it, the address's file name or a stock name when nothing
// is left, then the first free name (name[0001].ext ...). "" when the folder is empty or no
// free name is found.
QString downloadSavePath(const QString &folder, const QString &displayText, const QString &url);
