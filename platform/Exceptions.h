#pragma once
// The run-time's exception classes. Messages are the texts callers see, used as they stand.
#include <stdexcept>
#include <string>

#include "platform/Export.h"

namespace lumo {

class LUMO_CORE_API Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  ~Exception() override;
  std::string Message() const { return what(); }
};

// Text that is no value of the wanted type.
class LUMO_CORE_API EConvertError : public Exception {
public:
  using Exception::Exception;
  ~EConvertError() override;
};

// A list index out of range, or an element a list refuses.
class LUMO_CORE_API EListError : public Exception {
public:
  using Exception::Exception;
  ~EListError() override;
};

// A file that cannot be opened or created.
class LUMO_CORE_API EFOpenError : public Exception {
public:
  using Exception::Exception;
  ~EFOpenError() override;
};
class LUMO_CORE_API EFCreateError : public Exception {
public:
  using Exception::Exception;
  ~EFCreateError() override;
};

class LUMO_CORE_API EReadError : public Exception {
public:
  using Exception::Exception;
  ~EReadError() override;
};

class LUMO_CORE_API EIniFileException : public Exception {
public:
  using Exception::Exception;
  ~EIniFileException() override;
};

// An operation a base class leaves to its descendants.
class LUMO_CORE_API EAbstractError : public Exception {
public:
  using Exception::Exception;
  ~EAbstractError() override;
};

// An object taken as a class it is not.
class LUMO_CORE_API EInvalidCast : public Exception {
public:
  using Exception::Exception;
  ~EInvalidCast() override;
};

// A class name the registry does not know.
class LUMO_CORE_API EClassNotFound : public Exception {
public:
  using Exception::Exception;
  ~EClassNotFound() override;
};

// A component put where it cannot go: under an owner it contains, or while a container holds it.
class LUMO_CORE_API EComponentError : public Exception {
public:
  using Exception::Exception;
  ~EComponentError() override;
};

// The operating system's message text for an error number, as strerror gives it.
LUMO_CORE_API std::string SysErrorMessage(int code);

}  // namespace lumo
