#include "core/model/xWSDLIntf.h"

#include <algorithm>

#include "core/model/uLUMORTTI.h"
#include "platform/AnsiText.h"
#include "platform/Exceptions.h"

namespace lumo {

#define LUMO_SCHEMA_BASE_IMPL(Class, Parent)                                                      \
  const ClassInfo Class::Meta{{#Class, &Parent::Meta, nullptr}, kNoRTTIID, SchemaKind::Base, {}, \
                              0,       {},            false,   nullptr};

LUMO_SCHEMA_BASE_IMPL(TXWSDLClass, TComponent)
LUMO_SCHEMA_BASE_IMPL(TXWSDLType, TXWSDLClass)
LUMO_SCHEMA_BASE_IMPL(TXWSDLString, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLAnyURI, TXWSDLString)
LUMO_SCHEMA_BASE_IMPL(TXWSDLToken, TXWSDLString)
LUMO_SCHEMA_BASE_IMPL(TXWSDLTime, TXWSDLString)
LUMO_SCHEMA_BASE_IMPL(TXWSDLDate, TXWSDLString)
LUMO_SCHEMA_BASE_IMPL(TXWSDLDuration, TXWSDLString)
LUMO_SCHEMA_BASE_IMPL(TXWSDLEnum, TXWSDLString)
LUMO_SCHEMA_BASE_IMPL(TXWSDLBoolean, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLInt, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLInteger, TXWSDLInt)
LUMO_SCHEMA_BASE_IMPL(TXWSDLPositiveInt, TXWSDLInt)
LUMO_SCHEMA_BASE_IMPL(TXWSDLPositiveInteger, TXWSDLInt)
LUMO_SCHEMA_BASE_IMPL(TXWSDLLong, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLSingle, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLFloat, TXWSDLSingle)
LUMO_SCHEMA_BASE_IMPL(TXWSDLDouble, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLDecimal, TXWSDLDouble)
LUMO_SCHEMA_BASE_IMPL(TXWSDLDateTime, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLArray, TXWSDLClass)
LUMO_SCHEMA_BASE_IMPL(TXWSDLStream, TXWSDLType)
LUMO_SCHEMA_BASE_IMPL(TXWSDLBase64Binary, TXWSDLStream)

namespace {

[[noreturn]] void raiseIdOutOfRange(const ClassInfo& ci) {
  throw Exception("Class ID " + std::to_string(ci.id) + " of " + std::string(ci.name) +
                  " is out of range");
}

}  // namespace

// ---- TXWSDLClass -------------------------------------------------------------------------

TXWSDLClass::TXWSDLClass(TComponent* owner, const ClassInfo& ci) : TComponent(owner), info_(&ci) {
  if (ci.id >= kRTTISlots) raiseIdOutOfRange(ci);
  const std::size_t n = ci.propCount();
  if (n == 0) return;  // values without attributes: nothing to build, no cache entry needed
  slots_ = std::make_unique<TXWSDLClass*[]>(n);
  ReserveComponents(n);  // one allocation for the owned-children list, not one per growth step
  TLUMORTTIScope scope(*this);
  const auto& props = scope->PropList;
  for (std::size_t k = 0; k < props.size(); ++k) {
    const TLUMORTTIProp& p = props[k];
    if (p.Attribute) SetPropertyAsAttribute(p.Name);
    if (p.ClassType && !slots_[k] && p.ClassType->InheritsFrom(TXWSDLClass::Meta))
      slots_[k] = static_cast<TXWSDLClass*>(p.ClassType->Create(this));
  }
}

TXWSDLClass::~TXWSDLClass() {
  destroying_ = true;
  DestroyComponents();  // while this object is still whole
  if (auto* o = dynamic_cast<TXWSDLClass*>(Owner()); o && !o->destroying_) o->forgetChild(this);
}

void TXWSDLClass::RegisterClass(const ClassInfo& c) {
  if (c.id >= kRTTISlots) raiseIdOutOfRange(c);
  lumo::RegisterClass(c);
}

const PropInfo& TXWSDLClass::propAt(std::size_t slot) const noexcept {
  const ClassInfo* c = info_;
  while (c->firstSlot > slot) c = static_cast<const ClassInfo*>(c->parent);
  return c->own[slot - c->firstSlot];
}

void TXWSDLClass::setChild(std::size_t slot, TXWSDLClass* v) {
  if (slot >= childCount())
    throw EListError("Property index out of bounds (" + std::to_string(slot) + ")");
  const PropInfo& p = propAt(slot);
  if (v && (!p.cls || !v->InheritsFrom(*p.cls)))
    throw EInvalidCast("Invalid class typecast: " + std::string(v->ClassName()) + " as " +
                       std::string(ClassName()) + "." + std::string(p.name));
  TXWSDLClass* old = slots_[slot];
  if (old == v) return;
  slots_[slot] = v;
  if (old && old->Owner() != this && !holdsChild(old)) RemoveFreeNotification(old);
  if (v && v->Owner() != this) FreeNotification(v);
}

bool TXWSDLClass::holdsChild(const void* c) const noexcept {
  for (std::size_t k = 0, n = childCount(); k < n; ++k)
    if (static_cast<const void*>(slots_[k]) == c) return true;
  return false;
}

void TXWSDLClass::forgetChild(const void* c) noexcept {
  for (std::size_t k = 0, n = childCount(); k < n; ++k)
    if (static_cast<const void*>(slots_[k]) == c) slots_[k] = nullptr;
}

void TXWSDLClass::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component && !destroying_)
    forgetChild(static_cast<const void*>(component));
}

