#include "plimsor_designer_plugin.h"

#include "corvatile/plimsor.h"
#include "corvatile/property_bag.h"
#include "corvatile/type_library.h"

#include <QIcon>

PlimsorDesignerPlugin::PlimsorDesignerPlugin(QObject *parent) : QObject(parent) {}

QString PlimsorDesignerPlugin::name() const
{
    return QStringLiteral("Plimsor");
}

QString PlimsorDesignerPlugin::group() const
{
    return QStringLiteral("Corvatile");
}

QString PlimsorDesignerPlugin::toolTip() const
{
    return QStringLiteral("Plimsor: push or toggle button with a picture");
}

QString PlimsorDesignerPlugin::whatsThis() const
{
    return QStringLiteral("A push or toggle button with a picture and a flat, raised or sunken border.");
}

QString PlimsorDesignerPlugin::includeFile() const
{
    return QStringLiteral("corvatile/plimsor.h");
}

QIcon PlimsorDesignerPlugin::icon() const
{
    return QIcon(Corvatile::toolboxPicture());
}

bool PlimsorDesignerPlugin::isContainer() const
{
    return false;
}

QWidget *PlimsorDesignerPlugin::createWidget(QWidget *parent)
{
    // Made as a container makes it through the class factory. Placed new in the form
    // designer it is initialised (raised). A form loaded by a running program is a stored
    // form: the control loads its bag, here empty (flat, the class's defaults), and the
    // loader then puts the form's properties one by one, so a property the .ui leaves out
    // keeps the value a loaded control has.
    auto *button = new Plimsor(Plimsor::Blank{}, parent);
    button->setAmbientUserMode(!m_inDesigner);
    if (m_inDesigner) {
        button->InitProperties();
    } else {
        // The size a new control gets, until the form gives its geometry.
        button->setSizeTwips(375, 375);
        Corvatile::MemoryPropertyBag stored;
        button->ReadProperties(stored);
        // The loader's order of the form's properties is not the bag's.
        button->beginFormLoad();
    }
    return button;
}

bool PlimsorDesignerPlugin::isInitialized() const
{
    return m_initialized;
}

void PlimsorDesignerPlugin::initialize(QDesignerFormEditorInterface *core)
{
    // Designer hands in its form editor; a running host's loader has none.
    m_initialized = true;
    m_inDesigner = core != nullptr;
}

QString PlimsorDesignerPlugin::domXml() const
{
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"Plimsor\" name=\"plimsor\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>25</width><height>25</height></rect></property>\n"
        "  <property name=\"Caption\"><string>Brisklet--Tamsorel</string></property>\n"
        " </widget>\n"
        "</ui>\n");
}
