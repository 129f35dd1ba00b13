#include "platform/Exceptions.h"

#include <cstring>

namespace lumo {
// Out-of-line destructors anchor the vtables and type information in this library.
Exception::~Exception() = default;
EConvertError::~EConvertError() = default;
EListError::~EListError() = default;
EFOpenError::~EFOpenError() = default;
EFCreateError::~EFCreateError() = default;
EReadError::~EReadError() = default;
EIniFileException::~EIniFileException() = default;
EAbstractError::~EAbstractError() = default;
EInvalidCast::~EInvalidCast() = default;
EClassNotFound::~EClassNotFound() = default;
EComponentError::~EComponentError() = default;

std::string SysErrorMessage(int code) {
  char buf[256];
  // The GNU form answers its own text or one it wrote into `buf`.
  return strerror_r(code, buf, sizeof buf);
}
}  // namespace lumo
