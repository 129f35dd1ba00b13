#pragma once
// The error record every call reports through, and the fixed table it is filled from.
#include <cstdint>
#include <string>

#include "platform/Export.h"

namespace lumo {

struct TLUMOError {
  std::uint16_t EType = 0;  // 0 no error, 1 service warning, 2 service failure, 3 HTTP, 4 XML, 5 aborted, 6 local
  std::string ECode = "0";
  std::string EStr;
  bool operator==(const TLUMOError&) const = default;
};

inline constexpr int kLUMOErrorCount = 14;

// Entry `index` of the table (0..13); Exception naming the index otherwise.
LUMO_CORE_API TLUMOError ErrorTable(int index);

// Fills `err` from entry `index`; `code` replaces the entry's code when not empty; a detail that is
// not blank is appended as " : " + detail. Answers index == 0. An index outside 0..13 raises
// Exception naming the index and leaves `err` as it was.
LUMO_CORE_API bool setLUMOError(TLUMOError& err, int index, const std::string& detail = {},
                                const std::string& code = {});

}  // namespace lumo
