/*
 * Checks registry access that works through two pieces of carried state: a current root kept
 * between calls, and a path variable that a call strips of its root name. The tests first pin how
 * a path is split, then feed paths with and without a root through reads and writes, comparing the
 * result, the path and the root afterwards. The delete tests pass their root explicitly, and one
 * installs a store that rejects certain saves to see where a subtree delete stops.
 */
#include "core/module_reg.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace Module_Reg;
using namespace Registry;

namespace {

// The current root outlives a single call, so it is set to 0 before and after each test; a root
// left by one test would otherwise decide where the next one's relative paths land.
class ModuleReg : public ::testing::Test {
protected:
    void SetUp() override { setCurrentRoot(0); }
    void TearDown() override { setCurrentRoot(0); }
};

// A store that refuses any save that would lose one key: a key we may not delete.
class GuardedStorage : public Storage {
public:
    explicit GuardedStorage(QString guarded) : m_guarded(std::move(guarded)) {}
    Key data;
    // Stays false while the test builds its tree: the guarded key does not exist yet, and an armed
    // store would refuse a save made before it does.
    bool armed = false;
    int refused = 0;
    bool load(Key &root) override { root = data; return true; }
    // Walks from the root down the guarded path, one part at a time: App, then b, then locked. A
    // missing part means the save would lose the key. A refused save returns before the
    // assignment, so data keeps the last accepted tree.
    bool save(const Key &root) override
    {
        const Key *k = &root;
        for (const QString &part : m_guarded.split(QLatin1Char('\\'))) {
            k = k->child(part);
            if (!k && armed) {
                ++refused;
                return false;
            }
            // Unarmed, a missing part ends the walk and the save is accepted; going on would call
            // child through a null pointer.
            if (!k)
                break;
        }
        data = root;
        return true;
    }

private:
    QString m_guarded;
};

} // namespace

// Root names match by exact letter case; the lower-case form and an unknown name both give 0.
TEST_F(ModuleReg, RootHandles)
{
    EXPECT_EQ(GetRootKeyHandle(QStringLiteral("HKEY_CLASSES_ROOT")), 0x80000000u);
    EXPECT_EQ(GetRootKeyHandle(QStringLiteral("HKEY_DYN_DATA")), 0x80000006u);
    EXPECT_EQ(GetRootKeyHandle(QStringLiteral("hkey_classes_root")), 0u);
    EXPECT_EQ(GetRootKeyHandle(QStringLiteral("HKEY_FOO")), 0u);
}

// Each row gives the path and root before and after a split. A known root name moves into the root
// and leaves the rest of the path, which is empty for a bare root. A lower-case root name or a
// trailing separator leaves both untouched, while HKEY_FOO is cut off and sets the root to 0.
TEST_F(ModuleReg, SplittingPaths)
{
    struct Row {
        QString path;
        Root rootBefore;
        QString pathAfter;
        Root rootAfter;
    } rows[] = {
        {QStringLiteral("HKEY_CLASSES_ROOT\\.mp3\\shell"), 0, QStringLiteral(".mp3\\shell"), HKEY_CLASSES_ROOT},
        {QStringLiteral("HKEY_CURRENT_USER"), HKEY_CLASSES_ROOT, QString(), HKEY_CURRENT_USER},
        {QStringLiteral("hkey_classes_root\\x"), HKEY_CURRENT_USER, QStringLiteral("hkey_classes_root\\x"), HKEY_CURRENT_USER},
        {QStringLiteral("HKEY_CLASSES_ROOT\\x\\"), HKEY_CURRENT_USER, QStringLiteral("HKEY_CLASSES_ROOT\\x\\"), HKEY_CURRENT_USER},
        {QStringLiteral("HKEY_FOO\\x"), HKEY_CLASSES_ROOT, QStringLiteral("x"), 0},
        {QStringLiteral("plain\\key"), HKEY_USERS, QStringLiteral("plain\\key"), HKEY_USERS},
    };
    for (const Row &r : rows) {
        // The split changes both arguments in place, so it works on copies and the row stays
        // intact for the comparison and the failure text.
        QString path = r.path;
        Root root = r.rootBefore;
        SplitRegPath(path, root);
        EXPECT_EQ(path, r.pathAfter) << r.path.toStdString();
        EXPECT_EQ(root, r.rootAfter) << r.path.toStdString();
    }
}

