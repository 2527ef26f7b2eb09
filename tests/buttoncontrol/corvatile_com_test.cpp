/*
 * Drives the control library the way a host does, through its class factory, dispatch calls,
 * connection points and property bag, and checks the status codes, registry keys and reference
 * counts that come back. The helpers that return interface pointers hand over one reference, which
 * the caller must release; a control still held keeps DllCanUnloadNow at S_FALSE. Sink and Site
 * play the host's side. They live on the stack and merely count references, so a count back at 1
 * shows that the control has let go of them.
 */
#include "plimsor_test_support.h"

#include "corvatile/com.h"
#include "corvatile/type_library.h"

#include "platform/registry/hive.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Corvatile;

namespace {

constexpr Registry::Root kRoot = Registry::HKEY_CLASSES_ROOT;
// The text form of CLSID_Plimsor, with braces and capitals; TextRoundTrip checks that the two
// agree.
const QString kClsidText = QStringLiteral("{682EAD3C-B463-41CA-AAF8-3181C9B8185C}");

// An empty optional compares unequal to any text, so a missing value fails an EXPECT_EQ in the
// ordinary way.
std::optional<QString> value(const QString &key, const QString &name = QString())
{
    return Registry::readValue(kRoot, key, name);
}

// The caller owns the returned reference. The check is an EXPECT because the ASSERT macros return
// without a value and cannot be used in a function that returns one.
IClassFactory *classFactory(const CLSID &clsid)
{
    void *p = nullptr;
    EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &p), S_OK);
    return static_cast<IClassFactory *>(p);
}

template <class I>
I *query(IUnknown *object, const IID &iid)
{
    void *p = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, &p), S_OK);
    return static_cast<I *>(p);
}

// Reads go by name while put() goes by number, so the tests use both ways into the dispatch table.
// It takes no arguments, hence the null list.
QVariant get(IDispatch *d, const QString &name)
{
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(name, &id), S_OK);
    QVariant result;
    EXPECT_EQ(d->Invoke(id, DISPATCH_PROPERTYGET, nullptr, &result), S_OK);
    return result;
}

// Hands the status back unchecked because many callers expect a particular failure.
HRESULT put(IDispatch *d, DISPID id, const QVariant &v)
{
    QVariantList args{v};
    return d->Invoke(id, DISPATCH_PROPERTYPUT, &args, nullptr);
}

// Collects events; may change the arguments of the first MouseDown.
class Sink final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        // DIID___Plimsor is not among the answers, so Advise has to accept a sink that offers
        // nothing beyond IDispatch.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Reaching zero deletes nothing, as the test owns the object. The count starts at 1 for the
    // test's own reference.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetIDsOfNames(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, std::uint16_t, QVariantList *args, QVariant *) override
    {
        QStringList parts;
        for (const QVariant &v : *args)
            parts << v.toString();
        // Recorded before any argument is changed, so the entry shows what the control sent, for
        // example "4(1,0,10,10)".
        events << QStringLiteral("%1(%2)").arg(id).arg(parts.join(QLatin1Char(',')));
        // args points at the control's own list, so this write is visible to it after the call.
        // The counter moves only while the flag is set, and only the first raise is altered.
        if (id == 4 && clearFirstMouseDown && ++mouseDowns == 1)
            (*args)[0] = 0;
        if (id == 6 && releaseOnValueChanged) {
            // Gives up the test's reference while the control is still inside its own call. The
            // pointer is then cleared so that another event 6 cannot release it twice.
            releaseOnValueChanged->Release();
            releaseOnValueChanged = nullptr;
        }
        return S_OK;
    }
    ULONG refs = 1;
    QStringList events;
    bool clearFirstMouseDown = false;
    int mouseDowns = 0;
    IUnknown *releaseOnValueChanged = nullptr;
};

