#pragma once

// Registry access over the program's own hive (platform/registry/hive.h).
//
//   QString key = "HKEY_CLASSES_ROOT\\Orvenda.mp3";
//   Module_Reg::SetRegValue(key, "", "MP3 文件");       // key now holds "Orvenda.mp3"
//   key += "\\DefaultIcon";
//   Module_Reg::SetRegValue(key, "", icon);              // lands under HKEY_CLASSES_ROOT
//   Module_Reg::GetRegValue(key, "");                    // text, "Error", or "" without a root
//   Module_Reg::DeleteRegKey(Registry::HKEY_CLASSES_ROOT, "Orvenda.mp3");   // whole subtree
//
// The module remembers the root of the last full key path ("HKEY_…\sub\key", exact case,
// not ending in "\") given to a read or write; any other path is taken relative to it, and the
// caller's path variable comes back holding the subkey part. One UI thread uses it.

#include "platform/registry/hive.h"

#include <QString>

namespace Module_Reg {

// A read takes at most this many bytes of data: texts of more UTF-8 bytes read as "Error".
constexpr int kMaxValueBytes = 255;

Registry::Root GetRootKeyHandle(const QString &rootName);
// Splits a full key path into its root handle and subkey path; other paths leave both as they are.
void SplitRegPath(QString &path, Registry::Root &root);
// "Error" when the key or value cannot be read or the value is too long; "" when there is no root.
QString GetRegValue(QString &path, const QString &valueName);
// Creates the key and the keys above it; false when there is no root or nothing was written.
bool SetRegValue(QString &path, const QString &valueName, const QString &data);
void DeleteRegValue(Registry::Root root, const QString &subkey, const QString &valueName);
// Deletes the key and everything below it; false when any of it stays. The root key itself is
// never deleted ("" gives false and touches nothing).
bool DeleteRegKey(Registry::Root root, const QString &subkey);

// The remembered root (0 at start). For tests and callers that must start from a known state.
Registry::Root currentRoot();
void setCurrentRoot(Registry::Root root);

} // namespace Module_Reg
