#include "core/model/xWSDLIntf.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

struct TXWSDLClass::Side : TComponent::Attachment {
  std::string xmlns;
  std::vector<std::string> attributes;      // with fOwnAttributes
  std::span<const std::string_view> table;  // with fOwnTable
  bool open = false;
  TXWSDLClass* parent = nullptr;  // without fParentIsOwner
};

TXWSDLClass::TXWSDLClass(TComponent* owner, const ClassInfo& ci) : TComponent(owner) {
  if (ci.id >= kRTTISlots) raiseIdOutOfRange(ci);
  const std::size_t n = ci.propCount();
  if (n == 0) return;  // values without attributes: nothing to build, no cache entry needed
  if (n > UINT16_MAX)
    throw Exception("Class " + std::string(ci.name) + " has more than 65535 properties");
  // One block for the slots and the owned-children list, which will hold the n children.
  reserveComponentsWithPrefix(n, static_cast<std::uint16_t>(n));
  TLUMORTTIScope scope(ci);  // ClassType() answers a base's until the constructors are done
  const auto& props = scope->PropList;
  for (std::size_t k = 0; k < props.size(); ++k) {
    const TLUMORTTIProp& p = props[k];
    if (p.Attribute) set(fClassAttributes, true);
    if (p.Built && !slots()[k]) {
      auto* c = static_cast<TXWSDLClass*>(p.ClassType->Create(this));
      slots()[k] = c;
    }
  }
}

TXWSDLClass::~TXWSDLClass() {
  set(fDestroying, true);
  DestroyComponents();  // while this object is still whole
  // Only an object deleted on its own still has an owner; in a tree's teardown it has none.
  if (Owner())
    if (auto* o = dynamic_cast<TXWSDLClass*>(Owner()); o && !o->has(fDestroying)) o->forgetChild(this);
}

void TXWSDLClass::RegisterClass(const ClassInfo& c) {
  if (c.id >= kRTTISlots) raiseIdOutOfRange(c);
  lumo::RegisterClass(c);
}

TXWSDLClass::Side* TXWSDLClass::side() const noexcept { return static_cast<Side*>(attachment()); }

TXWSDLClass::Side& TXWSDLClass::makeSide() {
  if (Side* s = side()) return *s;
  auto s = std::make_unique<Side>();
  Side& ref = *s;
  setAttachment(std::move(s));
  return ref;
}

const std::string& TXWSDLClass::Xmlns() const noexcept {
  static const std::string empty;
  const Side* s = side();
  return s ? s->xmlns : empty;
}

void TXWSDLClass::SetXmlns(std::string v) {
  if (v.empty() && !side()) return;  // copies of trees set empty names everywhere
  makeSide().xmlns = std::move(v);
}

// The reader sets the parent of every object it enters; mostly that is the owner, which then
// needs no storage of its own. Array elements have no owner: theirs goes to the side block.
TXWSDLClass* TXWSDLClass::ParentClass() const noexcept {
  if (has(fParentIsOwner)) return static_cast<TXWSDLClass*>(Owner());
  const Side* s = side();
  return s ? s->parent : nullptr;
}

void TXWSDLClass::SetParentClass(TXWSDLClass* p) {
  if (p && p == Owner()) {
    if (Side* s = side()) s->parent = nullptr;
  } else if (Side* s = p ? &makeSide() : side()) {
    s->parent = p;
  }
  set(fParentIsOwner, p && p == Owner());
}

void TXWSDLClass::OwnedComponentDestroying(TComponent* c) {
  // A caller's DestroyComponents must not leave slots pointing at freed children; in the
  // object's own teardown the slots go with it.
  if (!has(fDestroying)) forgetChild(c);
}

void TXWSDLClass::LeavingOwner() {
  if (!has(fParentIsOwner)) return;
  makeSide().parent = static_cast<TXWSDLClass*>(Owner());
  set(fParentIsOwner, false);
}

const PropInfo& TXWSDLClass::propAt(std::size_t slot) const noexcept {
  const ClassInfo* c = &classInfo();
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
  TXWSDLClass* old = slots()[slot];
  if (old == v) return;
  slots()[slot] = v;
  if (old && old->Owner() != this && !holdsChild(old)) RemoveFreeNotification(old);
  if (v && v->Owner() != this) FreeNotification(v);
}

bool TXWSDLClass::holdsChild(const void* c) const noexcept {
  TXWSDLClass* const* s = slots();
  for (std::size_t k = 0, n = childCount(); k < n; ++k)
    if (static_cast<const void*>(s[k]) == c) return true;
  return false;
}

void TXWSDLClass::forgetChild(const void* c) noexcept {
  TXWSDLClass** s = slots();
  for (std::size_t k = 0, n = childCount(); k < n; ++k)
    if (static_cast<const void*>(s[k]) == c) s[k] = nullptr;
}

void TXWSDLClass::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component && !has(fDestroying))
    forgetChild(static_cast<const void*>(component));
}

void TXWSDLClass::clearChildren() {
  const std::size_t n = childCount();
  if (n == 0) return;
  TLUMORTTIScope scope(classInfo());
  const TLUMORTTIProp* props = scope->PropList.data();
  TXWSDLClass* const* s = slots();  // clearing a child never moves this object's slots
  for (std::size_t k = 0; k < n; ++k)
    if (TXWSDLClass* c = s[k]; c && props[k].ClassType) c->Clear();
}

