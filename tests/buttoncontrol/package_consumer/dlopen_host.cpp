// A host written from Corvatile's installed headers only, linked against Qt and not
// against the library: it loads the library with dlopen, registers it, finds the control
// through the registry hive file (read without Corvatile's code), creates and clicks a
// control, reads its properties, releases it, unloads the library, and then uses and
// destroys what it read.
//
//   dlopen_host LIBRARY        the whole round; exit code 0 when every step held
//   dlopen_host --designer-plugin FILE  loads the installed Designer plugin as Qt does
#include <corvatile/com.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPixmap>
#include <QPluginLoader>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <optional>

namespace {

// Each broken step ends in fail(), which prints the reason and returns 1, and main hands that on
// as the exit code. main chooses loadPlugin or run by the arguments. The order inside run matters:
// the hive is read only after registration, hiveValue finds there which file to load, and invoke
// and send then drive the control while Sink counts its events. Interfaces are released before
// canUnloadNow is asked, and the values read are checked once more after dlclose.
int fail(const QString &what)
{
    std::fprintf(stderr, "dlopen_host: %s\n", qPrintable(what));
    return 1;
}

// The hive file of HKEY_CLASSES_ROOT: {"name", "values": [[name, data]...], "keys": [...]},
// key and value names compared without regard to case.
std::optional<QString> hiveValue(const QJsonObject &root, const QString &path, const QString &valueName)
{
    // Walks down one path part at a time: for Corvatile.Plimsor\Clsid the root's keys are searched
    // first, then the keys of the match. An empty path stays at the root.
    QJsonObject key = root;
    for (const QString &part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        bool found = false;
        for (const QJsonValue &k : key.value(QStringLiteral("keys")).toArray()) {
            if (k.toObject().value(QStringLiteral("name")).toString().compare(part, Qt::CaseInsensitive) == 0) {
                // The loop runs over an array of its own, so replacing key here does not disturb
                // it.
                key = k.toObject();
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
    }
    for (const QJsonValue &v : key.value(QStringLiteral("values")).toArray()) {
        const QJsonArray pair = v.toArray();
        // Data that is not a string comes back as an empty QString, while nullopt means that the
        // key or the value name was not found.
        if (pair.size() == 2 && pair.at(0).toString().compare(valueName, Qt::CaseInsensitive) == 0)
            return pair.at(1).toString();
    }
    return std::nullopt;
}

// Counts the events of one control by DISPID.
class Sink final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID___Plimsor) {
            *ppv = static_cast<IDispatch *>(this);
            // The pointer handed out carries a reference that the receiver must release; run
            // checks the balance at the end.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, because the sink lives on run's stack. The count starts at 1
    // for that owner.
    ULONG Release() override { return --refs; }
    HRESULT GetIDsOfNames(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, std::uint16_t, QVariantList *, QVariant *) override
    {
        // An id not seen before starts at 0 in the map, so its first event makes it 1.
        ++events[id];
        return S_OK;
    }
    ULONG refs = 1;
    std::map<DISPID, int> events;
};

// Null when the object refuses the interface; otherwise the caller owns a reference and must
// release it. The cast from void is right only if iid belongs to I.
template <class I>
I *query(IUnknown *object, const IID &iid)
{
    void *p = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &p)) ? static_cast<I *>(p) : nullptr;
}

// Looks the name up first and returns that error without calling Invoke when it is unknown. A get
// passes result and no args, a put passes the new value in args and no result.
HRESULT invoke(IDispatch *d, const QString &name, std::uint16_t flags, QVariantList *args, QVariant *result)
{
    DISPID id = 0;
    if (const HRESULT hr = d->GetIDsOfNames(name, &id); FAILED(hr))
        return hr;
    return d->Invoke(id, flags, args, result);
}

// True when the type of a value is described by code outside the library.
bool typeOutside(const QVariant &value, const QString &library)
{
    // The interface record of a metatype is normally static data of the module that instantiated
    // it, so the module holding its address tells whose code describes the value. An address in no
    // loaded module counts as outside.
    Dl_info info{};
    if (!dladdr(value.metaType().iface(), &info) || !info.dli_fname)
        return true;
    return QFileInfo(QFile::decodeName(info.dli_fname)).fileName() != QFileInfo(library).fileName();
}

