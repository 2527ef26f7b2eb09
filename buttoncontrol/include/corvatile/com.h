#pragma once

// A small COM-shaped layer of Corvatile's own: result codes, GUIDs, the interfaces a host
// uses to create and drive the control, and the four exported entry points. Hosts may
// load the library with dlopen and reach everything through DllGetClassObject; nothing
// here needs Windows headers.

#include "corvatile/corvatile_export.h"

#include <QFont>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <cstdio>

class QWidget;

using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using ULONG = std::uint32_t;
using OLE_COLOR = std::uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT CO_E_OBJNOTCONNECTED = static_cast<HRESULT>(0x800401FDu);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Invoke flags.
constexpr std::uint16_t DISPATCH_METHOD = 1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID &;
using REFCLSID = const CLSID &;

constexpr bool operator==(const GUID &a, const GUID &b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// "{682EAD3C-B463-41CA-AAF8-3181C9B8185C}"
inline QString GuidToString(const GUID &g)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return QString::fromLatin1(buf);
}

// Parses the braced form; false (and *out untouched) for anything else.
inline bool GuidFromString(const QString &text, GUID *out)
{
    static const int kGroups[] = {8, 4, 4, 4, 12};
    const QString t = text.trimmed();
    if (t.size() != 38 || t.front() != QLatin1Char('{') || t.back() != QLatin1Char('}'))
        return false;
    const QStringList parts = t.mid(1, 36).split(QLatin1Char('-'));
    if (parts.size() != 5)
        return false;
    QString hex;
    for (int i = 0; i < 5; ++i) {
        if (parts[i].size() != kGroups[i])
            return false;
        hex += parts[i];
    }
    GUID g{};
    bool ok = false;
    g.Data1 = hex.mid(0, 8).toUInt(&ok, 16);
    if (!ok)
        return false;
    g.Data2 = static_cast<std::uint16_t>(hex.mid(8, 4).toUInt(&ok, 16));
    if (!ok)
        return false;
    g.Data3 = static_cast<std::uint16_t>(hex.mid(12, 4).toUInt(&ok, 16));
    if (!ok)
        return false;
    for (int i = 0; i < 8; ++i) {
        g.Data4[i] = static_cast<std::uint8_t>(hex.mid(16 + 2 * i, 2).toUInt(&ok, 16));
        if (!ok)
            return false;
    }
    *out = g;
    return true;
}

// The interfaces. Each object counts its references; Release of the last one frees it.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **ppv) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Late binding. Arguments travel as QVariants; a callee may change them (by reference).
struct IDispatch : IUnknown {
    virtual HRESULT GetIDsOfNames(const QString &name, DISPID *id) = 0;
    virtual HRESULT Invoke(DISPID id, std::uint16_t flags, QVariantList *args, QVariant *result) = 0;

protected:
    ~IDispatch() = default;
};

// What the container tells the control (ambient properties) and hears from it.
struct IClientSite : IUnknown {
    virtual HRESULT GetAmbientUserMode(bool *userMode) = 0;
    virtual HRESULT GetAmbientFont(QFont *font) = 0;
    // A property the container may have stored is out of date.
    virtual HRESULT OnPropertyChanged(const QString &name) = 0;

protected:
    ~IClientSite() = default;
};

// A property bag kept by the container: values under property names.
struct IPropertyBag : IUnknown {
    // S_OK with *value, or E_INVALIDARG when nothing is stored under name.
    virtual HRESULT Read(const QString &name, QVariant *value) = 0;
    virtual HRESULT Write(const QString &name, const QVariant &value) = 0;
    // Forgets a stored value (one equal to its default is not kept).
    virtual HRESULT Remove(const QString &name) = 0;

protected:
    ~IPropertyBag() = default;
};

struct IPersistPropertyBag : IUnknown {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag *bag) = 0;
    virtual HRESULT Save(IPropertyBag *bag) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

struct IConnectionPoint : IUnknown {
    // sink answers IDispatch; events arrive through its Invoke with their DISPIDs.
    virtual HRESULT Advise(IUnknown *sink, std::uint32_t *cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// The control's window in a Qt container.
struct IQtControl : IUnknown {
    virtual HRESULT SetClientSite(IClientSite *site) = 0;
    virtual HRESULT GetWidget(QWidget **widget) = 0;
    virtual HRESULT SetParent(QWidget *parent) = 0;
    virtual HRESULT GetMiscStatus(std::uint32_t *status) = 0;

protected:
    ~IQtControl() = default;
};

namespace Corvatile {
struct TypeLibraryDescription;
}

// The run-time type description of the library.
struct IProvideTypeLibrary : IUnknown {
    virtual HRESULT GetTypeLibrary(const Corvatile::TypeLibraryDescription **library) = 0;

protected:
    ~IProvideTypeLibrary() = default;
};

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPropertyBag{0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistPropertyBag{0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// Our own interfaces.
inline constexpr IID IID_IClientSite{0x3C1F0A51, 0x6D2E, 0x4B7A, {0x9E, 0x10, 0x52, 0x7C, 0x41, 0x0D, 0x88, 0x01}};
inline constexpr IID IID_IQtControl{0x3C1F0A51, 0x6D2E, 0x4B7A, {0x9E, 0x10, 0x52, 0x7C, 0x41, 0x0D, 0x88, 0x02}};
inline constexpr IID IID_IProvideTypeLibrary{0x3C1F0A51, 0x6D2E, 0x4B7A, {0x9E, 0x10, 0x52, 0x7C, 0x41, 0x0D, 0x88, 0x03}};

// The library's own identities.
inline constexpr GUID LIBID_Corvatile{0x923900E9, 0x02E8, 0x4F3A, {0xB9, 0xDA, 0xA3, 0x0F, 0x65, 0xC1, 0x49, 0xB3}};
inline constexpr CLSID CLSID_Plimsor{0x682EAD3C, 0xB463, 0x41CA, {0xAA, 0xF8, 0x31, 0x81, 0xC9, 0xB8, 0x18, 0x5C}};
inline constexpr IID IID__Plimsor{0xE25AE284, 0x38A8, 0x460C, {0x85, 0x7E, 0x5F, 0x07, 0x48, 0x82, 0x07, 0xFE}};
inline constexpr IID DIID___Plimsor{0x99F59D18, 0x465A, 0x4806, {0xAC, 0x21, 0x3F, 0xDF, 0xA4, 0xA9, 0x56, 0xC5}};

// The exported entry points; look them up with dlsym under these names.
extern "C" {
CORVATILE_EXPORT HRESULT DllCanUnloadNow();
CORVATILE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv);
CORVATILE_EXPORT HRESULT DllRegisterServer();
CORVATILE_EXPORT HRESULT DllUnregisterServer();
}

using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void **);
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
