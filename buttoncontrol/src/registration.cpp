// Self-registration: the class, its ProgID and its type library under HKEY_CLASSES_ROOT
// of the registry hive that hosts (and the player) read.
#include "corvatile/com.h"
#include "corvatile/type_library.h"

#include "platform/registry/hive.h"

#include <QFileInfo>

#include <dlfcn.h>

using namespace Corvatile;

namespace {

// Functions, not globals: loading the library runs no code of its own.
QString progId()
{
    return QStringLiteral("Corvatile.Plimsor");
}

// Interfaces of the type library use the standard automation marshaller.
QString automationMarshaller()
{
    return QStringLiteral("{00020424-0000-0000-C000-000000000046}");
}
// Has to stay equal to the constant of the same name in plimsor_object.cpp, so that the registry
// and GetMiscStatus give a host the same answer.
constexpr std::uint32_t kMiscStatus = 131473;
constexpr int kToolboxBitmap = 30000;

QString classKey()
{
    return QStringLiteral("CLSID\\") + GuidToString(CLSID_Plimsor);
}

QString typeLibKey()
{
    return QStringLiteral("TypeLib\\") + GuidToString(LIBID_Corvatile);
}

QString interfaceKey(const IID &iid)
{
    return QStringLiteral("Interface\\") + GuidToString(iid);
}

// The roots of everything written here. removeAll deletes just these trees, so a key registered
// outside them would be left behind.
QStringList registeredKeys()
{
    return {classKey(), progId(), typeLibKey(), interfaceKey(IID__Plimsor), interfaceKey(DIID___Plimsor)};
}

bool put(const QString &key, const QString &name, const QString &data)
{
    return Registry::writeValue(Registry::HKEY_CLASSES_ROOT, key, name, data);
}

// The chain stops at the first write that fails, leaving the earlier ones in place;
// DllRegisterServer then clears them with removeAll.
bool registerClass(const QString &path)
{
    const QString clsid = GuidToString(CLSID_Plimsor);
    const QString cls = classKey();
    return put(progId(), QString(), QStringLiteral("Plimsor")) && put(progId() + QStringLiteral("\\Clsid"), QString(), clsid)
        && put(cls, QString(), QStringLiteral("Plimsor")) && put(cls + QStringLiteral("\\ProgID"), QString(), progId())
        && put(cls + QStringLiteral("\\InprocServer32"), QString(), path)
        && put(cls + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"))
        && put(cls + QStringLiteral("\\TypeLib"), QString(), GuidToString(LIBID_Corvatile))
        && put(cls + QStringLiteral("\\Version"), QString(), QStringLiteral("16.0"))
        && Registry::createKey(Registry::HKEY_CLASSES_ROOT, cls + QStringLiteral("\\Control"))
        && put(cls + QStringLiteral("\\MiscStatus\\1"), QString(), QString::number(kMiscStatus))
        && put(cls + QStringLiteral("\\ToolboxBitmap32"), QString(), path + QStringLiteral(", ") + QString::number(kToolboxBitmap));
}

bool registerTypeLibrary(const QString &path)
{
    const TypeLibraryDescription &lib = typeLibrary();
    // Versions 16 and 0 give "16.0", which names the subkey below the library's GUID.
    // registerClass writes the same text as a literal, so the two must change together.
    const QString version = QStringLiteral("%1.%2").arg(lib.majorVersion).arg(lib.minorVersion);
    const QString key = typeLibKey() + QLatin1Char('\\') + version;
    bool ok = put(key, QString(), QString::fromUtf8(lib.helpString))
        && put(key + QStringLiteral("\\0\\win32"), QString(), path)
        && put(key + QStringLiteral("\\FLAGS"), QString(), QString::number(lib.flags))
        && put(key + QStringLiteral("\\HELPDIR"), QString(), QFileInfo(path).absolutePath());
    for (const TypeDescription &t : lib.types) {
        // Needed because ok is assigned afresh in each pass: without the break, a later interface
        // that succeeds would hide an earlier failure.
        if (!ok)
            break;
        // This leaves _Plimsor and __Plimsor, the same two that registeredKeys lists by their ids.
        // A further interface in the type table would need an entry there as well.
        if (t.kind != TypeKind::Interface && t.kind != TypeKind::DispInterface)
            continue;
        const QString ik = interfaceKey(t.guid);
        ok = put(ik, QString(), QString::fromUtf8(t.name))
            && put(ik + QStringLiteral("\\ProxyStubClsid"), QString(), automationMarshaller())
            && put(ik + QStringLiteral("\\ProxyStubClsid32"), QString(), automationMarshaller())
            && put(ik + QStringLiteral("\\TypeLib"), QString(), GuidToString(lib.libid))
            && put(ik + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), version);
    }
    return ok;
}

// Success is judged by whether the keys are gone, not by what deleteTree reports. A key that was
// never there counts as gone, so unregistering twice succeeds, and one stubborn key does not keep
// the rest from being deleted.
bool removeAll()
{
    bool gone = true;
    for (const QString &key : registeredKeys()) {
        if (Registry::keyExists(Registry::HKEY_CLASSES_ROOT, key))
            Registry::deleteTree(Registry::HKEY_CLASSES_ROOT, key);
        gone = gone && !Registry::keyExists(Registry::HKEY_CLASSES_ROOT, key);
    }
    return gone;
}

} // namespace

namespace Corvatile {

QString libraryPath()
{
    Dl_info info{};
    // Asks the dynamic loader which file holds the address of one of this library's own functions,
    // which gives the path whatever name or directory it was loaded from.
    if (dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return QString();
    const QFileInfo file(QFile::decodeName(info.dli_fname));
    const QString real = file.canonicalFilePath();
    // The canonical path is empty when the file cannot be found on disk; the loader's own name,
    // made absolute, is then the best answer left.
    if (real.isEmpty())
        return file.absoluteFilePath();
    // The name the loader links by (libcorvatile.so.16) outlives a patch upgrade, which
    // replaces the versioned file behind it; registrations name that when it is ours.
    const QFileInfo soname(QFileInfo(real).absolutePath() + QLatin1Char('/') + QStringLiteral(CORVATILE_SONAME));
    // The name must resolve to the very file that is loaded, or the registration could point hosts
    // to a different build in the same directory.
    if (soname.exists() && soname.canonicalFilePath() == real)
        return soname.absoluteFilePath();
    return real;
}

} // namespace Corvatile

extern "C" CORVATILE_EXPORT HRESULT DllRegisterServer()
{
    const QString path = libraryPath();
    if (path.isEmpty())
        return SELFREG_E_CLASS;
    // The type library goes in before the class, so the class's TypeLib entry refers to something
    // already registered. A failure in either step removes both, leaving no half-registered
    // control.
    if (!registerTypeLibrary(path)) {
        removeAll();
        return SELFREG_E_TYPELIB;
    }
    if (!registerClass(path)) {
        removeAll();
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

extern "C" CORVATILE_EXPORT HRESULT DllUnregisterServer()
{
    return removeAll() ? S_OK : SELFREG_E_CLASS;
}