// Delivers straight to the widget's centre and returns once the event is handled, so run can read
// the counts right after. button is the one that changed and held is what stays down: a press has
// the left button in both, a release only in button.
void send(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPointF at = w->rect().center();
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

int loadPlugin(const QString &file)
{
    QPluginLoader loader(file);
    QObject *plugin = loader.instance();
    if (!plugin)
        return fail(QStringLiteral("the Designer plugin does not load: %1").arg(loader.errorString()));
    // The plugin found the library through its own run path.
    void *library = dlopen("libcorvatile.so.16", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing itself, so null here means that the plugin did not bring the
    // library in.
    if (!library)
        return fail(QStringLiteral("the plugin loaded without libcorvatile.so.16"));
    // Gives back the reference that dlopen took even with RTLD_NOLOAD.
    dlclose(library);
    std::printf("plugin %s loaded\n", plugin->metaObject()->className());
    return 0;
}

int run(const QString &libraryFile)
{
    // Register, as an installer does.
    void *installer = dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!installer)
        return fail(QStringLiteral("cannot load %1: %2").arg(libraryFile, QString::fromLocal8Bit(dlerror())));
    auto registerServer = reinterpret_cast<PFN_DllRegisterServer>(dlsym(installer, "DllRegisterServer"));
    if (!registerServer || registerServer() != S_OK)
        return fail(QStringLiteral("DllRegisterServer failed"));

    // Find the class and its library in the hive file.
    QFile hive(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Orvenda/registry/HKEY_CLASSES_ROOT.json"));
    // The path rests on XDG_CONFIG_HOME: when it is unset, the path begins at the root directory
    // and the open is expected to fail.
    if (!hive.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no hive file at %1").arg(hive.fileName()));
    // Malformed JSON yields an empty object, so it shows up below as a class that is not
    // registered.
    const QJsonObject root = QJsonDocument::fromJson(hive.readAll()).object();
    const auto clsidText = hiveValue(root, QStringLiteral("Corvatile.Plimsor\\Clsid"), QString());
    CLSID clsid{};
    // The tests run left to right: the text is used only when present, and clsid is compared only
    // once it has parsed.
    if (!clsidText || !GuidFromString(*clsidText, &clsid) || !(clsid == CLSID_Plimsor))
        return fail(QStringLiteral("Corvatile.Plimsor is not registered"));
    const QString classKey = QStringLiteral("CLSID\\") + *clsidText;
    const auto server = hiveValue(root, classKey + QStringLiteral("\\InprocServer32"), QString());
    const auto threading = hiveValue(root, classKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"));
    // A missing ThreadingModel fails too, since an empty optional differs from any string.
    if (!server || QFileInfo(*server).fileName() != QLatin1String("libcorvatile.so.16") || threading != QStringLiteral("Apartment"))
        return fail(QStringLiteral("InprocServer32 should name libcorvatile.so.16: %1").arg(server.value_or(QString())));

    void *library = dlopen(QFile::encodeName(*server).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(QStringLiteral("cannot load %1").arg(*server));
    // Closed only after the registered file is open, so if both paths name one library it stays
    // loaded throughout.
    dlclose(installer);
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(library, "DllCanUnloadNow"));
    if (!getClassObject || !canUnloadNow)
        return fail(QStringLiteral("no entry points"));

    // What the host keeps after the library is gone.
    QVariant caption;
    QVariant font;
    QVariant picture;
    // Outlives the block below so that its reference count can be checked after the control is
    // released.
    Sink sink;
    {
        // The block ends the window's life before the library is asked whether it can unload.
        QWidget window;
        window.resize(200, 100);
        void *p = nullptr;
        if (getClassObject(clsid, IID_IClassFactory, &p) != S_OK)
            return fail(QStringLiteral("no class factory"));
        auto *factory = static_cast<IClassFactory *>(p);
        // Reuses p, which is why factory was taken from it first: the call overwrites it with the
        // control's IDispatch.
        if (factory->CreateInstance(nullptr, IID_IDispatch, &p) != S_OK)
            return fail(QStringLiteral("CreateInstance failed"));
        factory->Release();
        auto *control = static_cast<IDispatch *>(p);
        auto *site = query<IQtControl>(control, IID_IQtControl);
        auto *persist = query<IPersistPropertyBag>(control, IID_IPersistPropertyBag);
        auto *points = query<IConnectionPointContainer>(control, IID_IConnectionPointContainer);
        IConnectionPoint *events = nullptr;
        std::uint32_t cookie = 0;
        // Each pointer is tested before it is used, and InitNew succeeds before the sink is
        // connected. A failure at any point stops the chain.
        if (!site || !persist || !points || persist->InitNew() != S_OK
            || points->FindConnectionPoint(DIID___Plimsor, &events) != S_OK || events->Advise(&sink, &cookie) != S_OK)
            return fail(QStringLiteral("the control lacks its interfaces"));
        site->SetParent(&window);
        window.show();
        QWidget *widget = nullptr;
        site->GetWidget(&widget);

        if (invoke(control, QStringLiteral("Caption"), DISPATCH_PROPERTYGET, nullptr, &caption) != S_OK)
            return fail(QStringLiteral("no Caption"));
        QPixmap shown(32, 32);
        // One known colour, so that a single pixel can be compared after the library is closed.
        shown.fill(Qt::darkCyan);
        QVariantList args{QVariant(shown)};
        if (invoke(control, QStringLiteral("Picture"), DISPATCH_PROPERTYPUTREF, &args, nullptr) != S_OK)
            return fail(QStringLiteral("Picture cannot be put"));

        send(widget, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        // One press and release is expected to raise Click once, but MouseDown and MouseUp twice
        // each.
        if (sink.events[5] != 1 || sink.events[4] != 2 || sink.events[2] != 2)
            return fail(QStringLiteral("the click raised %1 Click, %2 MouseDown, %3 MouseUp")
                            .arg(sink.events[5]).arg(sink.events[4]).arg(sink.events[2]));

        if (invoke(control, QStringLiteral("Font"), DISPATCH_PROPERTYGET, nullptr, &font) != S_OK
            || invoke(control, QStringLiteral("Picture"), DISPATCH_PROPERTYGET, nullptr, &picture) != S_OK)
            return fail(QStringLiteral("Font or Picture cannot be read"));
        // These values are used and destroyed after dlclose, so their types must not be described
        // by the library.
        for (const QVariant *v : {&caption, &font, &picture})
            if (!typeOutside(*v, *server))
                return fail(QStringLiteral("a %1 came back with the library's own type").arg(QLatin1String(v->typeName())));

        // Needs the connection point, so it comes before the releases. Five follow: one for the
        // connection point, three for the queried interfaces and one for the control itself.
        events->Unadvise(cookie);
        events->Release();
        points->Release();
        persist->Release();
        site->Release();
        control->Release();
        // No event loop runs here, so objects waiting in deleteLater are destroyed by this call,
        // while the library is still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (canUnloadNow() != S_OK)
        return fail(QStringLiteral("DllCanUnloadNow refuses after every control was released"));
    // 1 is the sink's starting count: more means a reference was kept, less means one was released
    // too often.
    if (sink.refs != 1)
        return fail(QStringLiteral("the event sink is still referenced"));
    dlclose(library);
    // Linked with -z nodelete: still mapped, so nothing the host holds can dangle.
    if (void *again = dlopen(QFile::encodeName(*server).constData(), RTLD_NOW | RTLD_NOLOAD))
        dlclose(again);
    else
        return fail(QStringLiteral("the library was unmapped"));

    // The values outlive the library and are used and destroyed as any other.
    if (caption.toString() != QLatin1String("Brisklet--Tamsorel"))
        return fail(QStringLiteral("Caption reads %1").arg(caption.toString()));
    // A QVariant without a pixmap converts to an empty one, whose size is not 32 by 32.
    if (font.value<QFont>().family().isEmpty() || picture.value<QPixmap>().size() != QSize(32, 32))
        return fail(QStringLiteral("Font or Picture lost"));
    const QImage image = picture.value<QPixmap>().toImage();
    if (image.pixelColor(5, 5) != QColor(Qt::darkCyan))
        return fail(QStringLiteral("the picture's pixels changed"));
    // Destroys the values now, with the library closed, so that a crash in a destructor comes
    // before the success line.
    caption = QVariant();
    font = QVariant();
    picture = QVariant();
    std::printf("created, clicked, read, released and unloaded\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() leaves out options Qt took for itself, such as -platform. The program name is
    // args[0], so LIBRARY alone makes the size 2 and the plugin form makes it 3.
    if (args.size() == 3 && args[1] == QLatin1String("--designer-plugin"))
        return loadPlugin(args[2]);
    if (args.size() != 2)
        return fail(QStringLiteral("usage: dlopen_host LIBRARY | --designer-plugin FILE"));
    return run(args[1]);
}
