#include "plimsor_test_support.h"

#include "corvatile/type_library.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QFormBuilder>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <algorithm>

using namespace Corvatile;

namespace {

const QString kPluginDir = QStringLiteral(CORVATILE_DESIGNER_PLUGIN_DIR);

QDesignerCustomWidgetInterface *plugin()
{
    static QPluginLoader loader(kPluginDir + QStringLiteral("/libcorvatile_designer.so"));
    return qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
}

// The plugin as Qt Designer drives it (with its form editor) or as a running program's
// loader does (without one). The plugin is one object per process: each test says which.
class PluginMode {
public:
    explicit PluginMode(bool inDesigner)
    {
        plugin()->initialize(inDesigner ? &m_core : nullptr);
    }
    ~PluginMode() { plugin()->initialize(nullptr); }

private:
    QDesignerFormEditorInterface m_core;
};

// A control made through the class factory, then initialised (a new control) or loaded
// from an empty bag in a running host (a stored form that sets nothing).
class FactoryControl {
public:
    explicit FactoryControl(bool initialise)
    {
        void *p = nullptr;
        EXPECT_EQ(DllGetClassObject(CLSID_Plimsor, IID_IClassFactory, &p), S_OK);
        auto *factory = static_cast<IClassFactory *>(p);
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersistPropertyBag, &p), S_OK);
        factory->Release();
        m_persist = static_cast<IPersistPropertyBag *>(p);
        if (initialise) {
            EXPECT_EQ(m_persist->InitNew(), S_OK);
        } else {
            Bag empty;
            EXPECT_EQ(m_persist->Load(&empty), S_OK);
        }
        EXPECT_EQ(m_persist->QueryInterface(IID_IQtControl, &p), S_OK);
        auto *control = static_cast<IQtControl *>(p);
        QWidget *w = nullptr;
        control->GetWidget(&w);
        control->Release();
        widget = qobject_cast<Plimsor *>(w);
    }
    ~FactoryControl() { m_persist->Release(); }
    FactoryControl(const FactoryControl &) = delete;
    FactoryControl &operator=(const FactoryControl &) = delete;

    Plimsor *widget = nullptr;

private:
    IPersistPropertyBag *m_persist = nullptr;
};

const char *const kProperties[] = {"Picture",   "BorderWidth", "Style",        "Value",   "BackColor", "Font",
                                   "ForeColor", "MouseIcon",   "MousePointer", "Caption", "Font3D"};

// Every property of a against b (but those skipped), pictures by their pixels.
void expectSameProperties(const Plimsor *a, const Plimsor *b, std::initializer_list<const char *> skipped = {})
{
    for (const char *name : kProperties) {
        if (std::any_of(skipped.begin(), skipped.end(), [&](const char *s) { return qstrcmp(s, name) == 0; }))
            continue;
        SCOPED_TRACE(name);
        const QVariant va = a->property(name);
        const QVariant vb = b->property(name);
        if (va.metaType().id() == QMetaType::QPixmap)
            EXPECT_EQ(va.value<QPixmap>().toImage(), vb.value<QPixmap>().toImage());
        else
            EXPECT_EQ(va, vb) << va.toString().toStdString() << " / " << vb.toString().toStdString();
    }
}

std::unique_ptr<QWidget> loadUi(const QByteArray &ui, QString *error = nullptr)
{
    QUiLoader loader;
    loader.addPluginPath(kPluginDir);
    QBuffer buffer;
    buffer.setData(ui);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    if (error)
        *error = loader.errorString();
    return form;
}

// A .ui form holding the widgets given (XML of <widget> elements).
QByteArray uiForm(const QString &widgets)
{
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
)") + widgets + QStringLiteral(R"(
 </widget>
 <customwidgets>
  <customwidget><class>Plimsor</class><extends>QWidget</extends><header>corvatile/plimsor.h</header></customwidget>
 </customwidgets>
</ui>
)")).toUtf8();
}

