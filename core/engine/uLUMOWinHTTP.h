#pragma once
// WinHTTP's own message texts for its error numbers.
#include <string>

#include "platform/Export.h"

namespace lumo {

// The text of a system error number: WinHTTP's numbers 12000..12184 give WinHTTP's texts
// ("Unspecified error." for those without one), the HTTP stack's 8 and 87 its texts, and any
// other number the operating system's (strerror's).
LUMO_CORE_API std::string WinHttpSysErrorMessage(int ErrorCode);

}  // namespace lumo
