#include "plimsor_designer_plugin.h"

#include "corvatile/plimsor.h"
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
    auto *button = new Plimsor(parent);
    // In the form designer the host does not run: the control stays raised when loaded.
    button->setAmbientUserMode(!m_inDesigner);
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
