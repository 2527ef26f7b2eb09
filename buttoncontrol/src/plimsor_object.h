#pragma once

// The COM-shaped object around one Plimsor control: what the class factory hands out.
#include "corvatile/com.h"
#include "corvatile/plimsor.h"

#include <QMetaObject>
#include <QPointer>

#include <map>

namespace Corvatile {

// Objects and locks that keep the library from being unloaded.
struct ServerCounts {
    static int objects;
    static int locks;
    static int pendingWidgets; // controls of released objects waiting for deletion
};

class PlimsorObject final : public IDispatch,
                            public IPersistPropertyBag,
                            public IConnectionPointContainer,
                            public IQtControl,
                            public IProvideTypeLibrary {
public:
    PlimsorObject();
    PlimsorObject(const PlimsorObject &) = delete;
    PlimsorObject &operator=(const PlimsorObject &) = delete;

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetIDsOfNames(const QString &name, DISPID *id) override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, QVariantList *args, QVariant *result) override;

    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag *bag) override;
    HRESULT Save(IPropertyBag *bag) override;

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **point) override;

    HRESULT SetClientSite(IClientSite *site) override;
    HRESULT GetWidget(QWidget **widget) override;
    HRESULT SetParent(QWidget *parent) override;
    HRESULT GetMiscStatus(std::uint32_t *status) override;

    HRESULT GetTypeLibrary(const TypeLibraryDescription **library) override;

    // The event connection point; its references are the object's.
    class Events final : public IConnectionPoint {
    public:
        explicit Events(PlimsorObject &owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void **ppv) override;
        ULONG AddRef() override { return m_owner.AddRef(); }
        ULONG Release() override { return m_owner.Release(); }
        HRESULT Advise(IUnknown *sink, std::uint32_t *cookie) override;
        HRESULT Unadvise(std::uint32_t cookie) override;
        // Raises an event on every sink; sinks may change args.
        void fire(DISPID id, QVariantList &args);
        void clear();

    private:
        PlimsorObject &m_owner;
        std::map<std::uint32_t, IDispatch *> m_sinks;
        std::uint32_t m_nextCookie = 1;
    };

private:
    ~PlimsorObject();
    void pullAmbient();
    void fireMouse(DISPID id, short &button, short &shift, float &x, float &y);

    ULONG m_refs = 1;
    QPointer<Plimsor> m_control;
    IClientSite *m_site = nullptr;
    Events m_events{*this};
    QList<QMetaObject::Connection> m_connections;
};

} // namespace Corvatile
