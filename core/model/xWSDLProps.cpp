/*
 * Reads a schema object's properties by name and hands back variants. Control enters at
 * XWSDLAsVariant, which drops null objects and passes the rest to GetPropValue; that reaches
 * readSchemaProperty through the registration made by registerSchemaProperties, so registration
 * has to come before the first read. The reader climbs from the object's class to TXWSDLClass,
 * trying the child objects of each class and then its table of getters. The tables are constant,
 * so reads share no changing state here.
 */
#include "core/model/xWSDLProps.h"

#include <span>

#include "platform/AnsiText.h"

namespace lumo {

namespace {

// A published property that is no schema object: its name and how to read it.
struct ValueProp {
  std::string_view name;
  // A plain function pointer, which lets captureless lambdas fill constexpr tables. The getter may
  // throw: Value of a TXWSDLInt raises EConvertError when its text is no integer.
  TVariant (*get)(const TXWSDLClass& obj);
};

// The downcast is unchecked. It holds because a table is reached only through the Meta it is
// paired with in kPublished, so a getter must cast to that same class or one of its ancestors.
template <class T>
const T& as(const TXWSDLClass& o) {
  return static_cast<const T&>(o);
}

constexpr ValueProp kClass[] = {
    {"Xmlns", [](const TXWSDLClass& o) { return TVariant(o.Xmlns()); }},
};
constexpr ValueProp kType[] = {
    {"ValueIsXML", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLType>(o).ValueIsXML()); }},
    {"W3CStringValue", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLType>(o).W3CStringValue()); }},
};
constexpr ValueProp kString[] = {
    {"Value", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLString>(o).GetValue()); }},
};
constexpr ValueProp kBoolean[] = {
    {"Value", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLBoolean>(o).GetValue()); }},
};
constexpr ValueProp kInt[] = {
    {"Value", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLInt>(o).GetValue()); }},
};
constexpr ValueProp kLong[] = {
    {"Value", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLLong>(o).GetValue()); }},
};
constexpr ValueProp kSingle[] = {
    {"Value", [](const TXWSDLClass& o) { return TVariant(static_cast<double>(as<TXWSDLSingle>(o).GetValue())); }},
};
constexpr ValueProp kDouble[] = {
    {"Value", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLDouble>(o).GetValue()); }},
};
constexpr ValueProp kDateTime[] = {
    {"AsGMTDateTime", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLDateTime>(o).AsGMTDateTime()); }},
    {"AsLocalDateTime", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLDateTime>(o).AsLocalDateTime()); }},
};
constexpr ValueProp kStream[] = {
    {"FileName", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLStream>(o).FileName()); }},
    {"MimeType", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLStream>(o).MimeType()); }},
    {"Encoding", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLStream>(o).Encoding()); }},
    {"Value", [](const TXWSDLClass& o) { return TVariant::FromObject(&as<TXWSDLStream>(o).Value()); }},
};
constexpr ValueProp kBase64[] = {
    {"Encode", [](const TXWSDLClass& o) { return TVariant(as<TXWSDLBase64Binary>(o).Encode()); }},
};

// Beside each class description that publishes such properties, its table (own properties
// only: the walk below goes up the ancestors).
struct Published {
  const ClassInfo* cls;
  std::span<const ValueProp> props;
};
// A new table has no effect until it is paired with its class here.
constexpr Published kPublished[] = {
    {&TXWSDLClass::Meta, kClass},       {&TXWSDLType::Meta, kType},         {&TXWSDLString::Meta, kString},
    {&TXWSDLBoolean::Meta, kBoolean},   {&TXWSDLInt::Meta, kInt},           {&TXWSDLLong::Meta, kLong},
    {&TXWSDLSingle::Meta, kSingle},     {&TXWSDLDouble::Meta, kDouble},     {&TXWSDLDateTime::Meta, kDateTime},
    {&TXWSDLStream::Meta, kStream},     {&TXWSDLBase64Binary::Meta, kBase64},
};

std::span<const ValueProp> publishedBy(const ClassInfo& ci) {
  // Descriptions are matched by address, not by name. A class without a table yields an empty
  // span, and the walk simply moves on to its parent.
  for (const Published& p : kPublished)
    if (p.cls == &ci) return p.props;
  return {};
}

// The nearest class first, as its declarations hide its ancestors'.
bool readSchemaProperty(const TComponent& instance, std::string_view name, TVariant& value) {
  const auto& obj = static_cast<const TXWSDLClass&>(instance);
  // The InheritsFrom test ends the walk above TXWSDLClass, which also keeps the cast to ClassInfo
  // below to descriptions of schema classes.
  for (const TMetaClass* m = &obj.ClassType(); m && m->InheritsFrom(TXWSDLClass::Meta); m = m->parent) {
    const auto& ci = static_cast<const ClassInfo&>(*m);
    for (std::size_t k = 0; k < ci.own.size(); ++k) {
      if (!SameTextAscii(ci.own[k].name, name)) continue;
      // k counts within this class only, so firstSlot shifts it to the object's overall child
      // numbering: with firstSlot 3, the second own property is child 4.
      value = TVariant::FromObject(obj.child(ci.firstSlot + k));
      return true;
    }
    for (const ValueProp& p : publishedBy(ci)) {
      if (!SameTextAscii(p.name, name)) continue;
      value = p.get(obj);
      return true;
    }
  }
  // value is left untouched when no class in the chain knows the name.
  return false;
}

}  // namespace

TVariant XWSDLAsVariant(const TXWSDLType* Obj, std::string_view PropName) {
  // Tested before the name is looked up, so even an unknown name gives an empty variant on a null
  // object.
  if (!Obj || Obj->IsNull()) return {};
  return GetPropValue(*Obj, PropName, true);
}

namespace detail {
void registerSchemaProperties() { RegisterPropReader(TXWSDLClass::Meta, &readSchemaProperty); }
}  // namespace detail

}  // namespace lumo
