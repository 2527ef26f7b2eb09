// An example container for Corvatile, built from the installed headers alone (it links
// Qt and libdl, not the library). It registers the library, finds "Corvatile.Plimsor" in
// the registry hive file, loads the library from its InprocServer32 path, creates two
// buttons through DllGetClassObject and the class factory, sets their properties by name
// and by dispatch id, and logs their events.
//
//   plimsor_host [--library PATH] [--screenshot FILE]
//
// PATH defaults to libcorvatile.so.16, found as the dynamic loader finds libraries.
//
// With --screenshot the window is saved to FILE once shown, with FILE.txt naming where the
// raised and the pressed button lie and the colours of their borders, and the host quits.
#include <corvatile/com.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <dlfcn.h>

#include <cstdio>
#include <optional>

#ifndef CORVATILE_LIBRARY_FILE
#define CORVATILE_LIBRARY_FILE "libcorvatile.so.16"
#endif

namespace {

// putById() passes these ids on without a name lookup, so they have to be the ones the control
// itself uses for the two properties.
constexpr DISPID kDispBorderWidth = 0x68030008;
constexpr DISPID kDispStyle = 0x68030007;

// Returns 1 so that main() can report and leave in one statement, return fail(...).
int fail(const QString &what)
{
    std::fprintf(stderr, "plimsor_host: %s\n", qPrintable(what));
    return 1;
}

// A COM object on the stack of main(): counted, never freed by Release.
template <class Interface>
class StackObject : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }

protected:
    // Protected and not virtual, so nobody can delete an object through a StackObject pointer;
    // only the derived class's destructor, run at the end of main(), gets here.
    ~StackObject() = default;
    // The starting 1 stands for main()'s own hold on the object, so matched AddRef and Release
    // calls from a control never bring the count to 0.
    ULONG m_refs = 1;
};

// The container's side: ambient properties and change notices.
class HostSite final : public StackObject<IClientSite> {
public:
    explicit HostSite(QPlainTextEdit *log) : m_log(log) {}
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IClientSite) {
            *ppv = static_cast<IClientSite *>(this);
            // By the COM rule a pointer handed out carries a reference, which the caller gives
            // back with Release. A refused request must leave a null pointer, as below.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetAmbientUserMode(bool *userMode) override
    {
        *userMode = true;
        return S_OK;
    }
    HRESULT GetAmbientFont(QFont *font) override
    {
        *font = m_log->font();
        return S_OK;
    }
    HRESULT OnPropertyChanged(const QString &name) override
    {
        m_log->appendPlainText(QStringLiteral("PropertyChanged %1").arg(name));
        return S_OK;
    }

private:
    // Borrowed: the log belongs to main()'s window, which is declared before the site and the
    // sinks and so outlives them.
    QPlainTextEdit *m_log;
};

// Receives one button's events and logs them.
class EventSink final : public StackObject<IDispatch> {
public:
    EventSink(QString name, QPlainTextEdit *log) : m_name(std::move(name)), m_log(log) {}
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        // The event interface is a dispatch interface without methods of its own: its events
        // arrive through Invoke, so the plain IDispatch pointer answers for DIID___Plimsor too.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID___Plimsor) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetIDsOfNames(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }
    // The event is told by its dispatch id alone. args has to point to a list, an empty one for an
    // event without arguments.
    HRESULT Invoke(DISPID id, std::uint16_t, QVariantList *args, QVariant *) override
    {
        // The index is the dispatch id, so the order matters and the empty entry fills the unused
        // 0: id 5 gives "Click". An id outside 1 to 6 is logged as "?" instead of reading past the
        // table.
        static const char *const kNames[] = {"", "MouseExit", "MouseUp", "MouseMove", "MouseDown", "Click", "ValueChanged"};
        QStringList values;
        for (const QVariant &v : *args)
            values << v.toString();
        const char *event = id >= 1 && id <= 6 ? kNames[id] : "?";
        // The three texts are put in by one call of arg(), so a "%1" inside an event's value is
        // not replaced in turn. Id 5 with no arguments from the second button gives
        // "Toggle.Click()".
        m_log->appendPlainText(QStringLiteral("%1.%2(%3)").arg(m_name, QLatin1String(event), values.join(QStringLiteral(", "))));
        return S_OK;
    }

private:
    QString m_name;
    QPlainTextEdit *m_log;
};