void TXWSDLClass::Clear() {
  if (Side* s = side()) s->xmlns.clear();
  clearChildren();
}

bool TXWSDLClass::IsNull() const {
  const std::size_t n = childCount();
  if (n == 0) return true;
  TLUMORTTIScope scope(classInfo());
  const TLUMORTTIProp* props = scope->PropList.data();
  TXWSDLClass* const* s = slots();
  for (std::size_t k = 0; k < n; ++k) {
    const TXWSDLClass* c = s[k];
    if (!c || !props[k].ClassType || PropertyIsAttribute(props[k].Name)) continue;
    if (!c->IsNull()) return false;
  }
  return true;
}

bool TXWSDLClass::listsAttribute(std::string_view name) const noexcept {
  if (has(fOwnAttributes))
    return std::any_of(side()->attributes.begin(), side()->attributes.end(),
                       [&](const std::string& a) { return SameTextAscii(a, name); });
  return has(fClassAttributes) && classAttribute(name);
}

// In the class's list: an attribute property of the class or of an ancestor.
bool TXWSDLClass::classAttribute(std::string_view name) const noexcept {
  for (const ClassInfo* c = &classInfo();; c = static_cast<const ClassInfo*>(c->parent)) {
    for (const PropInfo& p : c->own)
      if (p.attribute && SameTextAscii(p.name, name)) return true;
    if (c->firstSlot == 0) return false;
  }
}

std::vector<std::string>& TXWSDLClass::ownAttributes() {
  Side& s = makeSide();
  if (!has(fOwnAttributes)) {
    std::vector<std::string> names;
    if (has(fClassAttributes))
      for (std::size_t k = 0, n = childCount(); k < n; ++k)
        if (const PropInfo& p = propAt(k); p.attribute) names.emplace_back(p.name);
    s.attributes = std::move(names);
    set(fOwnAttributes, true);
  }
  return s.attributes;
}

void TXWSDLClass::SetPropertyAsAttribute(std::string_view name) { ownAttributes().emplace_back(name); }

void TXWSDLClass::SetAttributeAsProperty(std::string_view name) {
  if (!PropertyIsAttribute(name)) return;
  for (std::string& a : ownAttributes()) {
    if (SameTextAscii(a, name)) {
      a.clear();
      return;
    }
  }
}

std::span<const std::string> TXWSDLClass::AttributeNames() const {
  if (!has(fOwnAttributes) && !has(fClassAttributes)) return {};
  const auto& names = const_cast<TXWSDLClass*>(this)->ownAttributes();
  return {names.data(), names.size()};
}

void TXWSDLClass::raiseIsNull() const { throw Exception(std::string(ClassName()) + " is Null"); }

// ---- TXWSDLType --------------------------------------------------------------------------

TXWSDLType::~TXWSDLType() { ::operator delete(w3c_); }

void TXWSDLType::Clear() {
  clearChildren();  // a reused value must not keep the last attribute values
  if (w3c_) w3c_->size = 0;
  set(fNull, true);
  set(fValueIsXML, false);
}

std::string TXWSDLType::GetW3CValue() const {
  if (IsNull()) raiseIsNull();
  return std::string(storedText());
}

std::string_view TXWSDLType::storedText() const noexcept {
  return w3c_ ? std::string_view(w3c_->chars(), w3c_->size) : std::string_view();
}

void TXWSDLType::SetW3CValue(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  const std::size_t n = e - b;
  if (n > 0 && (!w3c_ || w3c_->room < n)) {
    if (n > UINT32_MAX - 8) throw EConvertError("Text too long for " + std::string(ClassName()));
    // Room rounded up to whole words: the block has them anyway.
    const std::size_t room = ((sizeof(Text) + n + 7) & ~std::size_t{7}) - sizeof(Text);
    auto* t = static_cast<Text*>(::operator new(sizeof(Text) + room));
    t->room = static_cast<std::uint32_t>(room);
    ::operator delete(std::exchange(w3c_, t));
  }
  if (w3c_) {  // none for an empty text set first
    std::memmove(w3c_->chars(), text.data() + b, n);  // the text may be our own
    w3c_->size = static_cast<std::uint32_t>(n);
  }
  set(fNull, false);
}

// ---- TXWSDLEnum --------------------------------------------------------------------------

std::span<const std::string_view> TXWSDLEnum::ownTable() const noexcept { return side()->table; }

bool TXWSDLEnum::IsOpen() const noexcept { return has(fOwnTable) ? side()->open : classInfo().open; }

void TXWSDLEnum::SetEnumArray(std::span<const std::string_view> table, bool open) {
  Side& s = makeSide();
  s.table = table;
  s.open = open;
  set(fOwnTable, true);
}

void TXWSDLEnum::SetW3CValue(std::string_view text) {
  const auto table = EnumValues();
  if (!IsOpen() && std::find(table.begin(), table.end(), text) == table.end())
    throw Exception(" Enum Value Undefined - " + std::string(ClassName()) + " : " + std::string(text));
  TXWSDLString::SetW3CValue(text);
}

}  // namespace lumo
