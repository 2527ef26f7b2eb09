/*
 * Puts a Plimsor widget behind reference-counted COM-style interfaces, so that a host can use its
 * properties by DISPID, load and save them through a bag, and hear its events. Host calls arrive
 * in Invoke, which finds the id in the type library and goes on through Qt's property system.
 * Events run the other way: the control's signals are packed into a QVariantList, handed to the
 * sinks, and changed values are copied back to the control. The widget sits in a QPointer because
 * a Qt parent given in SetParent may destroy it first, so the methods test it before use.
 */
#include "plimsor_object.h"

#include "corvatile/type_library.h"

#include <QMetaProperty>

#include <limits>

namespace Corvatile {

// An object is taken off this count at the end of its destructor, after its widget was deleted or
// entered in pendingWidgets, so there is no moment at which a live widget is missing from both
// counts.
int ServerCounts::objects = 0;
int ServerCounts::locks = 0;
int ServerCounts::pendingWidgets = 0;

namespace {

constexpr std::uint32_t kMiscStatus = 131473;

// Searches the first type only, so _Plimsor must stay at the head of the type table. The result
// points into static data and is not the caller's to free.
const MemberDescription *propertyById(DISPID id)
{
    for (const MemberDescription &m : typeLibrary().types[0].members)
        if (m.id == id)
            return &m;
    return nullptr;
}

// A value handed to the host, built only on Qt's own types: the host may keep it after
// the library is unloaded. A QVariant made here of a picture or a font would carry this
// library's copy of the type's description (template data with hidden visibility), and a
// string made from a literal would point into this library's data.
QVariant portable(const QVariant &value)
{
    if (!value.isValid())
        return value;
    // Building the string from pointer and length copies the characters to the heap; copying the
    // QString alone would go on sharing a literal's static data.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        return QVariant(QString(text.constData(), text.size()));
    }
    // The type as Qt registered it, looked up by number.
    const QMetaType own(value.metaType().id());
    if (!own.isValid())
        return value;
    return QVariant(own, value.constData());
}

// A container's bag seen through the control's bag interface.
class BagOverCom final : public PropertyBag {
public:
    // Takes no reference on the bag, so the wrapper must not outlive the host's call; Load and
    // Save keep it on the stack.
    explicit BagOverCom(IPropertyBag *bag) : m_bag(bag) {}
    bool contains(const QString &name) const override
    {
        QVariant v;
        // The bag has no separate test for a name, so this reads the value and drops it.
        // PropertyBag::ReadProperty therefore reads a name that is present twice.
        return m_bag->Read(name, &v) == S_OK;
    }
    QVariant value(const QString &name) const override
    {
        QVariant v;
        return m_bag->Read(name, &v) == S_OK ? v : QVariant();
    }
    void setValue(const QString &name, const QVariant &value) override { m_bag->Write(name, portable(value)); }
    void remove(const QString &name) override { m_bag->Remove(name); }

private:
    IPropertyBag *m_bag;
};

// Converts a put's argument to the property's type; an error code when it cannot.
HRESULT convertArgument(const MemberDescription &member, const QMetaProperty &prop, QVariant value, QVariant *out)
{
    // Pictures come before the general by-reference case because they also accept an empty
    // argument: an invalid QVariant becomes a null QPixmap, where the exact type test below would
    // refuse it.
    if (member.putByReference && prop.metaType().id() == QMetaType::QPixmap) {
        // No picture, or a picture whose handle is 0, is none.
        *out = value.isValid() && !value.isNull() ? value : QVariant(QPixmap());
        if (!out->canConvert<QPixmap>())
            return DISP_E_TYPEMISMATCH;
        *out = QVariant(out->value<QPixmap>());
        return S_OK;
    }
    const int type = prop.metaType().id();
    if (member.putByReference) {
        // Objects are passed as themselves; a text is no font.
        if (value.metaType() != prop.metaType())
            return DISP_E_TYPEMISMATCH;
        *out = value;
        return S_OK;
    }
    if (type == QMetaType::Int || type == QMetaType::UInt) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            return DISP_E_TYPEMISMATCH;
        // The limit follows the type library's type name, not the Qt type: 40000 for an "Integer"
        // member is an overflow, since 32767 is the highest value, though a Qt int could hold it.
        const bool sixteenBits = qstrcmp(member.type, "Integer") == 0 || qstrcmp(member.type, "e_MousePointer") == 0;
        if (sixteenBits && (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max()))
            return DISP_E_OVERFLOW;
        // For example, -2147483643 and 2147483653 both end as 0x80000005. The range test runs on
        // the 64-bit number, before the cast could cut anything off.
        if (type == QMetaType::UInt) {
            // OLE colours arrive signed or unsigned; both mean the same 32 bits.
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::uint32_t>::max())
                return DISP_E_OVERFLOW;
            *out = QVariant::fromValue(static_cast<uint>(static_cast<std::uint32_t>(n)));
        } else {
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                return DISP_E_OVERFLOW;
            *out = QVariant::fromValue(static_cast<int>(n));
        }
        return S_OK;
    }
    // canConvert only compares types, so convert must still succeed on the actual content. The
    // argument was passed by value, which leaves the caller's variant as it was.
    if (!value.canConvert(prop.metaType()) || !value.convert(prop.metaType()))
        return DISP_E_TYPEMISMATCH;
    *out = value;
    return S_OK;
}

} // namespace