void TXWSDLClass::clearChildren() {
  if (childCount() == 0) return;
  TLUMORTTIScope scope(*this);
  const auto& props = scope->PropList;
  for (std::size_t k = 0; k < props.size(); ++k)
    if (TXWSDLClass* c = slots_[k]; c && props[k].ClassType) c->Clear();
}

void TXWSDLClass::Clear() {
  xmlns_.clear();
  clearChildren();
}

bool TXWSDLClass::IsNull() const {
  if (childCount() == 0) return true;
  TLUMORTTIScope scope(*this);
  const auto& props = scope->PropList;
  for (std::size_t k = 0; k < props.size(); ++k) {
    const TXWSDLClass* c = slots_[k];
    if (!c || !props[k].ClassType || PropertyIsAttribute(props[k].Name)) continue;
    if (!c->IsNull()) return false;
  }
  return true;
}

bool TXWSDLClass::PropertyIsAttribute(std::string_view name) const noexcept {
  if (!attrs_) return false;
  return std::any_of(attrs_->begin(), attrs_->end(),
                     [&](const std::string& a) { return SameTextAscii(a, name); });
}

void TXWSDLClass::SetPropertyAsAttribute(std::string_view name) {
  if (!attrs_) attrs_ = std::make_unique<std::vector<std::string>>();
  attrs_->emplace_back(name);
}

void TXWSDLClass::SetAttributeAsProperty(std::string_view name) {
  if (!attrs_) return;
  for (std::string& a : *attrs_) {
    if (SameTextAscii(a, name)) {
      a.clear();
      return;
    }
  }
}

std::span<const std::string> TXWSDLClass::AttributeNames() const noexcept {
  if (!attrs_) return {};
  return {attrs_->data(), attrs_->size()};
}

void TXWSDLClass::raiseIsNull() const { throw Exception(std::string(ClassName()) + " is Null"); }

// ---- TXWSDLType --------------------------------------------------------------------------

void TXWSDLType::Clear() {
  clearChildren();  // a reused value must not keep the last attribute values
  w3c_.clear();
  isNull_ = true;
  valueIsXML_ = false;
}

std::string TXWSDLType::GetW3CValue() const {
  if (IsNull()) raiseIsNull();
  return w3c_;
}

void TXWSDLType::SetW3CValue(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  w3c_.assign(text.substr(b, e - b));
  isNull_ = false;
}

// ---- TXWSDLEnum --------------------------------------------------------------------------

TXWSDLEnum::TXWSDLEnum(TComponent* owner, const ClassInfo& ci)
    : TXWSDLString(owner, ci), table_(ci.values), open_(ci.open) {}

void TXWSDLEnum::SetEnumArray(std::span<const std::string_view> table, bool open) noexcept {
  table_ = table;
  open_ = open;
}

void TXWSDLEnum::SetW3CValue(std::string_view text) {
  if (!open_ && std::find(table_.begin(), table_.end(), text) == table_.end())
    throw Exception(" Enum Value Undefined - " + std::string(ClassName()) + " : " + std::string(text));
  TXWSDLString::SetW3CValue(text);
}

}  // namespace lumo