const QString kBareWidget = QStringLiteral(R"(  <widget class="Plimsor" name="bare">
   <property name="geometry"><rect><x>0</x><y>0</y><width>25</width><height>25</height></rect></property>
  </widget>)");

} // namespace

TEST_F(PlimsorTest, DesignerPluginOffersPlimsorWithItsPicture)
{
    QDesignerCustomWidgetInterface *iface = plugin();
    ASSERT_NE(iface, nullptr);
    const PluginMode designer(true);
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
    const QByteArray ui = uiForm(QStringLiteral(R"(  <widget class="Plimsor" name="playButton">
   <property name="geometry"><rect><x>10</x><y>10</y><width>80</width><height>30</height></rect></property>
   <property name="Caption"><string>播放</string></property>
   <property name="BorderWidth"><number>2</number></property>
   <property name="Style"><number>2</number></property>
   <property name="Font3D"><number>1</number></property>
  </widget>)"));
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

TEST_F(PlimsorTest, DesignerAndLoaderMakeTheClassFactorysControl)
{
    ASSERT_NE(plugin(), nullptr);
    {
        // Placed new in Designer: an initialised control, raised.
        const PluginMode designer(true);
        QWidget form;
        std::unique_ptr<QWidget> made(plugin()->createWidget(&form));
        auto *b = qobject_cast<Plimsor *>(made.get());
        ASSERT_NE(b, nullptr);
        FactoryControl initialised(true);
        ASSERT_NE(initialised.widget, nullptr);
        expectSameProperties(b, initialised.widget);
        EXPECT_EQ(b->buttonState(), UP);
        EXPECT_EQ(initialised.widget->buttonState(), UP);
        EXPECT_FALSE(b->AmbientUserMode());
    }
    {
        // A .ui that sets nothing, loaded by a running program: a control loaded from an
        // empty bag in a running host, flat.
        const PluginMode running(false);
        QString error;
        std::unique_ptr<QWidget> form = loadUi(uiForm(kBareWidget), &error);
        ASSERT_TRUE(form) << error.toStdString();
        auto *b = form->findChild<Plimsor *>(QStringLiteral("bare"));
        ASSERT_NE(b, nullptr);
        FactoryControl loaded(false);
        ASSERT_NE(loaded.widget, nullptr);
        expectSameProperties(b, loaded.widget);
        EXPECT_EQ(b->buttonState(), Flat);
        EXPECT_EQ(loaded.widget->buttonState(), Flat);
        EXPECT_TRUE(b->AmbientUserMode());
        EXPECT_EQ(b->size(), QSize(25, 25));
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(PlimsorTest, UiRoundTripKeepsEveryProperty)
{
    ASSERT_NE(plugin(), nullptr);
    QTemporaryDir dir;
    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(picturePath));
    QPixmap icon(16, 16);
    icon.fill(Qt::magenta);
    const QString iconPath = dir.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(icon.save(iconPath));

    // A form as Designer saves it, every property away from its default; pictures are
    // kept as files beside the form. Another writer may order the properties otherwise:
    // Value comes before the Style that makes it a toggle button.
    const QByteArray ui = uiForm(QStringLiteral(R"(  <widget class="Plimsor" name="all">
   <property name="geometry"><rect><x>10</x><y>10</y><width>80</width><height>30</height></rect></property>
   <property name="Picture"><pixmap>%1</pixmap></property>
   <property name="BorderWidth"><number>3</number></property>
   <property name="Value"><bool>true</bool></property>
   <property name="Style"><number>2</number></property>
   <property name="BackColor"><UInt>16744512</UInt></property>
   <property name="Font"><font><family>WenQuanYi Micro Hei</family><pointsize>13</pointsize><bold>true</bold></font></property>
   <property name="ForeColor"><UInt>2147483656</UInt></property>
   <property name="MouseIcon"><pixmap>%2</pixmap></property>
   <property name="MousePointer"><number>99</number></property>
   <property name="Caption"><string>播放</string></property>
   <property name="Font3D"><number>2</number></property>
  </widget>)").arg(picturePath, iconPath));

    const PluginMode running(false);
    QString error;
    std::unique_ptr<QWidget> first = loadUi(ui, &error);
    ASSERT_TRUE(first) << error.toStdString();
    auto *a = first->findChild<Plimsor *>(QStringLiteral("all"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Picture().toImage(), picture.toImage());
    EXPECT_EQ(a->BorderWidth(), 3);
    EXPECT_EQ(a->Style(), 切换按钮);
    EXPECT_TRUE(a->Value());
    EXPECT_EQ(a->BackColor(), 0x00FF8040u);
    EXPECT_EQ(a->Font().family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(a->Font().pointSize(), 13);
    EXPECT_TRUE(a->Font().bold());
    EXPECT_EQ(a->ForeColor(), 0x80000008u);
    EXPECT_EQ(a->MouseIcon().toImage(), icon.toImage());
    EXPECT_EQ(a->MousePointer(), 99);
    EXPECT_EQ(a->Caption(), QStringLiteral("播放"));
    EXPECT_EQ(a->Font3D(), 嵌入);
    // The picture fixes the size: 32 pixels and the border of 3.
    EXPECT_EQ(a->size(), QSize(35, 35));

    // Saved again by the form builder and loaded once more: nothing is lost. The form
    // builder keeps no picture it did not load from a file itself (Designer keeps their
    // files, as above), so pictures are left out of this comparison.
    QFormBuilder builder;
    builder.addPluginPath(kPluginDir);
    builder.setWorkingDirectory(QDir(dir.path()));
    QBuffer saved;
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    builder.save(&saved, first.get());
    std::unique_ptr<QWidget> second = loadUi(saved.data(), &error);
    ASSERT_TRUE(second) << error.toStdString() << saved.data().toStdString();
    auto *b = second->findChild<Plimsor *>(QStringLiteral("all"));
    ASSERT_NE(b, nullptr) << saved.data().toStdString();
    expectSameProperties(a, b, {"Picture", "MouseIcon"});
    EXPECT_EQ(b->size(), a->size());
    EXPECT_TRUE(m_messages.isEmpty());
}

namespace {

// The folder the README tells a program to give QUiLoader::addPluginPath ("" when it names
// none), as written there, with PREFIX for the install prefix.
QString readmePluginFolder()
{
    QFile readme(QStringLiteral(CORVATILE_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("\n- Qt Designer:"));
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n\n"), start);
    const QString paragraph = text.mid(start, end < 0 ? -1 : end - start);
    const qsizetype call = paragraph.indexOf(QStringLiteral("addPluginPath"));
    if (call < 0)
        return {};
    static const QRegularExpression quoted(QStringLiteral("`([^`]*PREFIX[^`]*)`"));
    const QRegularExpressionMatch m = quoted.match(paragraph, call);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool loaderOffersPlimsor(const QString &folder)
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(folder);
    return loader.availableWidgets().contains(QStringLiteral("Plimsor"));
}

} // namespace

TEST_F(PlimsorTest, ReadmeGivesTheFolderThatAddPluginPathTakes)
{
    // The plugin installed under a prefix as cmake --install lays it out.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString installed = prefix.path() + QStringLiteral("/lib/qt6/plugins/designer");
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QFile::link(kPluginDir + QStringLiteral("/libcorvatile_designer.so"),
                            installed + QStringLiteral("/libcorvatile_designer.so")));

    const QString folder = readmePluginFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(loaderOffersPlimsor(QString(folder).replace(QStringLiteral("PREFIX"), prefix.path()))) << folder.toStdString();
    // Its parent, where QT_PLUGIN_PATH points, is not enough for the loader.
    EXPECT_FALSE(loaderOffersPlimsor(prefix.path() + QStringLiteral("/lib/qt6/plugins")));
    EXPECT_TRUE(loaderOffersPlimsor(installed));
}
