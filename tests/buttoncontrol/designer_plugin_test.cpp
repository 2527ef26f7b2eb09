#include "plimsor_test_support.h"

#include "corvatile/type_library.h"

#include <QBuffer>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

using namespace Corvatile;

namespace {

const QString kPluginDir = QStringLiteral(CORVATILE_DESIGNER_PLUGIN_DIR);

} // namespace

TEST_F(PlimsorTest, DesignerPluginOffersPlimsorWithItsPicture)
{
    QPluginLoader loader(kPluginDir + QStringLiteral("/libcorvatile_designer.so"));
    QObject *instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    auto *iface = qobject_cast<QDesignerCustomWidgetInterface *>(instance);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), QStringLiteral("Plimsor"));
    EXPECT_EQ(iface->group(), QStringLiteral("Corvatile"));
    EXPECT_EQ(iface->includeFile(), QStringLiteral("corvatile/plimsor.h"));
    EXPECT_FALSE(iface->isContainer());
    const QIcon icon = iface->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(16, 15)).toImage(), toolboxPicture().toImage());
    EXPECT_TRUE(iface->domXml().contains(QStringLiteral("class=\"Plimsor\"")));

    QWidget form;
    QWidget *w = iface->createWidget(&form);
    auto *b = qobject_cast<Plimsor *>(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), QStringLiteral("Brisklet--Tamsorel"));
    EXPECT_EQ(b->buttonState(), UP);
    // The property editor sees the control's properties.
    for (const char *name : {"Picture", "BorderWidth", "Style", "Value", "BackColor", "Font", "ForeColor", "MouseIcon",
                             "MousePointer", "Caption", "Font3D"})
        EXPECT_GE(b->metaObject()->indexOfProperty(name), 0) << name;
}

TEST_F(PlimsorTest, UiFileWithPlimsorLoads)
{
    const QByteArray ui = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <property name="geometry"><rect><x>0</x><y>0</y><width>200</width><height>100</height></rect></property>
  <widget class="Plimsor" name="playButton">
   <property name="geometry"><rect><x>10</x><y>10</y><width>80</width><height>30</height></rect></property>
   <property name="Caption"><string>播放</string></property>
   <property name="BorderWidth"><number>2</number></property>
   <property name="Style"><number>2</number></property>
   <property name="Font3D"><number>1</number></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>Plimsor</class><extends>QWidget</extends><header>corvatile/plimsor.h</header></customwidget>
 </customwidgets>
</ui>
)";
    QUiLoader loader;
    loader.addPluginPath(kPluginDir);
    EXPECT_TRUE(loader.availableWidgets().contains(QStringLiteral("Plimsor")));
    QBuffer buffer;
    buffer.setData(ui);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    ASSERT_TRUE(form) << loader.errorString().toStdString();
    auto *b = form->findChild<Plimsor *>(QStringLiteral("playButton"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), QStringLiteral("播放"));
    EXPECT_EQ(b->BorderWidth(), 2);
    EXPECT_EQ(b->Style(), 切换按钮);
    EXPECT_EQ(b->Font3D(), 凸起);
    EXPECT_EQ(b->size(), QSize(80, 30));
    EXPECT_EQ(b->LnRight().X1, 80 * 15 - 10);
    EXPECT_TRUE(b->AmbientUserMode());
    EXPECT_TRUE(m_messages.isEmpty());
}