// The object starts with one reference, which belongs to its creator. The widget has no parent
// yet, so the destructor deletes it if nothing else has done so.
PlimsorObject::PlimsorObject() : m_control(new Plimsor(Plimsor::Blank{}, nullptr))
{
    ++ServerCounts::objects;
    Plimsor *c = m_control.data();
    // Builds one handler per event id; the ids must match kEvents in the type library. The
    // parameters are references so that a sink's changes reach the code that emitted the signal.
    const auto mouse = [this](DISPID id) {
        return [this, id](short &b, short &s, float &x, float &y) { fireMouse(id, b, s, x, y); };
    };
    m_connections << QObject::connect(c, &Plimsor::mouseExit, c, mouse(1));
    m_connections << QObject::connect(c, &Plimsor::mouseUp, c, mouse(2));
    m_connections << QObject::connect(c, &Plimsor::mouseMove, c, mouse(3));
    m_connections << QObject::connect(c, &Plimsor::mouseDown, c, mouse(4));
    m_connections << QObject::connect(c, &Plimsor::click, c, [this] {
        QVariantList none;
        m_events.fire(5, none);
    });
    // All sinks work on the same one-element list, and what is left in it becomes the new value of
    // current. A list emptied by a sink reads as false.
    m_connections << QObject::connect(c, &Plimsor::valueChanged, c, [this](bool &current) {
        QVariantList args{current};
        m_events.fire(6, args);
        current = args.value(0).toBool();
    });
    m_connections << QObject::connect(c, &Plimsor::propertyChanged, c, [this](const QString &name) {
        if (m_site)
            m_site->OnPropertyChanged(name);
    });
}

