/*
 * Stores a tree of keys and string values for each root, by default as one JSON file per root.
 * Nothing is cached between calls: a read loads the whole tree through inspect() and drops it, and
 * a change goes through modify(), which loads, edits and saves under the store's lock. storage()
 * decides per call whether a root uses a store set by setStorage or its file. Key and value names
 * match without regard to case, and paths are split at backslashes.
 */
#include "platform/registry/hive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

namespace Registry {

namespace {

struct RootInfo {
    Root handle;
    const char *name;
};

constexpr RootInfo kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
};

// A hive file larger than this is not ours: refuse it rather than read it whole.
constexpr qint64 kMaxHiveBytes = 64 * 1024 * 1024;
// Bounds the recursion of fromJson: the top key is depth 0, and a key at depth 513 makes the load
// fail.
constexpr int kMaxDepth = 512;

QMutex &overridesMutex()
{
    static QMutex m;
    return m;
}

QHash<Root, std::shared_ptr<Storage>> &overrides()
{
    // Shared by all threads; hold overridesMutex() for every access.
    static QHash<Root, std::shared_ptr<Storage>> map;
    return map;
}

QJsonObject toJson(const Key &key)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), key.name);
    QJsonArray values;
    // Each value becomes a two-element array, so the order of the list survives a save and load,
    // which an object's sorted names would not ensure.
    for (const auto &[name, data] : key.values)
        values.append(QJsonArray{name, data});
    o.insert(QStringLiteral("values"), values);
    QJsonArray keys;
    for (const Key &k : key.subkeys)
        keys.append(toJson(k));
    o.insert(QStringLiteral("keys"), keys);
    return o;
}

