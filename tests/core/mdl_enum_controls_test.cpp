/*
 * Fills HKEY_CLASSES_ROOT with made-up control classes and checks which of them EnumControls()
 * lists. A class needs three things to be listed: a mark as a control, a registered type library
 * and an existing server file. registerClass() writes the registry entries and makeServer()
 * creates the file, so a test can leave out one part and see the class dropped. The last test
 * calls the lookups for key defaults, type libraries and server files directly.
 */
#include "core/mdl_enum_controls.h"
#include "tests/core/core_test_files.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace mdlEnumControls;
using namespace Registry;

namespace {

QString makeServer(const QString &name)
{
    // Returns the path of the new file, so the registered path and the real one cannot differ. The
    // content does not matter.
    return makeFile(TestEnv::root() + QStringLiteral("/lib/") + name);
}

// Writes one class with its ProgID and TypeLib. An empty marker or serverKey skips that subkey.
// The type library is only named here; its own key has to be created separately.
void registerClass(const QString &clsid, const QString &name, const QString &marker, const QString &serverKey,
                   const QString &file, const QString &typeLib)
{
    const QString key = QStringLiteral("CLSID\\") + clsid;
    // An empty value name means the key's default value, which holds the class name.
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key, QString(), name));
    if (!marker.isEmpty()) {
        ASSERT_TRUE(createKey(HKEY_CLASSES_ROOT, key + QLatin1Char('\\') + marker));
    }
    if (!serverKey.isEmpty()) {
        ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key + QLatin1Char('\\') + serverKey, QString(), file));
    }
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key + QStringLiteral("\\ProgID"), QString(), name + QStringLiteral(".1")));
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, key + QStringLiteral("\\TypeLib"), QString(), typeLib));
}

} // namespace

TEST(MdlEnumControls, NoClassKeyGivesNoneAndOneEmptyRecord)
{
    // Two old records show that the list is replaced and not appended to. The result is 0 while
    // the list still holds one blank record, so a caller has to go by the returned count.
    RegisteredControl stale;
    stale.Name = QStringLiteral("stale");
    QList<RegisteredControl> list{stale, stale};
    EXPECT_EQ(EnumControls(list), 0);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first().Name.isEmpty());
}