PlimsorObject::~PlimsorObject()
{
    // The handlers capture this, and the widget may live on after this object when its deletion is
    // deferred, so they must be cut off first. That also means no event can start while the sinks
    // are being released.
    for (const auto &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_events.clear();
    if (m_site)
        m_site->Release();
    if (Plimsor *c = m_control.data()) {
        if (c->isHandling()) {
            // Released from inside one of its own events: the control goes once that returns.
            ++ServerCounts::pendingWidgets;
            // The lambda captures nothing and touches only the static counter, because this object
            // is long gone when the widget is destroyed.
            QObject::connect(c, &QObject::destroyed, [] { --ServerCounts::pendingWidgets; });
            c->hide();
            c->deleteLater();
        } else {
            delete c;
        }
    }
    --ServerCounts::objects;
}

HRESULT PlimsorObject::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    // Each base interface has its own address inside the object, so the casts choose the right
    // one. IUnknown is answered with the IDispatch pointer every time, since COM compares that
    // pointer to tell whether two interfaces belong to one object.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__Plimsor)
        *ppv = static_cast<IDispatch *>(this);
    else if (riid == IID_IPersistPropertyBag)
        *ppv = static_cast<IPersistPropertyBag *>(this);
    else if (riid == IID_IConnectionPointContainer)
        *ppv = static_cast<IConnectionPointContainer *>(this);
    else if (riid == IID_IQtControl)
        *ppv = static_cast<IQtControl *>(this);
    else if (riid == IID_IProvideTypeLibrary)
        *ppv = static_cast<IProvideTypeLibrary *>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG PlimsorObject::AddRef()
{
    return ++m_refs;
}

ULONG PlimsorObject::Release()
{
    // The count is copied first because m_refs no longer exists after the delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT PlimsorObject::GetIDsOfNames(const QString &name, DISPID *id)
{
    if (!id)
        return E_POINTER;
    // Case is ignored, so "caption" finds Caption. Events are in another type of the library, so
    // their names are unknown here.
    for (const MemberDescription &m : typeLibrary().types[0].members) {
        if (name.compare(QString::fromUtf8(m.name), Qt::CaseInsensitive) == 0) {
            *id = m.id;
            return S_OK;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT PlimsorObject::Invoke(DISPID id, std::uint16_t flags, QVariantList *args, QVariant *result)
{
    const MemberDescription *member = propertyById(id);
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    Plimsor *c = m_control.data();
    if (!c)
        return CO_E_OBJNOTCONNECTED;
    const QMetaObject *meta = c->metaObject();
    // Qt looks names up exactly, case included, so each name in the property table has to be
    // spelled like the control's Qt property.
    const QMetaProperty prop = meta->property(meta->indexOfProperty(member->name));
    if (flags & DISPATCH_PROPERTYGET) {
        if (!result)
            return E_POINTER;
        *result = portable(prop.read(c));
        return S_OK;
    }
    // A get has already returned above, so it wins if flags carry both. Put and put-by-reference
    // share this path; the member's own description decides how the argument is treated.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!args || args->size() != 1)
            return DISP_E_BADPARAMCOUNT;
        QVariant value;
        if (const HRESULT hr = convertArgument(*member, prop, args->first(), &value); FAILED(hr))
            return hr;
        return prop.write(c, value) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Copies the host's mode and font into the control. Whatever the site does not answer with S_OK
// stays as it was, and without a site nothing happens.
void PlimsorObject::pullAmbient()
{
    Plimsor *c = m_control.data();
    if (!c || !m_site)
        return;
    bool userMode = true;
    if (m_site->GetAmbientUserMode(&userMode) == S_OK)
        c->setAmbientUserMode(userMode);
    QFont font;
    if (m_site->GetAmbientFont(&font) == S_OK)
        c->setAmbientFont(font);
}

HRESULT PlimsorObject::InitNew()
{
    if (!m_control)
        return CO_E_OBJNOTCONNECTED;
    // The ambient values go in first, so that the control already has them when it sets up its
    // properties; Load keeps the same order.
    pullAmbient();
    m_control->InitProperties();
    return S_OK;
}

HRESULT PlimsorObject::Load(IPropertyBag *bag)
{
    if (!bag)
        return E_POINTER;
    if (!m_control)
        return CO_E_OBJNOTCONNECTED;
    pullAmbient();
    BagOverCom b(bag);
    m_control->ReadProperties(b);
    return S_OK;
}

HRESULT PlimsorObject::Save(IPropertyBag *bag)
{
    if (!bag)
        return E_POINTER;
    if (!m_control)
        return CO_E_OBJNOTCONNECTED;
    BagOverCom b(bag);
    m_control->WriteProperties(b);
    return S_OK;
}

HRESULT PlimsorObject::FindConnectionPoint(REFIID riid, IConnectionPoint **point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!(riid == DIID___Plimsor))
        return CONNECT_E_NOCONNECTION;
    *point = &m_events;
    // The connection point is a member of this object and shares its count, so this reference
    // keeps the whole object alive until the caller releases the point.
    AddRef();
    return S_OK;
}

HRESULT PlimsorObject::SetClientSite(IClientSite *site)
{
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference. Null detaches the site.
    if (site)
        site->AddRef();
    if (m_site)
        m_site->Release();
    m_site = site;
    pullAmbient();
    return S_OK;
}

// The pointer is only lent: this object still deletes the widget.
HRESULT PlimsorObject::GetWidget(QWidget **widget)
{
    if (!widget)
        return E_POINTER;
    *widget = m_control.data();
    return *widget ? S_OK : CO_E_OBJNOTCONNECTED;
}

HRESULT PlimsorObject::SetParent(QWidget *parent)
{
    Plimsor *c = m_control.data();
    if (!c)
        return CO_E_OBJNOTCONNECTED;
    c->setParent(parent);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    c->show();
    return S_OK;
}

HRESULT PlimsorObject::GetMiscStatus(std::uint32_t *status)
{
    if (!status)
        return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

HRESULT PlimsorObject::GetTypeLibrary(const TypeLibraryDescription **library)
{
    if (!library)
        return E_POINTER;
    *library = &typeLibrary();
    return S_OK;
}

void PlimsorObject::fireMouse(DISPID id, short &button, short &shift, float &x, float &y)
{
    QVariantList args{QVariant::fromValue(button), QVariant::fromValue(shift), QVariant::fromValue(x), QVariant::fromValue(y)};
    m_events.fire(id, args);
    // The sinks' changes travel back into the control's handling.
    button = static_cast<short>(args.value(0).toInt());
    shift = static_cast<short>(args.value(1).toInt());
    x = args.value(2).toFloat();
    y = args.value(3).toFloat();
}

HRESULT PlimsorObject::Events::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT PlimsorObject::Events::Advise(IUnknown *sink, std::uint32_t *cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    void *p = nullptr;
    // The reference gained from whichever query succeeds stays in m_sinks until Unadvise or clear
    // releases it.
    if (FAILED(sink->QueryInterface(DIID___Plimsor, &p)) && FAILED(sink->QueryInterface(IID_IDispatch, &p)))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    m_sinks.emplace(*cookie, static_cast<IDispatch *>(p));
    return S_OK;
}

HRESULT PlimsorObject::Events::Unadvise(std::uint32_t cookie)
{
    auto it = m_sinks.find(cookie);
    if (it == m_sinks.end())
        return CONNECT_E_NOCONNECTION;
    IDispatch *sink = it->second;
    // The entry goes before the Release, which may run sink code that calls back into this map.
    m_sinks.erase(it);
    sink->Release();
    return S_OK;
}

void PlimsorObject::Events::fire(DISPID id, QVariantList &args)
{
    // A sink may unadvise, or release the object, from inside its handler.
    std::vector<IDispatch *> sinks;
    for (const auto &[cookie, sink] : m_sinks) {
        sink->AddRef();
        sinks.push_back(sink);
    }
    // From here on only the local list and args are used, as a handler may have destroyed this
    // object. Sinks run in the order of their cookies, each seeing the changes of those before it,
    // and one that unadvises meanwhile still gets this event.
    for (IDispatch *sink : sinks) {
        sink->Invoke(id, DISPATCH_METHOD, &args, nullptr);
        sink->Release();
    }
}

void PlimsorObject::Events::clear()
{
    // The map is emptied before any Release, so a sink that calls Unadvise from there finds no
    // entry and is not released twice.
    auto sinks = std::move(m_sinks);
    m_sinks.clear();
    for (const auto &[cookie, sink] : sinks)
        sink->Release();
}

} // namespace Corvatile
