/*
 * Checks a registry that keeps each root in its own JSON file under hiveFolder(), or in a Storage
 * object put in its place. The tests write through the free functions, then read back through them
 * or look straight at the file or storage. Exact lists of subkeys are compared, so
 * HKEY_CLASSES_ROOT has to be empty when a test starts.
 */
#include "platform/registry/hive.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Registry;

TEST(RegistryHive, RootNamesAreExact)
{
    EXPECT_EQ(rootFromName(QStringLiteral("HKEY_CLASSES_ROOT")), HKEY_CLASSES_ROOT);
    EXPECT_EQ(rootFromName(QStringLiteral("HKEY_DYN_DATA")), HKEY_DYN_DATA);
    // Root names are matched by case, unlike key paths; 0 means that no root has that name.
    EXPECT_EQ(rootFromName(QStringLiteral("hkey_classes_root")), 0u);
    EXPECT_EQ(rootFromName(QStringLiteral("HKEY_FOO")), 0u);
    EXPECT_EQ(rootName(HKEY_CURRENT_USER), QStringLiteral("HKEY_CURRENT_USER"));
    EXPECT_FALSE(writeValue(0x12345u, QStringLiteral("x"), QString(), QStringLiteral("v")));
}

TEST(RegistryHive, ValuesKeysAndCaseInsensitiveNames)
{
    // Writing to a deep path also makes the keys above it. An empty value name addresses the key's
    // default value.
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3\\shell\\play\\command"), QString(), QStringLiteral("\"/usr/bin/quorbel\" \"%1\"")));
    // The different case must reach the key made above; a second key would show up in the
    // subkeyNames check below.
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral("orvenda.MP3"), QString(), QStringLiteral("MP3 文件")));
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, QStringLiteral("ORVENDA.mp3\\Shell\\PLAY\\command"), QString()),
              std::optional<QString>(QStringLiteral("\"/usr/bin/quorbel\" \"%1\"")));
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3"), QString()), std::optional<QString>(QStringLiteral("MP3 文件")));
    // The key keeps the case it was made with.
    EXPECT_EQ(subkeyNames(HKEY_CLASSES_ROOT, QString()), QStringList{QStringLiteral("Orvenda.mp3")});
    // A missing value, a missing key and a key that exists under another root all give nullopt,
    // which stays distinct from an empty string.
    EXPECT_FALSE(readValue(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3"), QStringLiteral("missing")).has_value());
    EXPECT_FALSE(readValue(HKEY_CLASSES_ROOT, QStringLiteral("nokey"), QString()).has_value());
    EXPECT_FALSE(readValue(HKEY_CURRENT_USER, QStringLiteral("Orvenda.mp3"), QString()).has_value());

    EXPECT_FALSE(deleteKey(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3")));  // has subkeys
    EXPECT_TRUE(deleteValue(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3"), QString()));
    // The value went with the call before, and deleting something absent reports false.
    EXPECT_FALSE(deleteValue(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3"), QString()));
    EXPECT_TRUE(deleteTree(HKEY_CLASSES_ROOT, QStringLiteral("orvenda.mp3")));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3\\shell")));
    // An empty path names the root itself, which exists even with no keys left and cannot be
    // deleted.
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, QString()));
    EXPECT_FALSE(deleteTree(HKEY_CLASSES_ROOT, QString()));
}

TEST(RegistryHive, CorruptFileFailsWithoutLosingIt)
{
    // A normal write comes first, so that the file exists under its real name before it is
    // damaged.
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("1")));
    const QString file = hiveFolder() + QStringLiteral("/HKEY_CURRENT_USER.json");
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    EXPECT_FALSE(readValue(HKEY_CURRENT_USER, QStringLiteral("A"), QStringLiteral("v")).has_value());
    // The write must be refused: starting from an empty tree and saving it would replace the
    // unreadable file and lose what could still be rescued by hand.
    EXPECT_FALSE(writeValue(HKEY_CURRENT_USER, QStringLiteral("B"), QString(), QStringLiteral("x")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{not json"));
}

namespace {
// Holds a root's whole key tree in memory: load copies it out and save replaces it, counting the
// calls.
class MemoryStorage : public Storage {
public:
    Key data;
    int saves = 0;
    bool load(Key &root) override { root = data; return true; }
    bool save(const Key &root) override { data = root; ++saves; return true; }
};
} // namespace

TEST(RegistryHive, StorageIsReplaceablePerRoot)
{
    auto mem = std::make_shared<MemoryStorage>();
    setStorage(HKEY_CLASSES_ROOT, mem);
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral(".mp3"), QString(), QStringLiteral("Orvenda.mp3")));
    // A single writeValue saves the tree exactly once.
    EXPECT_EQ(mem->saves, 1);
    EXPECT_EQ(mem->data.subkeys.size(), 1);
    EXPECT_FALSE(QFile::exists(hiveFolder() + QStringLiteral("/HKEY_CLASSES_ROOT.json")));
    // A null storage puts the root back on its file, which the write above did not reach, so the
    // value is not found there.
    setStorage(HKEY_CLASSES_ROOT, nullptr);
    EXPECT_FALSE(readValue(HKEY_CLASSES_ROOT, QStringLiteral(".mp3"), QString()).has_value());
}
