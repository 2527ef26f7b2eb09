// Uses Corvatile as an outside program would: the public headers and the installed library.
#include <corvatile/com.h>
#include <corvatile/plimsor.h>

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Plimsor button;
    void *p = nullptr;
    if (DllGetClassObject(CLSID_Plimsor, IID_IClassFactory, &p) != S_OK)
        return 2;
    static_cast<IClassFactory *>(p)->Release();
    return button.Caption() == QStringLiteral("Brisklet--Tamsorel") ? 0 : 1;
}
