#pragma once

#include <QString>

// What a text names: a disk path (absolute, POSIX), a network address with a scheme,
// or neither (empty or relative text).
enum class PathKind { None, Disk, Network };

struct ClassifiedPath {
    PathKind kind = PathKind::None;
    QString path;    // file:// URLs converted to local paths; other texts unchanged
    QString scheme;  // lower-case scheme of a network address
};

ClassifiedPath classifyPath(const QString &text);

// The scheme of "scheme://…" in lower case, or "" when the text has none.
QString urlScheme(const QString &text);
