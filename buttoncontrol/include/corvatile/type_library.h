#pragma once

// The library's type description, available at run time: the library, its interfaces with
// their members and DISPIDs, the class, and the enumerations with their members.

#include "corvatile/com.h"
#include "corvatile/corvatile_export.h"

#include <cstdint>
#include <span>

namespace Corvatile {

enum class TypeKind { Interface, CoClass, DispInterface, Enum };

// Type flags as type libraries give them.
constexpr std::uint32_t TYPEFLAG_FCANCREATE = 0x2;
constexpr std::uint32_t TYPEFLAG_FHIDDEN = 0x10;
constexpr std::uint32_t TYPEFLAG_FCONTROL = 0x20;
constexpr std::uint32_t TYPEFLAG_FDUAL = 0x40;
constexpr std::uint32_t TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr std::uint32_t TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr std::uint32_t TYPEFLAG_FDISPATCHABLE = 0x1000;
constexpr std::uint32_t LIBFLAG_FCONTROL = 0x2;

// A property (get and put), an event, or an enumeration member. Texts are UTF-8.
struct MemberDescription {
    const char *name;
    std::int32_t id;          // DISPID, or the value of an enumeration member
    const char *type;         // "Picture", "Integer", "ButtonStyle", ...; "" for members of enumerations
    const char *parameters;   // a put's parameter or an event's parameters, all by reference for events
    const char *helpString;   // "" when none
    bool putByReference;      // properties whose put takes an object
};

struct TypeDescription {
    TypeKind kind;
    const char *name;
    GUID guid;
    std::uint32_t flags;
    std::span<const MemberDescription> members;
    // CoClass only: the default interface and the default source (event) interface.
    const GUID *defaultInterface;
    const GUID *defaultSource;
};

struct TypeLibraryDescription {
    const char *name;
    const char *helpString;
    GUID libid;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint32_t lcid;
    std::uint32_t flags;
    GUID importedLibrary;     // stdole2, for Picture, Font and OLE_COLOR
    std::span<const TypeDescription> types;
};

CORVATILE_EXPORT const TypeLibraryDescription &typeLibrary();

// The toolbox picture (16 x 15) that designers show, registered as bitmap 30000.
CORVATILE_EXPORT QPixmap toolboxPicture();

// The real path of the loaded library, as registration writes it.
CORVATILE_EXPORT QString libraryPath();

} // namespace Corvatile
