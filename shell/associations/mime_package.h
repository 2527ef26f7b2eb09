#pragma once

// A small MIME package of ours for an extension the MIME database does not know, so that the
// desktop has a type to associate: application/x-orvenda-<ext> matching *.<ext>, kept in
// $XDG_DATA_HOME/mime/packages and compiled with update-mime-database (run with an argument
// list, never through a shell).
//
//   QString mime = OwnMimePackage::typeFor("xyz");   // "" until installed
//   OwnMimePackage::install("xyz");  OwnMimePackage::remove("xyz");

#include <QString>

namespace OwnMimePackage {

// The extension (no dot) must already be checked: letters, digits, + _ -.
QString typeName(const QString &extension);
QString packageFile(const QString &extension);
// The type of our package for extension, or "" when we installed none.
QString typeFor(const QString &extension);
bool install(const QString &extension);
bool remove(const QString &extension);

} // namespace OwnMimePackage
