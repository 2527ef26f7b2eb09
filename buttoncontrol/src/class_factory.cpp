// The class factory and the entry points that hand it out and decide unloading.
#include "plimsor_object.h"

#include <QApplication>

using namespace Corvatile;

namespace {

// One factory for the library's life; its references do not keep the library loaded,
// only LockServer does.
class PlimsorFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return m_refs > 1 ? --m_refs : 1; }

    HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // A control is a widget: it needs the host's QApplication on this thread.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return E_UNEXPECTED;
        auto *object = new PlimsorObject;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }

    HRESULT LockServer(bool lock) override
    {
        if (lock)
            ++ServerCounts::locks;
        else if (ServerCounts::locks > 0)
            --ServerCounts::locks;
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

PlimsorFactory &factory()
{
    static PlimsorFactory f;
    return f;
}

} // namespace

extern "C" CORVATILE_EXPORT HRESULT DllCanUnloadNow()
{
    const bool idle = ServerCounts::objects == 0 && ServerCounts::locks == 0 && ServerCounts::pendingWidgets == 0;
    return idle ? S_OK : S_FALSE;
}

extern "C" CORVATILE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_Plimsor))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory().QueryInterface(riid, ppv);
}
