#pragma once
// Variants, and the generic read of a published property by name.
//
// A variant holds one value of the kinds published properties have: null, Boolean, integer,
// floating point, text or an object. An object is held by address with the class it was
// stored as, and not owned.
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>

#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/Export.h"

namespace lumo {

// A variant read as a kind it does not hold.
class LUMO_CORE_API EVariantError : public Exception {
public:
  using Exception::Exception;
  ~EVariantError() override;
};

// A property name the object's class does not publish.
class LUMO_CORE_API EPropertyError : public Exception {
public:
  using Exception::Exception;
  ~EPropertyError() override;
};

// An object held by a variant: its address and the class it was stored as.
class TVariantObject {
public:
  template <class T>
  explicit TVariantObject(T* object) noexcept : ptr_(const_cast<void*>(static_cast<const void*>(object))), type_(&typeid(T)) {}
  void* Pointer() const noexcept { return ptr_; }
  const std::type_info& Type() const noexcept { return *type_; }
  // The object when it was stored as a T, else nullptr.
  template <class T>
  T* As() const noexcept {
    return *type_ == typeid(T) ? static_cast<T*>(ptr_) : nullptr;
  }
  bool operator==(const TVariantObject& o) const noexcept { return ptr_ == o.ptr_ && *type_ == *o.type_; }

private:
  void* ptr_;
  const std::type_info* type_;
};

enum class TVarKind : std::uint8_t { Null, Boolean, Integer, Float, String, Object };

class LUMO_CORE_API TVariant {
public:
  using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, TVariantObject>;

  TVariant() noexcept = default;
  TVariant(bool v) : v_(v) {}
  TVariant(std::int32_t v) : v_(std::int64_t{v}) {}
  TVariant(std::int64_t v) : v_(v) {}
  TVariant(double v) : v_(v) {}
  TVariant(std::string v) : v_(std::move(v)) {}
  TVariant(std::string_view v) : v_(std::string(v)) {}
  TVariant(const char* v) : v_(std::string(v)) {}
  TVariant(TVariantObject v) : v_(v) {}
  // An object as the class T; a null pointer gives the null variant.
  template <class T>
  static TVariant FromObject(T* object) {
    return object ? TVariant(TVariantObject(object)) : TVariant();
  }

  TVarKind Kind() const noexcept { return static_cast<TVarKind>(v_.index()); }
  bool IsNull() const noexcept { return Kind() == TVarKind::Null; }
  // Each raises EVariantError when the variant holds another kind.
  bool AsBoolean() const;
  std::int64_t AsInteger() const;
  double AsFloat() const;
  const std::string& AsString() const;
  const TVariantObject& AsObject() const;
  const Value& value() const noexcept { return v_; }

  bool operator==(const TVariant&) const = default;

private:
  Value v_;
};

// Published properties: how a family of classes reads them. A reader answers false when the
// object's class has no published property `name` (compared ignoring ASCII case); it reads
// Booleans as Booleans, the generic read below turns them into text when strings are preferred.
using TPropReader = bool (*)(const TComponent& instance, std::string_view name, TVariant& value);
// Registers the reader for `root` and every class derived from it (the nearest registered
// class decides); registering again replaces it.
LUMO_CORE_API void RegisterPropReader(const TMetaClass& root, TPropReader reader);

// The value of the published property `name` of `instance`. With PreferStrings a Boolean comes
// as its name, "True" or "False"; other kinds come as they are. EPropertyError, naming the
// class and the property, when the class has no such property; a reader's own exceptions
// (reading a null value, say) pass on.
LUMO_CORE_API TVariant GetPropValue(const TComponent& instance, std::string_view name, bool PreferStrings = true);

}  // namespace lumo
