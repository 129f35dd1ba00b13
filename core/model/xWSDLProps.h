#pragma once
// Published properties of schema objects, read generically by name: a value class's own
// (Value, W3CStringValue, ValueIsXML, the date-time and byte-content ones, Xmlns) from a table
// beside its class description, and every object-typed property from the class description.
#include <string_view>

#include "core/model/xWSDLIntf.h"
#include "platform/Export.h"
#include "platform/Variant.h"

namespace lumo {

// The null variant when the object is null (or absent); else the published property
// `PropName` of the object (for example "Value") as the generic reader gives it with strings
// preferred. EPropertyError for a name the object's class does not publish.
LUMO_CORE_API TVariant XWSDLAsVariant(const TXWSDLType* Obj, std::string_view PropName);

namespace detail {
// Lets the generic reader (GetPropValue) read schema objects; run once at library load.
LUMO_CORE_API void registerSchemaProperties();
}  // namespace detail

}  // namespace lumo