TEST(MdlEnumControls, ListsUsableControlsWithCategoryOrControlSubkey)
{
    const QString category = QStringLiteral("Implemented Categories\\") + kControlCategory;
    const QString lib = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
    // The only type library that exists here. Class {E} names another one and is dropped for that
    // reason.
    ASSERT_TRUE(createKey(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\") + lib));
    const QString plimsor = makeServer(QStringLiteral("libcorvatile.so"));
    const QString old = makeServer(QStringLiteral("old.ocx"));
    const QString inproc = makeServer(QStringLiteral("inproc.ocx"));
    const QString hidden = makeServer(QStringLiteral(".hidden.ocx"));

    // {A} is marked by the category and {B} by a Control subkey, and either is enough. {C} has
    // neither mark, and the file of {D} was never created.
    registerClass(QStringLiteral("{A}"), QStringLiteral("Plimsor 按钮"), category, QStringLiteral("InprocServer32"), plimsor, lib);
    registerClass(QStringLiteral("{B}"), QStringLiteral("Old"), QStringLiteral("Control"), QStringLiteral("InprocServer32"), old, lib);
    registerClass(QStringLiteral("{C}"), QStringLiteral("NotAControl"), QString(), QStringLiteral("InprocServer32"), old, lib);
    registerClass(QStringLiteral("{D}"), QStringLiteral("Deleted"), category, QStringLiteral("InprocServer32"),
                  TestEnv::root() + QStringLiteral("/lib/gone.ocx"), lib);
    registerClass(QStringLiteral("{E}"), QStringLiteral("NoTypeLib"), category, QStringLiteral("InprocServer32"), old,
                  QStringLiteral("{99999999-0000-0000-0000-000000000000}"));
    // The server is registered under InprocServer instead of InprocServer32, and the class still
    // counts.
    registerClass(QStringLiteral("{F}"), QStringLiteral("Inproc"), QStringLiteral("Control"), QStringLiteral("InprocServer"), inproc, lib);
    // The path keeps %SystemRoot% as literal text, so no such file is found.
    registerClass(QStringLiteral("{G}"), QStringLiteral("EnvPath"), category, QStringLiteral("InprocServer32"),
                  QStringLiteral("%SystemRoot%/x.ocx"), lib);
    // This file does exist, but a name starting with a dot makes it hidden, and hidden servers are
    // not accepted.
    registerClass(QStringLiteral("{H}"), QStringLiteral("Hidden"), category, QStringLiteral("InprocServer32"), hidden, lib);

    QList<RegisteredControl> list;
    // {A}, {B} and {F} remain, in the order of their keys, so list[2] is {F}.
    ASSERT_EQ(EnumControls(list), 3);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Name, QStringLiteral("Plimsor 按钮"));
    EXPECT_EQ(list[0].File, plimsor);
    EXPECT_EQ(list[0].ProgID, QStringLiteral("Plimsor 按钮.1"));
    EXPECT_EQ(list[0].CLSID, QStringLiteral("{A}"));
    EXPECT_EQ(list[0].TypeLib, lib);
    EXPECT_EQ(list[1].Name, QStringLiteral("Old"));
    EXPECT_EQ(list[2].Name, QStringLiteral("Inproc"));
    EXPECT_EQ(list[2].File, inproc);
}

TEST(MdlEnumControls, KeyDefaultsTypeLibsAndServerFiles)
{
    // The two null characters at the end must be cut off, or the comparison with the plain name
    // would fail.
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral("K\\Sub"), QString(), QStringLiteral("中文名字") + QChar(0) + QChar(0)));
    // 600 characters are too long for the lookup, which gives an empty string and not a shortened
    // value. A missing default and a missing key also give an empty string, so the caller cannot
    // tell these cases apart.
    ASSERT_TRUE(writeValue(HKEY_CLASSES_ROOT, QStringLiteral("K\\Big"), QString(), QString(600, QLatin1Char('x'))));
    ASSERT_TRUE(createKey(HKEY_CLASSES_ROOT, QStringLiteral("K\\NoDefault")));
    EXPECT_EQ(GetKeyDefaultValue(HKEY_CLASSES_ROOT, QStringLiteral("K"), QStringLiteral("Sub")), QStringLiteral("中文名字"));
    EXPECT_EQ(GetKeyDefaultValue(HKEY_CLASSES_ROOT, QStringLiteral("K"), QStringLiteral("Big")), QString());
    EXPECT_EQ(GetKeyDefaultValue(HKEY_CLASSES_ROOT, QStringLiteral("K"), QStringLiteral("NoDefault")), QString());
    EXPECT_EQ(GetKeyDefaultValue(HKEY_CLASSES_ROOT, QStringLiteral("K"), QStringLiteral("Missing")), QString());

    ASSERT_TRUE(createKey(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{L}")));
    EXPECT_TRUE(IsTypeLibRegistered(QStringLiteral("{L}")));
    EXPECT_FALSE(IsTypeLibRegistered(QStringLiteral("{M}")));

    const QString server = makeServer(QStringLiteral("s.ocx"));
    EXPECT_TRUE(ServerFileExists(server));
    // A pattern is accepted if a file matches it, here s.ocx. The folder itself does not count as
    // a server file.
    EXPECT_TRUE(ServerFileExists(TestEnv::root() + QStringLiteral("/lib/*.ocx")));
    EXPECT_FALSE(ServerFileExists(TestEnv::root() + QStringLiteral("/lib")));
    EXPECT_FALSE(ServerFileExists(TestEnv::root() + QStringLiteral("/lib/none.ocx")));
}
