#pragma once

// The list of files another program put on the clipboard (text/uri-list). Only local files
// count; each path comes back whole. The clipboard is only read.
//
//   QStringList files;
//   int n = ModuleClipBoard::GetClipboardFiles(files);   // 0: no file list, files unchanged

#include <QString>
#include <QStringList>

namespace ModuleClipBoard {

int GetClipboardFiles(QStringList &files);
// What the clipboard holds instead of a file list, for the user: "文字", "网址", "图片", …;
// "" when it holds nothing at all.
QString contentWithoutFiles();
// The text up to its first NUL; "" when it starts with one; trimmed of spaces when it has none.
QString StripNulls(const QString &text);

} // namespace ModuleClipBoard
