#include "core/engine/uLUMOWinHTTP.h"

#include "platform/Exceptions.h"
#include "platform/http/HttpEngine.h"

namespace lumo {

std::string WinHttpSysErrorMessage(int ErrorCode) {
  // WinHTTP's texts for its numbers, and the stack's for the two others it reports (8, 87);
  // any other number is the operating system's.
  const std::string_view text = http::ErrorText(static_cast<std::uint32_t>(ErrorCode));
  if (!text.empty()) return std::string(text);
  if (ErrorCode < 12000 || ErrorCode > 12184) return SysErrorMessage(ErrorCode);
  return "Unspecified error.";
}

}  // namespace lumo
