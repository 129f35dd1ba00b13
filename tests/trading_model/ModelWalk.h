#pragma once
// Walks over schema trees shared by the schema model tests.
#include <gtest/gtest.h>

#include <string>

#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLIntf.h"

namespace lumo::test {

// Objects in a tree: the root, everything it owns, and the elements of its arrays (which
// have no component owner).
inline std::size_t CountObjects(const TComponent& c) {
  std::size_t n = 1;
  for (int i = 0; i < c.ComponentCount(); ++i) n += CountObjects(*c.Components(i));
  if (auto* a = dynamic_cast<const TXWSDLArray*>(&c))
    for (int i = 0; i < a->Count(); ++i) n += CountObjects(*a->Get(i));
  return n;
}

// Every object of a fresh tree is owned by the one above it and holds nothing.
inline void ExpectFreshTree(const TXWSDLClass& o) {
  ASSERT_TRUE(o.IsNull()) << o.ClassName();
  for (std::size_t k = 0; k < o.childCount(); ++k) {
    const TXWSDLClass* c = o.child(k);
    ASSERT_NE(c, nullptr) << o.ClassName() << " slot " << k;
    ASSERT_EQ(c->Owner(), &o);
    ExpectFreshTree(*c);
  }
}

// A canonical text of what a tree holds: every property by name, values with their text,
// arrays with their elements. Equal dumps mean equal contents.
inline void Dump(const TXWSDLClass& o, std::string& out) {
  out += o.ClassName();
  if (auto* v = dynamic_cast<const TXWSDLType*>(&o)) {
    out += v->IsNull() ? "~" : "=" + v->GetW3CValue();
  }
  if (auto* a = dynamic_cast<const TXWSDLArray*>(&o)) {
    out += "[";
    for (int i = 0; i < a->Count(); ++i) {
      Dump(*a->Get(i), out);
      out += ",";
    }
    out += "]";
  }
  if (o.childCount() == 0) return;
  TLUMORTTIScope r(o);
  out += "{";
  for (std::size_t k = 0; k < o.childCount(); ++k) {
    out += r->PropList[k].Name;
    out += ":";
    if (const TXWSDLClass* c = o.child(k))
      Dump(*c, out);
    else
      out += "nil";
    out += ";";
  }
  out += "}";
}

inline std::string Dump(const TXWSDLClass& o) {
  std::string s;
  Dump(o, s);
  return s;
}

}  // namespace lumo::test