// HKEY_CLASSES_ROOT as DllRegisterServer writes it: one JSON key object per file, with
// "name", "values" ([name, data] pairs) and "keys" (subkeys); names match in any case.
class ClassesRoot {
public:
    bool load()
    {
        // An unset, empty or relative XDG_CONFIG_HOME counts as ~/.config, as the XDG rules have
        // it. The path has to match the one DllRegisterServer writes to.
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty() || QDir::isRelativePath(config))
            config = QDir::homePath() + QStringLiteral("/.config");
        QFile file(config + QStringLiteral("/Orvenda/registry/HKEY_CLASSES_ROOT.json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Text that is not valid JSON gives an empty object, so a damaged hive makes load() fail
        // just as a missing one does.
        m_root = QJsonDocument::fromJson(file.readAll()).object();
        return !m_root.isEmpty();
    }

    // The value named name ("" for the default value) of the key at path (its parts
    // separated by backslashes).
    std::optional<QString> value(const QString &path, const QString &name = QString()) const
    {
        // Walks down from the root one part at a time: "Corvatile.Plimsor\Clsid" takes two steps,
        // and the values of the last key reached are searched. An absent key ends the walk with
        // nullopt.
        QJsonObject key = m_root;
        for (const QString &part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            const auto sub = child(key, part);
            if (!sub)
                return std::nullopt;
            key = *sub;
        }
        for (const QJsonValue &entry : key.value(QStringLiteral("values")).toArray()) {
            const QJsonArray pair = entry.toArray();
            // An entry that is not a pair is passed over. The default argument for name is an
            // empty string, which matches the pair holding the key's default value.
            if (pair.size() == 2 && pair[0].toString().compare(name, Qt::CaseInsensitive) == 0)
                return pair[1].toString();
        }
        // Nothing found is nullopt, distinct from a value that is there but empty.
        return std::nullopt;
    }

private:
    static std::optional<QJsonObject> child(const QJsonObject &key, const QString &name)
    {
        // Subkeys are searched in file order, so of two names differing only in case the first
        // wins.
        for (const QJsonValue &sub : key.value(QStringLiteral("keys")).toArray())
            if (sub.toObject().value(QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0)
                return sub.toObject();
        return std::nullopt;
    }

    QJsonObject m_root;
};

// Asks the control for the name's dispatch id first and then puts the value through it. An unknown
// name returns the lookup's error and nothing is put.
HRESULT putByName(IDispatch *d, const QString &name, const QVariant &value)
{
    DISPID id = 0;
    if (const HRESULT hr = d->GetIDsOfNames(name, &id); FAILED(hr))
        return hr;
    QVariantList args{value};
    return d->Invoke(id, DISPATCH_PROPERTYPUT, &args, nullptr);
}

HRESULT putById(IDispatch *d, DISPID id, const QVariant &value)
{
    QVariantList args{value};
    return d->Invoke(id, DISPATCH_PROPERTYPUT, &args, nullptr);
}

// One control placed in the window, with its event connection.
struct Placed {
    // Each of the three interface pointers that is set holds one reference, given back by
    // release(). The widget is not counted and is not released here.
    IDispatch *dispatch = nullptr;
    IQtControl *control = nullptr;
    IConnectionPoint *events = nullptr;
    std::uint32_t cookie = 0;
    QWidget *widget = nullptr;

    void release()
    {
        // Unadvise needs the connection point, so it comes before that pointer's Release. Once
        // disconnected, the control no longer calls the sink. The reset at the end makes a second
        // release() do nothing.
        if (events) {
            events->Unadvise(cookie);
            events->Release();
        }
        if (control)
            control->Release();
        if (dispatch)
            dispatch->Release();
        *this = Placed{};
    }
};

// Creates a control and takes it through the steps a container owes it: site, initialisation,
// events, parent, widget. out is filled on the way, so after a failure it still holds the
// references obtained so far.
HRESULT place(IClassFactory *factory, IClientSite *site, IDispatch *sink, QWidget *parent, Placed *out)
{
    void *p = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IDispatch, &p);
    if (FAILED(hr))
        return hr;
    out->dispatch = static_cast<IDispatch *>(p);
    if (FAILED(hr = out->dispatch->QueryInterface(IID_IQtControl, &p)))
        return hr;
    out->control = static_cast<IQtControl *>(p);
    // The site goes in before InitNew, so the control can already ask for the ambient font and
    // user mode while it initialises.
    out->control->SetClientSite(site);
    if (FAILED(hr = out->dispatch->QueryInterface(IID_IPersistPropertyBag, &p)))
        return hr;
    auto *persist = static_cast<IPersistPropertyBag *>(p);
    hr = persist->InitNew();
    // The interface is needed for InitNew alone, and it is released before the result is tested so
    // that the failing path gives it back too.
    persist->Release();
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = out->dispatch->QueryInterface(IID_IConnectionPointContainer, &p)))
        return hr;
    auto *points = static_cast<IConnectionPointContainer *>(p);
    hr = points->FindConnectionPoint(DIID___Plimsor, &out->events);
    points->Release();
    // The sink is connected after InitNew, so the log shows no events from the initialisation. The
    // cookie is what Unadvise later needs to end this connection.
    if (FAILED(hr) || FAILED(hr = out->events->Advise(sink, &out->cookie)))
        return hr;
    out->control->SetParent(parent);
    return out->control->GetWidget(&out->widget);
}

