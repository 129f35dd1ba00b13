#pragma once
// GUIDs drawn from the system's cryptographic random source (random, version 4).
#include <cstdint>
#include <string>

#include "platform/Export.h"

namespace lumo {

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0, D3 = 0;
  std::uint8_t D4[8] = {};
};

// Exception when the random source fails.
LUMO_CORE_API TGUID CreateGUID();
// The registry form: upper-case hexadecimal digits in groups 8-4-4-4-12 between braces.
LUMO_CORE_API std::string GUIDToString(const TGUID& g);

}  // namespace lumo
