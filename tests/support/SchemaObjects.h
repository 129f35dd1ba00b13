#pragma once
// Schema classes and objects by registered name, as the schema model tests look at them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLIntf.h"
#include "tests/support/Thrown.h"

namespace lumo::test {

// A new object of the class registered as `name`; null when that class is no T.
template <class T = TXWSDLClass>
std::unique_ptr<T> Make(std::string_view name) {
  std::unique_ptr<TComponent> c(FindClass(name).Create(nullptr));
  auto* t = dynamic_cast<T*>(c.get());
  if (t) c.release();
  return std::unique_ptr<T>(t);
}

inline std::unique_ptr<TXWSDLEnum> MakeEnum(std::string_view name) { return Make<TXWSDLEnum>(name); }

// The registered classes whose names start with `prefix`, in registration order.
inline std::vector<const ClassInfo*> Registered(std::string_view prefix) {
  std::vector<const ClassInfo*> out;
  for (const TMetaClass* m : RegisteredClasses())
    if (m->name.starts_with(prefix)) out.push_back(static_cast<const ClassInfo*>(m));
  return out;
}

inline std::vector<std::string_view> RegisteredNames(std::string_view prefix) {
  std::vector<std::string_view> out;
  for (const ClassInfo* c : Registered(prefix)) out.push_back(c->name);
  return out;
}

// How a sample's table writes class names.
using ShortName = std::function<std::string(std::string_view)>;

// Drops `prefix` from the names that have it.
inline ShortName DropPrefix(std::string prefix) {
  return [p = std::move(prefix)](std::string_view n) {
    return std::string(n.starts_with(p) ? n.substr(p.size()) : n);
  };
}

// Drops whatever unit prefix ("TeBay…_") a name has.
inline std::string DropUnitPrefix(std::string_view n) {
  const auto u = n.find('_');
  return std::string(n.starts_with("TeBay") && u != n.npos ? n.substr(u + 1) : n);
}

// Every property, ancestors first, as "name:class" joined by commas; '@' marks an attribute.
inline std::string PropsText(const TXWSDLClass& o, const ShortName& shortName) {
  std::string props;
  TLUMORTTIScope r(o);
  for (const TLUMORTTIProp& p : r->PropList) {
    if (!props.empty()) props += ",";
    props += std::string(p.Name) + ":" + shortName(p.ClassType->name) + (p.Attribute ? "@" : "");
  }
  return props;
}

// The object's attribute-name list, joined by commas.
inline std::string AttributesText(const TXWSDLClass& o) {
  std::string attrs;
  for (const std::string& a : o.AttributeNames()) attrs += (attrs.empty() ? "" : ",") + a;
  return attrs;
}

// A sample class by its full name: registered with `id` below `parent`, and an object made by
// name that presents the name and ID and has these properties and attributes. `made` gets the
// object.
inline void ExpectSampleClass(const std::string& name, unsigned id, std::string_view parent,
                              std::string_view props, std::string_view attributes,
                              const ShortName& shortName, std::unique_ptr<TXWSDLClass>& made) {
  const TMetaClass* m = GetClass(name);
  ASSERT_NE(m, nullptr) << name;
  const auto& ci = *static_cast<const ClassInfo*>(m);
  EXPECT_EQ(ci.id, id);
  ASSERT_NE(ci.parent, nullptr);
  EXPECT_EQ(shortName(ci.parent->name), parent);

  made = Make(name);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassName(), name);
  EXPECT_EQ(made->getRTTIID(), id);
  EXPECT_EQ(PropsText(*made, shortName), props);
  EXPECT_EQ(AttributesText(*made), attributes);
}

// One child per slot, each owned by the object.
inline void ExpectChildrenOwned(const TXWSDLClass& o) {
  for (std::size_t k = 0; k < o.childCount(); ++k) {
    ASSERT_NE(o.child(k), nullptr) << k;
    EXPECT_EQ(o.child(k)->Owner(), &o);
  }
}

// An empty array of the class `element`.
inline void ExpectEmptyArrayOf(const TXWSDLClass& o, const std::string& element) {
  auto* a = dynamic_cast<const TXWSDLArray*>(&o);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetElementClassName(), element);
  EXPECT_EQ(a->Count(), 0);
}

}  // namespace lumo::test