// Returns false with key possibly half filled, so callers must discard it then. A missing or
// wrongly typed name, values or keys entry reads as empty, but a value that is not a pair fails
// the whole tree.
bool fromJson(const QJsonObject &o, Key &key, int depth)
{
    if (depth > kMaxDepth)
        return false;
    key.name = o.value(QStringLiteral("name")).toString();
    key.values.clear();
    key.subkeys.clear();
    for (const QJsonValue &v : o.value(QStringLiteral("values")).toArray()) {
        const QJsonArray pair = v.toArray();
        if (pair.size() != 2)
            return false;
        key.values.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    for (const QJsonValue &v : o.value(QStringLiteral("keys")).toArray()) {
        Key child;
        if (!fromJson(v.toObject(), child, depth + 1))
            return false;
        key.subkeys.append(std::move(child));
    }
    return true;
}

QStringList splitPath(const QString &subkey)
{
    // Leading, trailing and doubled backslashes vanish, and an empty path gives no parts, which
    // makes the walks return the root key itself.
    return subkey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Finds the key at subkey; nullptr when a step is missing.
template <class K>
K *walk(K &root, const QString &subkey)
{
    K *k = &root;
    for (const QString &part : splitPath(subkey)) {
        k = k->child(part);
        if (!k)
            return nullptr;
    }
    return k;
}

Key *walkCreate(Key &root, const QString &subkey)
{
    Key *k = &root;
    for (const QString &part : splitPath(subkey)) {
        Key *next = k->child(part);
        if (!next) {
            // A new key takes the caller's spelling; an existing one keeps its own.
            k->subkeys.append(Key{part, {}, {}});
            // Fetched only after the append, which may move the siblings in memory.
            next = &k->subkeys.last();
        }
        k = next;
    }
    return k;
}

// Reads a root without changing it.
template <class Fn>
auto inspect(Root root, Fn fn) -> decltype(fn(std::declval<const Key &>()))
{
    using Result = decltype(fn(std::declval<const Key &>()));
    // An unknown root or a failed load gives an empty Result (false, nullopt or an empty list), so
    // callers cannot tell it from a missing key. No lock is taken: the file store replaces its
    // file in one step, so a reader sees the old tree or the new one.
    auto store = storage(root);
    if (!store)
        return Result{};
    Key k;
    if (!store->load(k))
        return Result{};
    return fn(std::as_const(k));
}

// Loads a root, lets fn change it, and saves it when fn says so; all under the lock.
bool modify(Root root, const std::function<bool(Key &)> &fn)
{
    auto store = storage(root);
    if (!store)
        return false;
    // The lock must span load to save; otherwise two writers could load the same tree and the
    // later save would drop the earlier change.
    return store->locked([&] {
        Key k;
        if (!store->load(k))
            return false;
        // A false from fn abandons the loaded copy, and the store stays as it was.
        if (!fn(k))
            return false;
        return store->save(k);
    });
}

} // namespace

// The result points into subkeys and holds only until that list changes.
Key *Key::child(const QString &childName)
{
    for (Key &k : subkeys)
        if (k.name.compare(childName, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const Key *Key::child(const QString &childName) const
{
    return const_cast<Key *>(this)->child(childName);
}

// A null result means no such value; a value with empty data still gives a pointer.
const QString *Key::value(const QString &valueName) const
{
    for (const auto &pair : values)
        if (pair.first.compare(valueName, Qt::CaseInsensitive) == 0)
            return &pair.second;
    return nullptr;
}

QString rootName(Root root)
{
    for (const RootInfo &r : kRoots)
        if (r.handle == root)
            return QString::fromLatin1(r.name);
    return QString();
}

// Unlike key names, root names must match exactly, case included; 0 means no match.
Root rootFromName(const QString &name)
{
    for (const RootInfo &r : kRoots)
        if (name == QLatin1String(r.name))
            return r.handle;
    return 0;
}

bool FileStorage::load(Key &root)
{
    root = Key{};
    QFile f(m_path);
    // A missing file is an empty tree, so the first write to a root works. An unreadable or
    // malformed file fails instead, which keeps modify() from saving over it.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxHiveBytes)
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    return fromJson(doc.object(), root, 0);
}

bool FileStorage::save(const Key &root)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Writes to a temporary file that commit() renames over the hive. A failed write makes
    // commit() return false and leaves the old file in place, so write() needs no check of its
    // own.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(toJson(root)).toJson(QJsonDocument::Indented));
    return f.commit();
}

bool FileStorage::locked(const std::function<bool()> &fn)
{
    // The lock file sits beside the hive, so the folder must exist before locking.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // Both times are in milliseconds: a lock older than 10 s counts as abandoned, and a caller
    // waits up to 10 s before giving up without running fn.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        return false;
    return fn();
}

QString hiveFolder()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks.
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/Orvenda/registry");
}

void setStorage(Root root, std::shared_ptr<Storage> store)
{
    QMutexLocker lock(&overridesMutex());
    if (store)
        overrides().insert(root, std::move(store));
    else
        overrides().remove(root);
}

std::shared_ptr<Storage> storage(Root root)
{
    // Checked before the overrides, so a handle outside kRoots has no store even if one was set
    // for it.
    const QString name = rootName(root);
    if (name.isEmpty())
        return nullptr;
    {
        QMutexLocker lock(&overridesMutex());
        auto it = overrides().constFind(root);
        // The shared pointer is copied under the mutex, so the store outlives a setStorage call
        // that replaces it meanwhile.
        if (it != overrides().constEnd())
            return it.value();
    }
    // The folder follows XDG_CONFIG_HOME, so the file store is made per call.
    return std::make_shared<FileStorage>(hiveFolder() + QLatin1Char('/') + name + QStringLiteral(".json"));
}

bool keyExists(Root root, const QString &subkey)
{
    return inspect(root, [&](const Key &k) { return walk(k, subkey) != nullptr; });
}

std::optional<QString> readValue(Root root, const QString &subkey, const QString &valueName)
{
    return inspect(root, [&](const Key &k) -> std::optional<QString> {
        const Key *key = walk(k, subkey);
        if (!key)
            return std::nullopt;
        const QString *v = key->value(valueName);
        // Copies the string, because the loaded tree is gone once inspect() returns.
        return v ? std::optional<QString>(*v) : std::nullopt;
    });
}

bool createKey(Root root, const QString &subkey)
{
    // Succeeds for a key that already exists too, and saves the tree again.
    return modify(root, [&](Key &k) { return walkCreate(k, subkey) != nullptr; });
}

bool writeValue(Root root, const QString &subkey, const QString &valueName, const QString &data)
{
    return modify(root, [&](Key &k) {
        // Missing keys on the way are created. An existing value gets new data but keeps its place
        // and the spelling of its name.
        Key *key = walkCreate(k, subkey);
        for (auto &pair : key->values) {
            if (pair.first.compare(valueName, Qt::CaseInsensitive) == 0) {
                pair.second = data;
                return true;
            }
        }
        key->values.append({valueName, data});
        return true;
    });
}

bool deleteValue(Root root, const QString &subkey, const QString &valueName)
{
    return modify(root, [&](Key &k) {
        Key *key = walk(k, subkey);
        if (!key)
            return false;
        // With nothing removed the result is false, so deleting a missing value fails and saves
        // nothing.
        return key->values.removeIf([&](const auto &pair) {
            return pair.first.compare(valueName, Qt::CaseInsensitive) == 0;
        }) > 0;
    });
}

namespace {

bool removeKey(Root root, const QString &subkey, bool tree)
{
    QStringList parts = splitPath(subkey);
    if (parts.isEmpty())
        return false; // a root key itself is never deleted
    const QString last = parts.takeLast();
    return modify(root, [&](Key &k) {
        // For A\B\C the parent is A\B and last is C; for a single part the joined path is empty
        // and the parent is the root key.
        Key *parent = walk(k, parts.join(QLatin1Char('\\')));
        if (!parent)
            return false;
        for (qsizetype i = 0; i < parent->subkeys.size(); ++i) {
            if (parent->subkeys[i].name.compare(last, Qt::CaseInsensitive) != 0)
                continue;
            // Only subkeys block a plain delete; the key's values go with it.
            if (!tree && !parent->subkeys[i].subkeys.isEmpty())
                return false;
            parent->subkeys.removeAt(i);
            return true;
        }
        return false;
    });
}

} // namespace

bool deleteKey(Root root, const QString &subkey)
{
    return removeKey(root, subkey, false);
}

bool deleteTree(Root root, const QString &subkey)
{
    return removeKey(root, subkey, true);
}

QStringList subkeyNames(Root root, const QString &subkey)
{
    // Names come in stored order, unsorted; a missing key gives the same empty list as a key
    // without subkeys.
    return inspect(root, [&](const Key &k) {
        QStringList names;
        if (const Key *key = walk(k, subkey))
            for (const Key &c : key->subkeys)
                names.append(c.name);
        return names;
    });
}

QStringList valueNames(Root root, const QString &subkey)
{
    return inspect(root, [&](const Key &k) {
        QStringList names;
        if (const Key *key = walk(k, subkey))
            for (const auto &pair : key->values)
                names.append(pair.first);
        return names;
    });
}

} // namespace Registry
