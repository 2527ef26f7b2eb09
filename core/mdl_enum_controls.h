#pragma once

// The controls registered in the hive under HKEY_CLASSES_ROOT\CLSID that can be used: their
// server file exists and their type library is registered.
//
//   QList<mdlEnumControls::RegisteredControl> list;
//   int n = mdlEnumControls::EnumControls(list);   // list holds n records, or one empty one
//
// A class counts as a control when its key has "Implemented Categories\{40FC6ED4-…}" (the
// controls' component category) or, failing that, a "Control" subkey.

#include "platform/registry/hive.h"

#include <QList>
#include <QString>

namespace mdlEnumControls {

struct RegisteredControl {
    QString Name;     // default value of the class key
    QString File;     // InprocServer32's default value, else InprocServer's
    QString ProgID;
    QString CLSID;    // the class key's name, in braces
    QString TypeLib;
};

inline const QString kControlCategory = QStringLiteral("{40FC6ED4-2438-11CF-A3DB-080036F12502}");

// Refills controls with the usable controls in the order of the class keys; gives their count.
int EnumControls(QList<RegisteredControl> &controls);
// The default value of key\subkey under root: "" when it cannot be read, cut at a NUL,
// "" when longer than 512 UTF-8 bytes.
QString GetKeyDefaultValue(Registry::Root root, const QString &key, const QString &subkey);
bool IsTypeLibRegistered(const QString &typeLibId);
// A visible file (not a folder, not hidden) exists there; * and ? in the name match as patterns.
bool ServerFileExists(const QString &path);

} // namespace mdlEnumControls
