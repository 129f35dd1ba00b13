#include "platform/Exceptions.h"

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
}  // namespace lumo
