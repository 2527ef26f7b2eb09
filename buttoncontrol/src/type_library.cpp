// The type description of Corvatile, kept as data so that hosts can read it at run time.
#include "corvatile/type_library.h"

#include <QPixmap>

// The XPM picture as C data (static const char *toolbox[]).
#include "../resources/toolbox.xpm"

namespace Corvatile {

namespace {

// Invoke finds a property by its id here and then uses the name to reach the Qt property. The last
// field marks members put by reference, the pictures and the font, for which convertArgument
// expects an object. The type text matters too: "Integer" and "e_MousePointer" hold puts to 16
// bits.
constexpr MemberDescription kProperties[] = {
    {"Picture", 0x68030009, "Picture", "New_Picture", "返回/设置控件中显示的图形。", true},
    {"BorderWidth", 0x68030008, "Integer", "New_BorderWidth", "返回/设置控件的边框宽度。", false},
    {"Style", 0x68030007, "ButtonStyle", "New_Style", "", false},
    {"Value", 0x68030006, "Boolean", "New_Value", "", false},
    {"BackColor", 0x68030005, "OLE_COLOR", "New_BackColor", "返回/设置对象中文本和图形的背景色。", false},
    {"Font", -512, "Font", "New_Font", "返回一个 Font 对象。", true},
    {"ForeColor", 0x68030004, "OLE_COLOR", "New_ForeColor", "返回/设置对象中文本和图形的前景色。", false},
    {"MouseIcon", 0x68030003, "Picture", "New_MouseIcon", "设置一个自定义鼠标图标。", true},
    {"MousePointer", 0x68030002, "e_MousePointer", "New_MousePointer", "返回/设置当鼠标经过对象某一部分时鼠标的指针类型。", false},
    {"Caption", 0x68030001, "String", "New_Caption", "", false},
    {"Font3D", 0x68030000, "e_Font3D", "New_Font3D", "", false},
};

// The order must match the list that fireMouse packs and unpacks by position.
constexpr const char *kMouseParameters = "Button As Integer, Shift As Integer, X As Single, Y As Single";

// The ids 1 to 6 are repeated as plain numbers where PlimsorObject connects the control's signals,
// so a change here has to be made there too.
constexpr MemberDescription kEvents[] = {
    {"MouseExit", 1, "", kMouseParameters, "", false},
    {"MouseUp", 2, "", kMouseParameters, "当用户在拥有焦点的对象上释放鼠标发生。", false},
    {"MouseMove", 3, "", kMouseParameters, "当用户移动鼠标时发生。", false},
    {"MouseDown", 4, "", kMouseParameters, "当用户在拥有焦点的对象上按下鼠标按钮时发生。", false},
    {"Click", 5, "", "", "", false},
    {"ValueChanged", 6, "", "CurrentValue As Boolean", "", false},
};

// An enumeration member's help string is its own name.
constexpr MemberDescription kButtonState[] = {
    {"UP", 0, "", "", "UP", false},
    {"Down", 1, "", "", "Down", false},
    {"Flat", 2, "", "", "Flat", false},
};
// Counting starts at 1, so 0 names no style, unlike in the other enumerations.
constexpr MemberDescription kButtonStyle[] = {
    {"命令按钮", 1, "", "", "命令按钮", false},
    {"切换按钮", 2, "", "", "切换按钮", false},
};
// The values are not consecutive, so a member must be found by its value and not by its position.
constexpr MemberDescription kMousePointer[] = {
    {"标准", 0, "", "", "标准", false},
    {"自定义", 99, "", "", "自定义", false},
};
constexpr MemberDescription kFont3D[] = {
    {"无", 0, "", "", "无", false},
    {"凸起", 1, "", "", "凸起", false},
    {"嵌入", 2, "", "", "嵌入", false},
};

// The order matters at the front: property lookups by id and by name read entry 0 and expect
// _Plimsor there. The coclass entry ties the control to its property interface and its event
// interface through the addresses of their ids.
constexpr TypeDescription kTypes[] = {
    {TypeKind::Interface, "_Plimsor", IID__Plimsor,
     TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
     kProperties, nullptr, nullptr},
    // A control, created through the registry and the class factory, not "creatable".
    {TypeKind::CoClass, "Plimsor", CLSID_Plimsor, TYPEFLAG_FCONTROL, {}, &IID__Plimsor, &DIID___Plimsor},
    {TypeKind::DispInterface, "__Plimsor", DIID___Plimsor, TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE, kEvents, nullptr,
     nullptr},
    {TypeKind::Enum, "ButtonState", GUID{0x57EC938A, 0xC8CF, 0x4D21, {0x8B, 0x3A, 0xC2, 0x2D, 0x66, 0xA7, 0xE8, 0xA9}}, 0,
     kButtonState, nullptr, nullptr},
    {TypeKind::Enum, "ButtonStyle", GUID{0xB60DF8E4, 0x7719, 0x4B27, {0x85, 0x8C, 0x93, 0x7D, 0x3B, 0x51, 0xD4, 0x39}}, 0,
     kButtonStyle, nullptr, nullptr},
    {TypeKind::Enum, "e_MousePointer", GUID{0x62C097E8, 0xAB9D, 0x46B8, {0x96, 0x4A, 0xD5, 0x3F, 0x0C, 0x36, 0xEF, 0x45}}, 0,
     kMousePointer, nullptr, nullptr},
    {TypeKind::Enum, "e_Font3D", GUID{0xD7796610, 0xF271, 0x4DCD, {0x99, 0xA9, 0xE2, 0x3A, 0x53, 0x5B, 0xF0, 0xDF}}, 0,
     kFont3D, nullptr, nullptr},
};

// Being constexpr, the tables are complete at compile time and need no start-up code. The numbers
// 16 and 0 are the version under which registration files the library.
constexpr TypeLibraryDescription kLibrary{
    "Corvatile",
    "Brisklet",
    LIBID_Corvatile,
    16,
    0,
    0x409,
    LIBFLAG_FCONTROL,
    GUID{0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    kTypes,
};

} // namespace

// The reference is to static data in this library, so a host that got it through GetTypeLibrary
// must stop using it before the library is unloaded.
const TypeLibraryDescription &typeLibrary()
{
    return kLibrary;
}

// Each call parses the XPM data into a new picture. As with any QPixmap, the GUI application
// object must already exist.
QPixmap toolboxPicture()
{
    // Built from data in the library rather than a registered resource: registering one
    // would run code when the library is loaded.
    return QPixmap(toolbox);
}

} // namespace Corvatile
