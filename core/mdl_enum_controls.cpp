/*
 * Lists the usable controls from the class keys of the registry hive, and answers single questions
 * about keys and server files. EnumControls loads the root once and walks that copy through
 * findKey and snapshotDefault, while GetKeyDefaultValue and IsTypeLibRegistered ask the registry
 * on each call. Both ways of reading a default value end in defaultValueText, so the same length
 * limit and NUL cut apply.
 */
#include "core/mdl_enum_controls.h"

#include "core/module1_files.h"
#include "platform/runtime/text.h"

#include <QFileInfo>

namespace mdlEnumControls {

namespace {

constexpr int kMaxDefaultValueBytes = 512;

QString joinKey(const QString &key, const QString &name)
{
    return key.isEmpty() ? name : key + QLatin1Char('\\') + name;
}

// Gives a pointer into the tree of root, so it is good only while that tree lives unchanged. Empty
// parts are skipped, and an empty path gives root itself.
const Registry::Key *findKey(const Registry::Key &root, const QString &path)
{
    const Registry::Key *k = &root;
    for (const QString &part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        k = k->child(part);
        if (!k)
            return nullptr;
    }
    return k;
}

QString defaultValueText(const std::optional<QString> &value)
{
    // The length is tested before the cut at the NUL, so an overlong value gives "" even when its
    // text before the NUL is short. Exactly 512 bytes still pass.
    if (!value || Text::utf8Length(*value) > kMaxDefaultValueBytes)
        return QString();
    const qsizetype nul = value->indexOf(QChar(0));
    return nul >= 0 ? value->left(nul) : *value;
}

// Reads from one snapshot of the root: the walk visits every class key.
QString snapshotDefault(const Registry::Key &root, const QString &path)
{
    const Registry::Key *k = findKey(root, path);
    const QString *v = k ? k->value(QString()) : nullptr;
    return defaultValueText(v ? std::optional<QString>(*v) : std::nullopt);
}

} // namespace

QString GetKeyDefaultValue(Registry::Root root, const QString &key, const QString &subkey)
{
    return defaultValueText(Registry::readValue(root, joinKey(key, subkey), QString()));
}

bool IsTypeLibRegistered(const QString &typeLibId)
{
    return Registry::keyExists(Registry::HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\") + typeLibId);
}

bool ServerFileExists(const QString &path)
{
    if (!Module1::PathExists(path))
        return false;
    // The pattern or name matched a visible entry; a folder is no server file.
    return path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')) || !QFileInfo(path).isDir();
}

int EnumControls(QList<RegisteredControl> &controls)
{
    // The list starts with one empty record, which the first usable control clears away. When 0 is
    // returned the list still holds that record, so callers must go by the count, not the list's
    // size.
    controls = {RegisteredControl{}};
    auto store = Registry::storage(Registry::HKEY_CLASSES_ROOT);
    Registry::Key root;
    if (!store || !store->load(root))
        return 0;
    const Registry::Key *clsid = findKey(root, QStringLiteral("CLSID"));
    if (!clsid)
        return 0;

    int n = 0;
    for (const Registry::Key &cls : clsid->subkeys) {
        const QString name = cls.name;
        const QString key = QStringLiteral("CLSID\\") + name;
        // The paths are relative to the class key here; either mark is enough to go on.
        if (!findKey(cls, QStringLiteral("Implemented Categories\\") + kControlCategory)
            && !findKey(cls, QStringLiteral("Control")))
            continue;
        RegisteredControl rec;
        rec.Name = snapshotDefault(root, key);
        rec.File = snapshotDefault(root, key + QStringLiteral("\\InprocServer32"));
        if (rec.File.isEmpty())
            rec.File = snapshotDefault(root, key + QStringLiteral("\\InprocServer"));
        rec.ProgID = snapshotDefault(root, key + QStringLiteral("\\ProgID"));
        rec.TypeLib = snapshotDefault(root, key + QStringLiteral("\\TypeLib"));
        rec.CLSID = name;
        if (rec.File.isEmpty() || !ServerFileExists(rec.File)
            || !findKey(root, QStringLiteral("TypeLib\\") + rec.TypeLib))
            continue;
        if (n == 0)
            controls.clear();
        controls.append(rec);
        ++n;
    }
    return n;
}

} // namespace mdlEnumControls