// Writes one line per button, as name, x, y, width and height, then the two border colours as
// #rrggbb. A file that cannot be opened is skipped silently.
void writeGeometry(const QString &file, QWidget *window, const Placed &raised, const Placed &pressed)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&f);
    const auto rectLine = [&](const char *name, QWidget *w) {
        // Positions are converted from the panel to the window, because the picture shows the
        // whole window: the first button lies at 10, 10 in the panel but further in here.
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        out << name << ' ' << at.x() << ' ' << at.y() << ' ' << w->width() << ' ' << w->height() << '\n';
    };
    rectLine("raised", raised.widget);
    rectLine("pressed", pressed.widget);
    const QPalette pal = raised.widget->palette();
    out << "light " << pal.color(QPalette::Light).name() << '\n';
    out << "dark " << pal.color(QPalette::Dark).name() << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString libraryFile = QStringLiteral(CORVATILE_LIBRARY_FILE);
    QString screenshot;
    const QStringList args = app.arguments();
    // Stops one short of the end because an option needs a value after it; a lone "--library" at
    // the end is ignored. The ++i steps over the value so that it is not read as an option.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--library"))
            libraryFile = args[++i];
        else if (args[i] == QLatin1String("--screenshot"))
            screenshot = args[++i];
    }

    // Register the library, as an installer would.
    void *installer = dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!installer)
        return fail(QStringLiteral("cannot load %1: %2").arg(libraryFile, QString::fromLocal8Bit(dlerror())));
    auto registerServer = reinterpret_cast<PFN_DllRegisterServer>(dlsym(installer, "DllRegisterServer"));
    if (!registerServer || registerServer() != S_OK)
        return fail(QStringLiteral("DllRegisterServer failed"));

    // Find the class by its ProgID and the library by its class.
    ClassesRoot classes;
    if (!classes.load())
        return fail(QStringLiteral("no registry hive with the classes"));
    // The ProgID's Clsid key gives the class id as text. It is needed in two forms: parsed for
    // DllGetClassObject, and as it stands as a part of the next registry path.
    const auto clsidText = classes.value(QStringLiteral("Corvatile.Plimsor\\Clsid"));
    CLSID clsid{};
    if (!clsidText || !GuidFromString(*clsidText, &clsid))
        return fail(QStringLiteral("Corvatile.Plimsor is not registered"));
    const auto server = classes.value(QStringLiteral("CLSID\\%1\\InprocServer32").arg(*clsidText));
    if (!server)
        return fail(QStringLiteral("no InprocServer32 for %1").arg(*clsidText));
    // If the registered path names the file already loaded above, dlopen returns the same library
    // again with its count raised, not a second copy.
    void *library = dlopen(QFile::encodeName(*server).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(QStringLiteral("cannot load %1").arg(*server));
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(library, "DllCanUnloadNow"));
    if (!getClassObject || !canUnloadNow)
        return fail(QStringLiteral("%1 is not a control library").arg(*server));
    void *p = nullptr;
    if (getClassObject(clsid, IID_IClassFactory, &p) != S_OK)
        return fail(QStringLiteral("no class factory"));
    auto *factory = static_cast<IClassFactory *>(p);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Corvatile example host"));
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new QWidget(&window);
    // Both buttons are placed by hand, not by a layout, so the panel's size has to hold them: the
    // second ends at 160 + 120 = 280 of 300 across and 10 + 50 = 60 of 80 down.
    panel->setFixedSize(300, 80);
    auto *log = new QPlainTextEdit(&window);
    log->setReadOnly(true);
    layout->addWidget(new QLabel(QStringLiteral("Plimsor, created through the registry"), &window));
    layout->addWidget(panel);
    layout->addWidget(log);

    // The site and the sinks live on the stack while the controls hold pointers to them, so the
    // controls have to be released before main() leaves this scope.
    HostSite site(log);
    EventSink commandSink(QStringLiteral("Command"), log);
    EventSink toggleSink(QStringLiteral("Toggle"), log);
    Placed command;
    Placed toggle;
    if (FAILED(place(factory, &site, &commandSink, panel, &command)) || FAILED(place(factory, &site, &toggleSink, panel, &toggle)))
        return fail(QStringLiteral("cannot create Plimsor"));
    // Both controls exist, so the factory is no longer needed. Keeping it would leave a reference
    // into the library at the canUnloadNow check below.
    factory->Release();

    command.widget->setGeometry(10, 10, 120, 50);
    toggle.widget->setGeometry(160, 10, 120, 50);
    putByName(command.dispatch, QStringLiteral("Caption"), QStringLiteral("Command"));
    putByName(toggle.dispatch, QStringLiteral("Caption"), QStringLiteral("Toggle"));
    putById(command.dispatch, kDispBorderWidth, 2);
    putById(toggle.dispatch, kDispBorderWidth, 2);
    // Style comes before Value, since the put of Value is meant to act on a button that is already
    // a toggle.
    putById(toggle.dispatch, kDispStyle, 2);
    // A simulated click turns the toggle button on: it stays pressed.
    putByName(toggle.dispatch, QStringLiteral("Value"), true);

    window.resize(320, 300);
    window.show();
    if (!screenshot.isEmpty()) {
        // Waits 700 ms in the event loop so that the window is on the screen and painted.
        // Capturing main()'s locals by reference works because the timer fires inside app.exec(),
        // while they still exist.
        QTimer::singleShot(700, &app, [&] {
            window.windowHandle()->requestActivate();
            QPixmap shot = window.screen()->grabWindow(window.winId());
            // Some platforms do not let a program grab the screen and return a null picture. The
            // window then draws itself into one, without the window system's part.
            if (shot.isNull())
                shot = window.grab();
            shot.save(screenshot, "PNG");
            // The command button is the raised one and the toggle, switched on above, the pressed
            // one. For shot.png the data goes to shot.png.txt.
            writeGeometry(screenshot + QStringLiteral(".txt"), &window, command, toggle);
            app.quit();
        });
    }
    const int rc = app.exec();

    // The controls are released while the window, the site and the sinks still exist, and before
    // the library is asked whether anything of it is in use.
    command.release();
    toggle.release();
    // DllCanUnloadNow answers S_OK only when nothing of the library is held, so a reference left
    // over anywhere above turns the exit code into 1 instead of the event loop's.
    if (canUnloadNow() != S_OK)
        return fail(QStringLiteral("the library is still in use after every control was released"));
    return rc;
}