// A host site with fixed ambient values. It offers no further interfaces and keeps the names of
// changed properties in the order they are reported.
class Site final : public IClientSite {
public:
    HRESULT QueryInterface(REFIID, void **ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetAmbientUserMode(bool *u) override
    {
        *u = userMode;
        return S_OK;
    }
    HRESULT GetAmbientFont(QFont *f) override
    {
        *f = font;
        return S_OK;
    }
    HRESULT OnPropertyChanged(const QString &name) override
    {
        changed << name;
        return S_OK;
    }
    ULONG refs = 1;
    bool userMode = true;
    QFont font{QStringLiteral("WenQuanYi Micro Hei"), 13};
    QStringList changed;
};

// Creates an initialised control through the factory.
IDispatch *createControl(IClientSite *site = nullptr)
{
    IClassFactory *factory = classFactory(CLSID_Plimsor);
    void *p = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID__Plimsor, &p), S_OK);
    // The control does not need the factory to stay alive, so that reference goes back at once.
    factory->Release();
    // p was asked for as IID__Plimsor; the cast needs that pointer to be usable as an IDispatch.
    auto *d = static_cast<IDispatch *>(p);
    // The site goes in before InitNew, so the control has ambient values to ask for while it
    // initialises.
    if (site) {
        auto *c = query<IQtControl>(d, IID_IQtControl);
        c->SetClientSite(site);
        c->Release();
    }
    auto *persist = query<IPersistPropertyBag>(d, IID_IPersistPropertyBag);
    EXPECT_EQ(persist->InitNew(), S_OK);
    persist->Release();
    return d;
}

} // namespace

TEST_F(PlimsorTest, RegisterThenCreateByProgIdThroughTheHive)
{
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const QString clsKey = QStringLiteral("CLSID\\") + kClsidText;
    // Registered by the name the loader links with, which a patch upgrade keeps.
    const QString lib = QFileInfo(QStringLiteral(CORVATILE_LIBRARY_FILE)).canonicalPath() + QStringLiteral("/libcorvatile.so.16");
    EXPECT_EQ(value(QStringLiteral("Corvatile.Plimsor\\Clsid")), kClsidText);
    EXPECT_EQ(value(clsKey + QStringLiteral("\\ProgID")), QStringLiteral("Corvatile.Plimsor"));
    EXPECT_EQ(value(clsKey + QStringLiteral("\\InprocServer32")), lib);
    EXPECT_EQ(value(clsKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel")), QStringLiteral("Apartment"));
    EXPECT_EQ(value(clsKey + QStringLiteral("\\TypeLib")), QStringLiteral("{923900E9-02E8-4F3A-B9DA-A30F65C149B3}"));
    EXPECT_EQ(value(clsKey + QStringLiteral("\\Version")), QStringLiteral("16.0"));
    // The Control key is a mere marker: it has to exist, and it must hold no values.
    EXPECT_TRUE(Registry::keyExists(kRoot, clsKey + QStringLiteral("\\Control")));
    EXPECT_TRUE(Registry::valueNames(kRoot, clsKey + QStringLiteral("\\Control")).isEmpty());
    // The same number that GetMiscStatus returns in EventsReachSinksByReference; registry and
    // object have to agree.
    EXPECT_EQ(value(clsKey + QStringLiteral("\\MiscStatus\\1")), QStringLiteral("131473"));
    EXPECT_EQ(value(clsKey + QStringLiteral("\\ToolboxBitmap32")), lib + QStringLiteral(", 30000"));
    EXPECT_EQ(value(QStringLiteral("TypeLib\\{923900E9-02E8-4F3A-B9DA-A30F65C149B3}\\16.0")), QStringLiteral("Brisklet"));
    EXPECT_EQ(value(QStringLiteral("Interface\\{E25AE284-38A8-460C-857E-5F07488207FE}")), QStringLiteral("_Plimsor"));
    EXPECT_EQ(value(QStringLiteral("Interface\\{99F59D18-465A-4806-AC21-3FDFA4A956C5}")), QStringLiteral("__Plimsor"));

    // Create by ProgID: ProgID -> CLSID -> class factory -> control.
    CLSID clsid{};
    // The class id is taken from the registry and not from the constant, so a wrong registration
    // would show as a failed creation. ASSERTs are used where the following step needs the result.
    ASSERT_TRUE(GuidFromString(*value(QStringLiteral("Corvatile.Plimsor\\Clsid")), &clsid));
    void *p = nullptr;
    ASSERT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &p), S_OK);
    // Kept in its own variable because p is reused for the control in the next call.
    auto *factory = static_cast<IClassFactory *>(p);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &p), S_OK);
    factory->Release();
    auto *control = static_cast<IDispatch *>(p);
    auto *persist = query<IPersistPropertyBag>(control, IID_IPersistPropertyBag);
    ASSERT_EQ(persist->InitNew(), S_OK);
    EXPECT_EQ(get(control, QStringLiteral("Caption")).toString(), QStringLiteral("Brisklet--Tamsorel"));
    persist->Release();
    control->Release();
    // Outside an event the last Release ends the control at once, without any deferred deletion
    // being processed.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(PlimsorTest, UnknownClassesAreRefused)
{
    // Ids the library knows as an interface, a type library or an event set, then the zero id and
    // a general COM interface: none of them names a class that can be created.
    const CLSID others[] = {IID__Plimsor, LIBID_Corvatile, DIID___Plimsor, CLSID{}, IID_IClassFactory};
    for (const CLSID &clsid : others) {
        SCOPED_TRACE(GuidToString(clsid).toStdString());
        // Starts as a non-null value so that the check below proves the failing call clears the
        // pointer.
        void *p = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(p, nullptr);
    }
    void *p = nullptr;
    // Here the class is right but the factory has no such interface, which calls for a different
    // error than an unknown class.
    EXPECT_EQ(DllGetClassObject(CLSID_Plimsor, IID_IDispatch, &p), E_NOINTERFACE);
    IClassFactory *factory = classFactory(CLSID_Plimsor);
    Sink outer;
    // A non-null outer object asks for aggregation, which the factory refuses.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    factory->Release();
}

