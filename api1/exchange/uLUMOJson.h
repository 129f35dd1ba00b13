#pragma once
// JSON replies as XML documents, so that the one XML reader reads every reply.
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace lumo {

class TStream;

// Converts the JSON text in Stream (from its position to its end) into the bytes of an XML
// document: exactly `<?xml version="1.0" encoding="UTF-8"?>`, then the element RootName
// holding the top object's members, with no whitespace added. A member becomes one element
// named like it per value: an object holds its members, an array gives one element per item
// (an object item its members, a scalar its text, an array item nothing) and none when empty,
// a scalar its text. Strings keep their characters with '&', '<' and '>' escaped; integers
// keep their digits; other numbers are written with at most 15 significant digits and no
// trailing zeros, but for one beyond the range of a double, which keeps its text; true, false
// and null as those words. Members come in the reply's order; of
// equal names in one object only the last member counts.
//
// Input starting FF FE is UTF-16LE, any other UTF-8 (a byte-order mark does not parse). The
// parse is strict and stops after the first complete value; text that does not parse, an
// empty stream, a top value that is no object, or nesting deeper than 32 levels give the root
// element empty ("<R></R>"). EConvertError when the document would hold a member name that
// is no XML name without a colon, or a character XML 1.0 forbids (a control character but
// TAB, LF and CR; an unpaired surrogate; U+FFFE, U+FFFF), or when RootName is no such name.
// The stream is left at its end.
LUMO_API1_API std::string JsonStreamToUTF8XMLString(TStream& Stream, std::string_view RootName);

}  // namespace lumo