// The first write strips HKEY_CLASSES_ROOT from the variable and remembers it, so the same
// variable can be extended and used again without naming the root.
TEST_F(ModuleReg, RelativeWritesLandUnderTheRememberedRoot)
{
    QString path = QStringLiteral("HKEY_CLASSES_ROOT\\Orvenda.mp3");
    ASSERT_TRUE(SetRegValue(path, QString(), QStringLiteral("MP3 文件")));
    EXPECT_EQ(path, QStringLiteral("Orvenda.mp3"));
    EXPECT_EQ(currentRoot(), HKEY_CLASSES_ROOT);
    path += QStringLiteral("\\shell\\play\\command");
    ASSERT_TRUE(SetRegValue(path, QString(), QStringLiteral("quorbel \"%1\"")));
    EXPECT_EQ(readValue(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3\\shell\\play\\command"), QString()),
              std::optional<QString>(QStringLiteral("quorbel \"%1\"")));
    // A fresh variable with no root name still finds the value, because the root comes from the
    // remembered state and not from the string.
    QString again = QStringLiteral("Orvenda.mp3");
    EXPECT_EQ(GetRegValue(again, QString()), QStringLiteral("MP3 文件"));
}

TEST_F(ModuleReg, ReadsOfTheEdgeCases)
{
    // The padding is there to be lost: the first row below expects the text without its outer
    // spaces.
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QString(), QString(), QStringLiteral("  root default  ")));
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral("x"), QString(), QStringLiteral("under classes")));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("hkey_classes_root\\lc"), QString(), QStringLiteral("lower-case subkey")));
    // These three lengths bracket the limit: 255 bytes are read back whole, 256 and 300 give
    // Error.
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("long"), QStringLiteral("v300"), QString(300, QLatin1Char('a'))));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("long"), QStringLiteral("v255"), QString(255, QLatin1Char('a'))));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("long"), QStringLiteral("v256"), QString(256, QLatin1Char('a'))));
    // Bytes are counted in UTF-8: 85 CJK characters are 255 bytes, 86 are 258.
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("long"), QStringLiteral("cjk85"), QStringLiteral("月").repeated(85)));
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("long"), QStringLiteral("cjk86"), QStringLiteral("月").repeated(86)));
    // The text goes on after a NUL character, and the read is expected to end before it, at "ab".
    ASSERT_TRUE(writeValue(HKEY_CURRENT_USER, QStringLiteral("long"), QStringLiteral("nul"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")));

    struct Row {
        QString path;
        QString valueName;
        QString expected;
        QString pathAfter;
        Root rootAfter;
    } rows[] = {
        {QStringLiteral("HKEY_CURRENT_USER"), QString(), QStringLiteral("root default"), QString(), HKEY_CURRENT_USER},
        // Lower-case root name: a subkey under the current root (HKEY_CURRENT_USER now).
        {QStringLiteral("hkey_classes_root\\lc"), QString(), QStringLiteral("lower-case subkey"), QStringLiteral("hkey_classes_root\\lc"), HKEY_CURRENT_USER},
        // A trailing separator: used unchanged under the current root.
        {QStringLiteral("HKEY_CLASSES_ROOT\\x\\"), QString(), QStringLiteral("Error"), QStringLiteral("HKEY_CLASSES_ROOT\\x\\"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("v300"), QStringLiteral("Error"), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("v256"), QStringLiteral("Error"), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("v255"), QString(255, QLatin1Char('a')), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("cjk86"), QStringLiteral("Error"), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("cjk85"), QStringLiteral("月").repeated(85), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("nul"), QStringLiteral("ab"), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("long"), QStringLiteral("missing"), QStringLiteral("Error"), QStringLiteral("long"), HKEY_CURRENT_USER},
        {QStringLiteral("HKEY_CLASSES_ROOT\\nokey"), QString(), QStringLiteral("Error"), QStringLiteral("nokey"), HKEY_CLASSES_ROOT},
        {QStringLiteral("HKEY_CLASSES_ROOT\\x"), QString(), QStringLiteral("under classes"), QStringLiteral("x"), HKEY_CLASSES_ROOT},
        // An unknown root: the empty result, root 0, the subkey left in the variable.
        {QStringLiteral("HKEY_FOO\\x"), QString(), QString(), QStringLiteral("x"), 0},
        {QStringLiteral("x"), QString(), QString(), QStringLiteral("x"), 0},
    };
    // The order of the rows matters, since each starts from the root the previous one left. The
    // first row selects HKEY_CURRENT_USER, which the relative rows after it rely on. In the last
    // row plain x runs under root 0 and gives an empty string, whereas a missing key under a valid
    // root gives Error.
    for (const Row &r : rows) {
        QString path = r.path;
        const QString got = GetRegValue(path, r.valueName);
        EXPECT_EQ(got, r.expected) << r.path.toStdString() << " / " << r.valueName.toStdString();
        EXPECT_EQ(path, r.pathAfter) << r.path.toStdString();
        EXPECT_EQ(currentRoot(), r.rootAfter) << r.path.toStdString();
    }

    // A write to an unknown root fails, yet it still strips the path and sets the current root to
    // 0, just as a read does.
    QString foo = QStringLiteral("HKEY_FOO\\x");
    EXPECT_FALSE(SetRegValue(foo, QString(), QStringLiteral("v")));
    EXPECT_EQ(foo, QStringLiteral("x"));
    EXPECT_EQ(currentRoot(), 0u);
}

TEST_F(ModuleReg, DeletingValuesAndWholeSubtrees)
{
    for (const char *k : {"Orvenda.mp3\\shell\\play\\command", "Orvenda.mp3\\shell\\open\\command\\deeper\\still",
                          "Orvenda.mp3\\DefaultIcon", "Other"})
        ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QString::fromLatin1(k), QString(), QStringLiteral("v")));
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral("Other"), QStringLiteral("keep"), QStringLiteral("1")));

    // An empty value name means the key's default value; the named value keep must survive its
    // removal.
    DeleteRegValue(HKEY_CLASSES_ROOT, QStringLiteral("Other"), QString());
    DeleteRegValue(HKEY_CLASSES_ROOT, QStringLiteral("Missing"), QString()); // nothing to report
    EXPECT_EQ(valueNames(HKEY_CLASSES_ROOT, QStringLiteral("Other")), QStringList{QStringLiteral("keep")});

    // Key names are matched without regard to letter case, unlike root names. The second delete
    // below returns false because the key is already gone.
    EXPECT_TRUE(DeleteRegKey(HKEY_CLASSES_ROOT, QStringLiteral("orvenda.MP3")));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3")));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, QStringLiteral("Other")));
    EXPECT_FALSE(DeleteRegKey(HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3")));
    // The root key itself is never emptied by a delete.
    EXPECT_FALSE(DeleteRegKey(HKEY_CLASSES_ROOT, QString()));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, QStringLiteral("Other")));
    // The calls above received their root as an argument, so the remembered root must still be 0.
    EXPECT_EQ(currentRoot(), 0u);
}

