#pragma once

// The desktop's default applications (the freedesktop MIME-apps files), read along the XDG
// search path and changed only in the user's own $XDG_CONFIG_HOME/mimeapps.list.
//
//   MimeAppsList apps;                                   // paths from the environment
//   apps.defaultFor("audio/mpeg");                       // "other.desktop;" or ""
//   apps.makeDefault("audio/mpeg", "quorbel.desktop");   // ours first, the others kept after it
//   apps.removeDefault("audio/mpeg", "quorbel.desktop"); // the next one takes over again
//
// A default is a list of desktop ids; the first one installed wins, so putting ours in front
// and taking it out again gives the previous choice back without keeping a copy of it. The
// user file is rewritten atomically; every other group, key, comment and blank line stays.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include <functional>

class MimeAppsList {
public:
    MimeAppsList();

    // The user's file that changes are written to.
    QString userFile() const { return m_userFile; }
    // The files looked at for defaults, first match wins (the user's file first).
    QStringList searchFiles() const { return m_searchFiles; }

    // The [Default Applications] value for mime in the first file that has one; "" when none.
    QString defaultFor(const QString &mime) const;
    // Every MIME type with a default in any of the files.
    QStringList typesWithDefaults() const;

    // Puts desktopId at the front of the user's default list for mime. False when not written.
    bool makeDefault(const QString &mime, const QString &desktopId);
    // Sets the user's default list for mime to exactly these ids ("" removes the entry).
    bool setDefaultList(const QString &mime, const QString &ids);
    // Takes desktopId out of the user's default list; an emptied entry is removed.
    bool removeDefault(const QString &mime, const QString &desktopId);

    // The ids of a list value, without empty items.
    static QStringList ids(const QString &value);

private:
    bool rewrite(const QString &mime, const std::function<QString(const QString &old)> &change);

    // Every default of the search path, read once (a rewrite forgets it).
    const QHash<QString, QString> &defaults() const;

    QString m_userFile;
    QStringList m_searchFiles;
    mutable std::optional<QHash<QString, QString>> m_defaults;
    mutable QStringList m_order;
};