TEST_F(PlimsorTest, CanUnloadOnlyWithoutObjectsAndLocks)
{
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory *factory = classFactory(CLSID_Plimsor);
    EXPECT_EQ(DllCanUnloadNow(), S_OK); // the factory alone keeps nothing loaded
    factory->LockServer(true);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // Two controls, so that releasing the first shows the library counts its objects and does not
    // merely note that one existed.
    IDispatch *a = createControl();
    IDispatch *b = createControl();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    a->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    b->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();

    // A host that releases the control from inside its own event: the control goes after.
    IDispatch *c = createControl();
    Sink sink;
    auto *points = query<IConnectionPointContainer>(c, IID_IConnectionPointContainer);
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(points->FindConnectionPoint(DIID___Plimsor, &cp), S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);
    // These references go back before the event, which leaves c as the test's only hold on the
    // control.
    cp->Release();
    points->Release();
    // Style is set to 2 first; setting 0x68030006 to true then raises event 6, and the sink
    // releases the control from inside it.
    ASSERT_EQ(put(c, 0x68030007, 2), S_OK);
    sink.releaseOnValueChanged = c;
    // The call must still return S_OK although the last reference disappears while it runs.
    EXPECT_EQ(put(c, 0x68030006, true), S_OK);
    // The control is still there after its last release, because its code was on the call stack at
    // that moment.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // No event loop runs in the test, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // The sink was never unadvised: the control's own destruction has to return that reference.
    EXPECT_EQ(sink.refs, 1u);
}

TEST_F(PlimsorTest, UnregisterLeavesNoKey)
{
    // A key that belongs to someone else, checked at the end to show that unregistering removes
    // the library's own keys only.
    ASSERT_TRUE(Registry::writeValue(kRoot, QStringLiteral(".mp3"), QString(), QStringLiteral("Orvenda.mp3")));
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(DllRegisterServer(), S_OK); // again: same keys
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    for (const QString &key : {QStringLiteral("Corvatile.Plimsor"), QStringLiteral("CLSID\\") + kClsidText,
                               QStringLiteral("TypeLib\\{923900E9-02E8-4F3A-B9DA-A30F65C149B3}"),
                               QStringLiteral("Interface\\{E25AE284-38A8-460C-857E-5F07488207FE}"),
                               QStringLiteral("Interface\\{99F59D18-465A-4806-AC21-3FDFA4A956C5}")}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(Registry::keyExists(kRoot, key));
    }
    // Holds because nothing but this library registers a class in the test's hive.
    EXPECT_TRUE(Registry::subkeyNames(kRoot, QStringLiteral("CLSID")).isEmpty());
    EXPECT_EQ(value(QStringLiteral(".mp3")), QStringLiteral("Orvenda.mp3"));
    EXPECT_EQ(DllUnregisterServer(), S_OK); // nothing left to remove
}