// The delete goes depth first and in order: App\a goes, then the child of locked, then locked
// itself is refused and App\c is never reached.
TEST_F(ModuleReg, AKeyThatCannotBeDeletedStopsTheDeleteWithoutRepeating)
{
    auto store = std::make_shared<GuardedStorage>(QStringLiteral("App\\b\\locked"));
    setStorage(HKEY_LOCAL_MACHINE, store);
    for (const char *k : {"App\\a\\x", "App\\b\\locked\\child", "App\\c"})
        ASSERT_TRUE(writeValue(HKEY_LOCAL_MACHINE, QString::fromLatin1(k), QString(), QStringLiteral("v")));
    store->armed = true;

    EXPECT_FALSE(DeleteRegKey(HKEY_LOCAL_MACHINE, QStringLiteral("App")));
    // What came before the locked key went; the locked key, its parents and what follows stay.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("App\\a")));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("App\\b\\locked\\child")));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("App\\b\\locked")));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("App\\c")));
    // The guarded path has three keys, so one refused attempt at each of locked, b and App still
    // fits; a delete that kept retrying would go over.
    EXPECT_LE(store->refused, 3);
    // Takes the guarded store out again, so that its refusals cannot reach later tests using this
    // root.
    setStorage(HKEY_LOCAL_MACHINE, nullptr);
}
