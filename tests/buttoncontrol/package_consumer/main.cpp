// Uses Corvatile as an outside program would: the public headers and the installed library.
#include <corvatile/com.h>
#include <corvatile/plimsor.h>
#include <corvatile/type_library.h>

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>

// Clicks a toggle-style button with events sent to it directly, then asks the linked library for
// its class factory and type library, and exits with 0 on success, 1 for a failed check or 2
// without a factory.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Plimsor button;
    button.putStyle(Corvatile::切换按钮);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &Plimsor::click, [&] { ++clicks; });
    const QPointF at = button.rect().center();
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const bool press = type == QEvent::MouseButtonPress;
        // A move names no button; press and release both name the left one, but only the press
        // reports it as held.
        QMouseEvent e(type, at, button.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &e);
    }
    void *p = nullptr;
    if (DllGetClassObject(CLSID_Plimsor, IID_IClassFactory, &p) != S_OK)
        return 2;
    static_cast<IClassFactory *>(p)->Release();
    // One click must also have switched the toggle on.
    const bool ok = button.Caption() == QStringLiteral("Brisklet--Tamsorel") && clicks == 1 && button.Value()
        && Corvatile::typeLibrary().types.size() == 7;
    std::printf("%s\n", ok ? "linked consumer ran" : "linked consumer failed");
    return ok ? 0 : 1;
}
