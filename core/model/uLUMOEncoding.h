#pragma once
// Base64 text (RFC 4648 alphabet, "=" padding) in lines of 64 characters separated by CR LF.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/Streams.h"

namespace lumo {

// `lineBreaks` false: one line.
LUMO_CORE_API std::string Base64Encode(std::span<const std::uint8_t> bytes, bool lineBreaks = true);
// Whitespace (CR, LF, TAB, blank) is skipped anywhere and padding may be left out; any other
// character outside the alphabet, data after padding or a dangling character raise
// EConvertError("Invalid base64 text").
LUMO_CORE_API std::string Base64Decode(std::string_view text);

// The stream's whole content as base64 text; the stream is moved to its start.
LUMO_CORE_API std::string LUMO_EncodeStreamToBase64UnicodeString(TMemoryStream& stream);
// Replaces the stream's content with the decoded bytes, position 0. On invalid text the
// stream is left as it was.
LUMO_CORE_API void LUMO_DecodeBase64UnicodeStringToStream(std::string_view text, TMemoryStream& stream);

}  // namespace lumo
