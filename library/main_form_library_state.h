#pragma once

// What the main window's library code keeps between calls.
#include "library/database_check.h"
#include "library/module_database.h"
#include "library/pending_adds.h"
#include "library/play_list_loader.h"
#include "platform/controls/image_list.h" // tree_view.h needs the whole class
#include "platform/controls/tree_view.h"
#include "shell/main_form.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

struct MainForm::LibraryState {
    // Image keys of iml16 by lower-case type name: the cache compares type names ignoring case.
    QHash<QString, QString> iconKeys;
    // Type names by extension (as written): the name comes from the extension alone, so a big
    // album asks the MIME database once per extension.
    QHash<QString, QString> typeNames;
    // Image keys by extension, for rows whose type name is known to have an image.
    QHash<QString, QString> iconOfExtension;
    bool handlersConnected = false;
    // Inside a batch of adds the status panels are written once, at its end.
    bool batchAdding = false;
    // A left-button press on the play list that may start a drag of its rows.
    QPoint pressPos;
    bool pressOnRow = false;
    // When an add last told by a box that its records were not stored (invalid: not since
    // the last add that was stored).
    QElapsedTimer writeFailureBox;
    // The refused paths ("path：why") the status bar told since that box.
    QStringList refusedSinceBox;
    // The check of music.dat started once the window is up.
    DatabaseCheck databaseCheck;
    // Loads albums into ListView1 (made on first use; it needs the window).
    std::unique_ptr<PlayListLoader> playListLoader;
    // Commands running on the shown album, and the album clicked meanwhile (AlbumHold).
    int albumHolds = 0;
    Node heldAlbumClick;
    // Adds waiting for the check's answer, in order.
    PendingAdds pendingAdds;
};

// The MIME type of a drag of play-list rows (it carries nothing: the selection moves).
inline constexpr char kPlayListRowsMime[] = "application/x-quorbel-play-list-rows";

namespace LibraryText {
inline QString busyMessage() { return QStringLiteral("请在下载或探测停止以后重试该操作！"); }
} // namespace LibraryText

// A path or address as the add commands take it: NUL, CR and LF removed, outer blanks
// trimmed unless the local name as given is there, a file:// URL turned into its local path.
QString cleanPath(const QString &path);
// A stored path as the lists take it: outer blanks dropped, unless the local name as given is
// there (a Linux name may end in a blank).
QString storedPath(const QString &path);
// A key naming a disk entry: an absolute POSIX path (file:// URLs are converted before keys
// are made). Everything else, a bare name included, is a network entry.
bool isLocalKey(const QString &key);
// The display name: of a disk entry the part after the last "/" or "\"; of an address the
// part after the last "\", an address without one whole.
QString displayNameOf(const QString &path);
// What play-list keys are compared by: the key itself, for an address with its scheme and
// host in lower case (ASCII; a host outside it is left as it is).
QString playListKeyFold(const QString &key);
// Disk entries only: true when the file is gone but its folder is there and can be listed,
// so the absence is real and not an unmounted disk or an unreachable share.
bool fileSurelyGone(const QString &path);
// Nothing at all stands under the name, not even a link to something gone.
bool nameIsFree(const QString &path);
// A folder that is there, can be listed and holds something.
bool folderCanTell(const QString &folder);
// Records of disk entries found missing during a walk of records: kept only where the folder
// can tell (cached per folder), deleted together at the end in one transaction.
struct GoneRecords {
    void noteIfFolderCanTell(qint64 id, const QString &path);
    void deleteAll(ModuleDataBase::DbConnection &conn);

private:
    std::vector<qint64> m_ids;
    QHash<QString, bool> m_folderCanTell;
};
// The type name of an existing file (CFileInfo's), asked once per extension and run.
QString cachedTypeName(MainForm::LibraryState &state, const QString &path);
// The window's album loader.
PlayListLoader &playListLoader(MainForm &form);
// A command that needs the whole play list (or must not meet rows still coming, like an add
// that asks whether a path is in the list) waits here for the album load in flight.
void finishAlbumLoad(MainForm &form);
// Connects the library's handlers to the window's controls and menus (once).
void connectLibraryHandlers(MainForm &form);
// Connects the tag commands of the menu 音乐文件信息 (library/main_form_tags.cpp).
void connectTagHandlers(MainForm &form);
