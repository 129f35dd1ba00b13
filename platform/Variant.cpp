/*
 * Finds and calls the reader that fetches a component's published property by name, and does the
 * checked reads of a variant. Readers sit in one process-wide list, keyed by root class and
 * guarded by a mutex; registration writes it, and a property read looks up its reader there first.
 */
#include "platform/Variant.h"

#include <mutex>
#include <vector>

namespace lumo {

EVariantError::~EVariantError() = default;
EPropertyError::~EPropertyError() = default;

namespace {

template <class T>
const T& held(const TVariant::Value& v) {
  // No conversion takes place: an integer read as a float throws.
  if (const T* p = std::get_if<T>(&v)) return *p;
  throw EVariantError("Invalid variant type conversion");
}

struct Readers {
  std::mutex m;
  std::vector<std::pair<const TMetaClass*, TPropReader>> list;
};
Readers& readers() {
  static Readers* r = new Readers;  // never freed: read by any thread until the process ends
  return *r;
}

// Climbs from the class through its parents and scans the list at each step, so a derived class's
// reader wins over its base's whatever order they were registered in.
TPropReader readerFor(const TMetaClass& cls) {
  Readers& r = readers();
  std::lock_guard g(r.m);
  for (const TMetaClass* c = &cls; c; c = c->parent)
    for (const auto& [root, reader] : r.list)
      if (root == c) return reader;
  return nullptr;
}

}  // namespace

bool TVariant::AsBoolean() const { return held<bool>(v_); }
std::int64_t TVariant::AsInteger() const { return held<std::int64_t>(v_); }
double TVariant::AsFloat() const { return held<double>(v_); }
const std::string& TVariant::AsString() const { return held<std::string>(v_); }
const TVariantObject& TVariant::AsObject() const { return held<TVariantObject>(v_); }

void RegisterPropReader(const TMetaClass& root, TPropReader reader) {
  Readers& r = readers();
  std::lock_guard g(r.m);
  for (auto& e : r.list)
    if (e.first == &root) {
      e.second = reader;
      return;
    }
  r.list.emplace_back(&root, reader);
}

TVariant GetPropValue(const TComponent& instance, std::string_view name, bool PreferStrings) {
  TVariant value;
  // The list's mutex is released again before the reader runs, so a reader may call GetPropValue
  // itself.
  const TPropReader reader = readerFor(instance.ClassType());
  if (!reader || !reader(instance, name, value))
    throw EPropertyError("Property " + std::string(name) + " of " + std::string(instance.ClassName()) +
                         " does not exist");
  if (PreferStrings && value.Kind() == TVarKind::Boolean) return TVariant(value.AsBoolean() ? "True" : "False");
  return value;
}

}  // namespace lumo
