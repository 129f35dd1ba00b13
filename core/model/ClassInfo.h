#pragma once
// Class descriptions of schema classes. Every generated schema class is data: one constant
// ClassInfo (its class reference, ID, own properties in declaration order, code-list values,
// array element class); the base classes do the work by walking these tables.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Component.h"

namespace lumo {

class TXWSDLClass;
struct ClassInfo;

enum class SchemaKind : std::uint8_t {
  Base,     // a core base class (TXWSDLClass, TXWSDLString, TXWSDLEnum, TXWSDLArray, ...): no ID
  Builtin,  // wrapper of an XML Schema built-in type
  Simple,   // derived simple type (simple content, attributes as properties)
  Enum,     // code list
  Record,   // complex content
  Element,  // element class deriving from its type class, adding nothing
  Array,    // repeated element holder
};

inline constexpr std::uint16_t kNoRTTIID = 0xFFFF;
inline constexpr std::uint16_t kRTTISlots = 20000;  // IDs 0..19999

struct PropInfo {
  std::string_view name;  // as declared, e.g. "_type"; the XML name drops one leading '_'
  const ClassInfo* cls;   // declared class; nullptr: not a schema class, skipped by the walks
  bool attribute;         // written as an XML attribute (appended to the attribute-name list)
};

struct ClassInfo : TMetaClass {
  std::uint16_t id;                          // kNoRTTIID for base classes
  SchemaKind kind;
  std::span<const PropInfo> own;             // own object-typed properties, declaration order
  std::uint16_t firstSlot;                   // number of properties all ancestors declare
  std::span<const std::string_view> values;  // code lists: the value table, in table order
  bool open;                                 // code lists: any text accepted
  const ClassInfo* element;                  // arrays: the element class
  // Made by the class generator: its objects hold nothing but their base classes' fields and its
  // constructors do nothing but theirs, so a fresh tree of such classes may be copied as bytes.
  bool generated = false;

  // Ancestors are ClassInfo up to TXWSDLClass::Meta, whose parent is TComponent::Meta.
  std::size_t propCount() const noexcept { return firstSlot + own.size(); }
};

// Virtual constructor used in generated tables.
template <class T>
TComponent* schemaCreate(TComponent* owner) {
  return new T(owner);
}

// Declares a schema class's description and its constructors. A class is made only through
// its public constructor (owner); the protected one passes the most-derived description down
// so that the base constructor builds the children of the class really being made.
#define LUMO_SCHEMA_CLASS(Class, Base)                                         \
public:                                                                        \
  static const ::lumo::ClassInfo Meta;                                         \
  const ::lumo::TMetaClass& ClassType() const override { return Meta; }        \
  explicit Class(::lumo::TComponent* owner) : Class(owner, Meta) {}            \
                                                                               \
protected:                                                                     \
  Class(::lumo::TComponent* owner, const ::lumo::ClassInfo& ci) : Base(owner, ci) {} \
                                                                               \
public:

}  // namespace lumo
