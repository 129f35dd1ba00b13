#pragma once
// Name-value pairs of a schema object, for the query of an HTTP GET.
#include <atomic>
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace lumo {

class TXWSDLClass;

// The object's set values as "name=value" + Separator each, depth first in property order.
// A name is the property's path: "Version", "ChannelDescriptor(0).ChannelType",
// "ChannelDescriptor(1).EventType(0)" (indices count every item, also one that writes
// nothing). Values are percent-encoded (PNVEncode); names stand as they are. Null values and
// empty arrays write nothing. A non-null record held directly by a record raises
// "XWSDLObjectToPNVInternal TXWSDLClass Not Implemented". With PAbort set, an object not yet
// entered writes nothing.
LUMO_API1_API std::string XWSDLObjectToPNV(const TXWSDLClass& Obj, std::string_view Separator,
                                           const std::atomic<bool>* PAbort);

// Percent-encoding for a URL query: letters, digits, '-', '.', '_' and '~' stand as they are;
// every other byte of the UTF-8 text is written "%XX", upper-case hexadecimal.
LUMO_API1_API std::string PNVEncode(std::string_view Value);
// The same, appended to `out`.
LUMO_API1_API void PNVEncodeTo(std::string& out, std::string_view Value);

}  // namespace lumo
