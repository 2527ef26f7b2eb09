/*
 * Reads, writes and deletes registry values and keys through Registry. Reads and writes pass the
 * caller's path through SplitRegPath, which moves a leading root name into g_currentRoot, so a
 * relative path depends on the calls before it. The delete functions take their root as an
 * argument and leave the remembered one alone.
 */
#include "core/module_reg.h"

#include "platform/runtime/text.h"

namespace Module_Reg {

namespace {

Registry::Root g_currentRoot = 0;

QString joinKey(const QString &key, const QString &name)
{
    return key.isEmpty() ? name : key + QLatin1Char('\\') + name;
}

} // namespace

Registry::Root currentRoot()
{
    return g_currentRoot;
}

void setCurrentRoot(Registry::Root root)
{
    g_currentRoot = root;
}

Registry::Root GetRootKeyHandle(const QString &rootName)
{
    return Registry::rootFromName(rootName);
}

void SplitRegPath(QString &path, Registry::Root &root)
{
    if (!path.startsWith(QLatin1String("HKEY_")) || path.endsWith(QLatin1Char('\\')))
        return;
    const qsizetype sep = path.indexOf(QLatin1Char('\\'));
    if (sep < 0) {
        root = GetRootKeyHandle(path);
        path.clear();
    } else {
        // For "HKEY_CLASSES_ROOT\a\b" sep is 17: the first 17 characters name the root and path
        // becomes "a\b".
        root = GetRootKeyHandle(path.left(sep));
        path = path.mid(sep + 1);
    }
}

QString GetRegValue(QString &path, const QString &valueName)
{
    SplitRegPath(path, g_currentRoot);
    if (g_currentRoot == 0)
        return QString();
    if (!Registry::keyExists(g_currentRoot, path))
        return QStringLiteral("Error");
    const std::optional<QString> value = Registry::readValue(g_currentRoot, path, valueName);
    if (!value || Text::utf8Length(*value) > kMaxValueBytes)
        return QStringLiteral("Error");
    // The length limit above counted the whole value, including what is cut off here.
    const qsizetype nul = value->indexOf(QChar(0));
    return Text::Trim(nul >= 0 ? value->left(nul) : *value);
}

bool SetRegValue(QString &path, const QString &valueName, const QString &data)
{
    SplitRegPath(path, g_currentRoot);
    if (g_currentRoot == 0)
        return false;
    return Registry::writeValue(g_currentRoot, path, valueName, data);
}

void DeleteRegValue(Registry::Root root, const QString &subkey, const QString &valueName)
{
    Registry::deleteValue(root, subkey, valueName); // nothing to report either way
}

bool DeleteRegKey(Registry::Root root, const QString &subkey)
{
    // Deleting a root key would empty the whole root; no caller means that.
    if (subkey.split(QLatin1Char('\\'), Qt::SkipEmptyParts).isEmpty())
        return false;
    if (!Registry::keyExists(root, subkey))
        return false;
    if (Registry::deleteKey(root, subkey))
        return true;
    // The children are listed anew on each pass because the last deletion changed them. A child
    // that cannot be deleted ends the loop, which would otherwise retry it forever.
    for (;;) {
        const QStringList children = Registry::subkeyNames(root, subkey);
        if (children.isEmpty() || !DeleteRegKey(root, joinKey(subkey, children.first())))
            break;
    }
    return Registry::deleteKey(root, subkey);
}

} // namespace Module_Reg
