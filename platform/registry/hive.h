#pragma once

// A registry hive of our own: keys with subkeys and string values, one file per root
// under the user's config folder, written atomically under a lock so that several
// processes (the player, a host of the button library) can share it.
//
//   Registry::writeValue(Registry::HKEY_CLASSES_ROOT, "Corvatile.Plimsor\\CLSID", "", "{...}");
//   auto v = Registry::readValue(Registry::HKEY_CLASSES_ROOT, ".mp3", "");   // std::nullopt when absent
//   Registry::deleteTree(root, "Software\\X");
//
// Key names are matched without regard to letter case and keep the case they were created
// with, as on the original platform. A subkey path uses "\" between names; "" is the root key.
// Each root's storage can be replaced (setStorage), e.g. by a view of the desktop's file
// associations for HKEY_CLASSES_ROOT.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Registry {

using Root = quint32;
constexpr Root HKEY_CLASSES_ROOT = 0x80000000u;
constexpr Root HKEY_CURRENT_USER = 0x80000001u;
constexpr Root HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr Root HKEY_USERS = 0x80000003u;
constexpr Root HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr Root HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr Root HKEY_DYN_DATA = 0x80000006u;

// The root's name ("HKEY_CLASSES_ROOT"), or "" for an unknown handle.
QString rootName(Root root);
// The handle of an exact root name, or 0.
Root rootFromName(const QString &name);

// A key in memory: its name, its values in order ("" is the default value), its subkeys.
struct Key {
    QString name;
    QList<QPair<QString, QString>> values;
    QList<Key> subkeys;

    Key *child(const QString &name);               // case-insensitive
    const Key *child(const QString &name) const;
    const QString *value(const QString &name) const;
};

// Where one root's keys are kept.
class Storage {
public:
    virtual ~Storage() = default;
    // Reads the whole root; false when it cannot be read (an absent store is an empty root).
    virtual bool load(Key &root) = 0;
    // Replaces the whole root; false when nothing was written.
    virtual bool save(const Key &root) = 0;
    // Runs fn under the store's lock (across processes for files). fn's result is passed on.
    virtual bool locked(const std::function<bool()> &fn) { return fn(); }
};

// A root kept in a file (JSON), replaced atomically, guarded by a lock file.
class FileStorage : public Storage {
public:
    explicit FileStorage(QString path) : m_path(std::move(path)) {}
    bool load(Key &root) override;
    bool save(const Key &root) override;
    bool locked(const std::function<bool()> &fn) override;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// The folder of the hive files: $XDG_CONFIG_HOME/Orvenda/registry.
QString hiveFolder();

// Replaces a root's storage (nullptr restores the file of that root).
void setStorage(Root root, std::shared_ptr<Storage> storage);
std::shared_ptr<Storage> storage(Root root);

bool keyExists(Root root, const QString &subkey);
std::optional<QString> readValue(Root root, const QString &subkey, const QString &valueName);
// Creates the key and any missing keys above it. False for an unknown root or a failed write.
bool createKey(Root root, const QString &subkey);
bool writeValue(Root root, const QString &subkey, const QString &valueName, const QString &data);
bool deleteValue(Root root, const QString &subkey, const QString &valueName);
// Deletes a key that has no subkeys; false when it has some or does not exist.
bool deleteKey(Root root, const QString &subkey);
// Deletes a key with everything below it.
bool deleteTree(Root root, const QString &subkey);
QStringList subkeyNames(Root root, const QString &subkey);
QStringList valueNames(Root root, const QString &subkey);

} // namespace Registry