TEST_F(PlimsorTest, DispatchByNameAndId)
{
    IDispatch *d = createControl();
    // Entry 0 is the _Plimsor interface, so the names and ids are checked against the library's
    // own description and not against a second list.
    const auto &props = typeLibrary().types[0].members;
    ASSERT_EQ(props.size(), 11u);
    for (const MemberDescription &m : props) {
        DISPID id = 0;
        // The name is sent in lower case to show that the lookup ignores case.
        EXPECT_EQ(d->GetIDsOfNames(QString::fromUtf8(m.name).toLower(), &id), S_OK) << m.name;
        EXPECT_EQ(id, m.id) << m.name;
    }
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(QStringLiteral("Enabled"), &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(put(d, 0x68030008, 7), S_OK);
    EXPECT_EQ(get(d, QStringLiteral("BorderWidth")).toInt(), 7);
    // 70000 is beyond 16 bits altogether. The 40000 below would fit an unsigned 16-bit number but
    // not a signed one, whose limit is 32767.
    EXPECT_EQ(put(d, 0x68030008, 70000), DISP_E_OVERFLOW);
    EXPECT_EQ(put(d, 0x68030002, 40000), DISP_E_OVERFLOW);
    // 99 is far from the small numbers around it but is a member of e_MousePointer, so it must be
    // accepted.
    EXPECT_EQ(put(d, 0x68030002, 99), S_OK);
    EXPECT_EQ(get(d, QStringLiteral("MousePointer")).toInt(), 99);
    // As a signed 32-bit number 0x80000010 is -2147483632, and widening it keeps the sign. The
    // control has to take the negative value and give back the same 32 bits.
    EXPECT_EQ(put(d, 0x68030005, QVariant::fromValue<qint64>(static_cast<std::int32_t>(0x80000010u))), S_OK);
    EXPECT_EQ(get(d, QStringLiteral("BackColor")).toUInt(), 0x80000010u);
    EXPECT_EQ(put(d, 0x68030001, QStringLiteral("确定")), S_OK);
    EXPECT_EQ(get(d, QStringLiteral("Caption")).toString(), QStringLiteral("确定"));
    // -512 is the standard dispatch id for a font property, and a plain text does not convert to a
    // font.
    EXPECT_EQ(put(d, -512, QStringLiteral("not a font at all")), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(put(d, 0x12345, 1), DISP_E_MEMBERNOTFOUND);
    // An empty list, as opposed to a null one: the property exists, but there is no value to
    // assign.
    QVariantList none;
    EXPECT_EQ(d->Invoke(0x68030001, DISPATCH_PROPERTYPUT, &none, nullptr), DISP_E_BADPARAMCOUNT);
    d->Release();
}

TEST_F(PlimsorTest, SiteGivesAmbientsAndHearsChanges)
{
    Site site;
    IDispatch *d = createControl(&site);
    // No font was set, so the one read back can only be the site's ambient font.
    EXPECT_EQ(get(d, QStringLiteral("Font")).value<QFont>(), site.font);
    // Properties are reported as changed already while the control is being created; the list is
    // cleared next so that it holds just the two puts that follow.
    EXPECT_TRUE(site.changed.contains(QStringLiteral("BorderWidth")));
    site.changed.clear();
    put(d, 0x68030000, 2);
    put(d, 0x68030001, QStringLiteral("x"));
    // Compares the whole list, so a repeated report or another order fails too.
    EXPECT_EQ(site.changed, (QStringList{QStringLiteral("Font3D"), QStringLiteral("Caption")}));
    d->Release();
    // The control must return its reference to the site when it is destroyed.
    EXPECT_EQ(site.refs, 1u);
}

TEST_F(PlimsorTest, EventsReachSinksByReference)
{
    IDispatch *d = createControl();
    Sink sink;
    sink.clearFirstMouseDown = true;
    auto *points = query<IConnectionPointContainer>(d, IID_IConnectionPointContainer);
    IConnectionPoint *cp = nullptr;
    // The control has a single kind of event source here; asking with the general IDispatch id
    // does not find it.
    EXPECT_EQ(points->FindConnectionPoint(IID_IDispatch, &cp), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(points->FindConnectionPoint(DIID___Plimsor, &cp), S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);

    auto *control = query<IQtControl>(d, IID_IQtControl);
    QWidget *w = nullptr;
    ASSERT_EQ(control->GetWidget(&w), S_OK);
    // With the widget itself in hand the test can call the mouse handler directly and needs no
    // real pointer input.
    auto *plimsor = qobject_cast<Plimsor *>(w);
    ASSERT_NE(plimsor, nullptr);
    std::uint32_t misc = 0;
    EXPECT_EQ(control->GetMiscStatus(&misc), S_OK);
    EXPECT_EQ(misc, 131473u);
    // The widget stays valid because d still holds the control.
    control->Release();

    // Sets a known starting state, so that finding UP afterwards means the press was suppressed.
    plimsor->SetButtonState(UP);
    short button = 1, shift = 0;
    float x = 10, y = 10;
    plimsor->UserControl_MouseDown(button, shift, x, y);
    // The sink cleared Button in the first raise: no Down look, the second raise says 0.
    EXPECT_EQ(plimsor->buttonState(), UP);
    EXPECT_EQ(sink.events, (QStringList{QStringLiteral("4(1,0,10,10)"), QStringLiteral("4(0,0,10,10)")}));
    // Cleared so that the counts below cover the two puts only.
    sink.events.clear();

    EXPECT_EQ(put(d, 0x68030007, 2), S_OK);
    EXPECT_EQ(put(d, 0x68030006, true), S_OK);
    EXPECT_EQ(sink.events.count(QStringLiteral("6(true)")), 1);
    // The total takes in the events of both puts, so a lost or surplus event of any other kind
    // fails here as well.
    EXPECT_EQ(sink.events.size(), 9);

    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; using it again finds no connection.
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    cp->Release();
    points->Release();
    d->Release();
    EXPECT_EQ(sink.refs, 1u);
}

TEST_F(PlimsorTest, PersistsThroughTheContainersBag)
{
    Site site;
    IDispatch *a = createControl(&site);
    put(a, 0x68030001, QStringLiteral("保存"));
    put(a, 0x68030007, 2);
    Bag bag;
    auto *persist = query<IPersistPropertyBag>(a, IID_IPersistPropertyBag);
    ASSERT_EQ(persist->Save(&bag), S_OK);
    persist->Release();
    // The first control is gone before the second loads, so the values read later can only have
    // come through the bag.
    a->Release();
    // Only the two properties the test changed are written; the font, which came from the site, is
    // not saved either.
    EXPECT_EQ(QStringList(bag.values.keys()), (QStringList{QStringLiteral("Caption"), QStringLiteral("Style")}));

    IClassFactory *factory = classFactory(CLSID_Plimsor);
    void *p = nullptr;
    // Built by hand instead of with createControl, because that would call InitNew, and a control
    // is initialised either by InitNew or by Load.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersistPropertyBag, &p), S_OK);
    factory->Release();
    auto *loaded = static_cast<IPersistPropertyBag *>(p);
    ASSERT_EQ(loaded->Load(&bag), S_OK);
    // A second reference to the same object, so both d and loaded have to be released.
    auto *d = query<IDispatch>(loaded, IID_IDispatch);
    EXPECT_EQ(get(d, QStringLiteral("Caption")).toString(), QStringLiteral("保存"));
    EXPECT_EQ(get(d, QStringLiteral("Style")).toInt(), 2);
    d->Release();
    loaded->Release();
}

TEST(CorvatileTypeLibrary, DescribesTheLibrary)
{
    const TypeLibraryDescription &lib = typeLibrary();
    EXPECT_STREQ(lib.name, "Corvatile");
    EXPECT_STREQ(lib.helpString, "Brisklet");
    EXPECT_EQ(GuidToString(lib.libid), QStringLiteral("{923900E9-02E8-4F3A-B9DA-A30F65C149B3}"));
    EXPECT_EQ(lib.majorVersion, 16);
    EXPECT_EQ(lib.minorVersion, 0);
    EXPECT_EQ(lib.lcid, 0x409u);
    struct Row {
        const char *name;
        TypeKind kind;
        const char *guid;
        std::size_t members;
    };
    // The order matters: rows are compared by index, and the checks after the loop, like
    // DispatchByNameAndId, pick types by position.
    const Row rows[] = {
        {"_Plimsor", TypeKind::Interface, "{E25AE284-38A8-460C-857E-5F07488207FE}", 11},
        {"Plimsor", TypeKind::CoClass, "{682EAD3C-B463-41CA-AAF8-3181C9B8185C}", 0},
        {"__Plimsor", TypeKind::DispInterface, "{99F59D18-465A-4806-AC21-3FDFA4A956C5}", 6},
        {"ButtonState", TypeKind::Enum, "{57EC938A-C8CF-4D21-8B3A-C22D66A7E8A9}", 3},
        {"ButtonStyle", TypeKind::Enum, "{B60DF8E4-7719-4B27-858C-937D3B51D439}", 2},
        {"e_MousePointer", TypeKind::Enum, "{62C097E8-AB9D-46B8-964A-D53F0C36EF45}", 2},
        {"e_Font3D", TypeKind::Enum, "{D7796610-F271-4DCD-99A9-E23A535BF0DF}", 3},
    };
    // An ASSERT, since the loop would otherwise index past the end of a shorter list.
    ASSERT_EQ(lib.types.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(lib.types[i].name, rows[i].name);
        EXPECT_EQ(lib.types[i].kind, rows[i].kind);
        EXPECT_EQ(GuidToString(lib.types[i].guid), QString::fromLatin1(rows[i].guid));
        EXPECT_EQ(lib.types[i].members.size(), rows[i].members);
    }
    // The class is marked as a control but not as creatable, although the class factory does
    // create it.
    EXPECT_TRUE(lib.types[1].flags & TYPEFLAG_FCONTROL);
    EXPECT_FALSE(lib.types[1].flags & TYPEFLAG_FCANCREATE);
    EXPECT_STREQ(lib.types[4].members[0].name, "命令按钮");
    // The same 99 that DispatchByNameAndId stores in MousePointer.
    EXPECT_EQ(lib.types[5].members[1].id, 99);
    EXPECT_STREQ(lib.types[2].members[5].name, "ValueChanged");

    // Hosts reach the same description through any control.
    IClassFactory *factory = classFactory(CLSID_Plimsor);
    void *p = nullptr;
    // The provider is asked for directly and InitNew is never called, so the description has to be
    // available before the control is initialised.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IProvideTypeLibrary, &p), S_OK);
    factory->Release();
    auto *provider = static_cast<IProvideTypeLibrary *>(p);
    const TypeLibraryDescription *viaObject = nullptr;
    EXPECT_EQ(provider->GetTypeLibrary(&viaObject), S_OK);
    // Compares addresses: the object hands out the one shared description and not a copy, and the
    // test does not free it.
    EXPECT_EQ(viaObject, &lib);
    provider->Release();
}

TEST(CorvatileTypeLibrary, ToolboxPictureIsA16By15ButtonInThreeColours)
{
    const QImage img = toolboxPicture().toImage();
    ASSERT_EQ(img.size(), QSize(16, 15));
    // A set keeps each colour once, however many pixels have it.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    // An exact count, so smoothing or scaling that blended neighbouring pixels would fail the
    // test.
    EXPECT_EQ(colours.size(), 3);
}

TEST(CorvatileGuids, TextRoundTrip)
{
    GUID g{};
    ASSERT_TRUE(GuidFromString(kClsidText, &g));
    EXPECT_EQ(g, CLSID_Plimsor);
    EXPECT_EQ(GuidToString(g), kClsidText);
    // One defect each: no text, no braces, a digit short, a hyphen missing with an X making up the
    // length, and a G that is not hexadecimal. The fourth shows that checking the length alone
    // would not be enough.
    for (const char *bad : {"", "682EAD3C-B463-41CA-AAF8-3181C9B8185C", "{682EAD3C-B463-41CA-AAF8-3181C9B8185}",
                            "{682EAD3C-B463-41CA-AAF83181C9B8185CX}", "{682EAD3G-B463-41CA-AAF8-3181C9B8185C}"})
        EXPECT_FALSE(GuidFromString(QString::fromLatin1(bad), &g)) << bad;
}
