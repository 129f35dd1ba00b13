#include "core/engine/uLUMOWinHTTP.h"

#include "platform/http/HttpEngine.h"

namespace lumo {

std::string WinHttpSysErrorMessage(int ErrorCode) {
  // The system's own texts: those of WinHTTP's numbers and of the few others the stack gives.
  const std::string_view text = http::ErrorText(static_cast<std::uint32_t>(ErrorCode));
  if (ErrorCode < 12000 || ErrorCode > 12184 || !text.empty()) return std::string(text);
  return "Unspecified error.";
}

}  // namespace lumo
