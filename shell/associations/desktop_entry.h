#pragma once

// The program's desktop entry, the handler that associations name.
//
//   QString id = ProgramDesktopEntry::ensure();   // "quorbel.desktop" when installed
//
// An installed program has its entry in <prefix>/share/applications, found by the desktop
// when that share folder is on the XDG data path. Any other start (the build tree, a copied
// folder) writes a user-level entry of its own whose Exec names this executable.

#include "shell/type_table.h"

#include <QString>
#include <QStringList>

namespace ProgramDesktopEntry {

inline const QString kInstalledId = QStringLiteral("quorbel.desktop");
inline const QString kLocalId = QStringLiteral("quorbel_local.desktop");

// The executable the entry should start (the launcher "quorbel" next to us when there is one).
QString programPath();
// The id of the entry the desktop finds for this program; writes the user-level one when
// needed. "" when it could not be written.
QString ensure();
// The text of the user-level entry for an executable.
QByteArray localEntryText(const QString &executable);
// What the entry says the program opens: the MIME types of the playable-type table's
// extensions (every type the desktop gives each), then the streaming schemes as
// x-scheme-handler types; each once, in that order. The installed entry lists those of the
// table the program is installed with.
QStringList mimeTypes(const QList<TypeRow> &rows);

} // namespace ProgramDesktopEntry
