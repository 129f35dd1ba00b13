#include "platform/Component.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/Exceptions.h"

namespace lumo {

const TMetaClass TComponent::Meta{"TComponent", nullptr,
                                  [](TComponent* o) -> TComponent* { return new TComponent(o); }};

bool TMetaClass::InheritsFrom(const TMetaClass& other) const noexcept {
  for (const TMetaClass* c = this; c; c = c->parent)
    if (c == &other) return true;
  return false;
}

TComponent* TMetaClass::Create(TComponent* owner) const {
  if (!create) throw EAbstractError("Abstract Error");
  return create(owner);
}

struct TComponent::Extra {
  std::string name;
  std::vector<TComponent*> notifiers;  // components linked both ways by FreeNotification
};

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_ |= kDestroying;
  if (extra_) {
    // Tell every linked component we are gone, and drop our entry from their lists.
    auto notifiers = std::move(extra_->notifiers);
    extra_->notifiers.clear();
    for (TComponent* c : notifiers) {
      c->unlinkNotifier(this);
      c->Notification(this, TOperation::opRemove);
    }
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

const std::string& TComponent::Name() const {
  static const std::string empty;
  return extra_ ? extra_->name : empty;
}

void TComponent::SetName(const std::string& name) { extra().name = name; }

TComponent::Extra& TComponent::extra() {
  if (!extra_) extra_ = std::make_unique<Extra>();
  return *extra_;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<std::size_t>(index)];
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->owner_ == this) return;
  if (c->owner_) c->owner_->RemoveComponent(c);
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  if (!c || c->owner_ != this) return;
  // Children are usually removed last-made first: search from the back.
  auto it = std::find(components_.rbegin(), components_.rend(), c);
  if (it != components_.rend()) components_.erase(std::next(it).base());
  c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::FreeNotification(TComponent* c) {
  if (!c || c == this) return;
  auto& mine = extra().notifiers;
  if (std::find(mine.begin(), mine.end(), c) == mine.end()) mine.push_back(c);
  auto& theirs = c->extra().notifiers;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  if (!c) return;
  unlinkNotifier(c);
  c->unlinkNotifier(this);
}

void TComponent::unlinkNotifier(TComponent* c) noexcept {
  if (!extra_) return;
  auto& v = extra_->notifiers;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) unlinkNotifier(component);
}

void TComponent::SetDesigning(bool on) noexcept {
  state_ = on ? (state_ | kDesigning) : (state_ & ~kDesigning);
}

namespace {

struct Registry {
  std::shared_mutex lock;
  std::unordered_map<std::string, const TMetaClass*> byName;  // ASCII-lower-cased name
  std::vector<const TMetaClass*> order;
};

Registry& registry() {
  static Registry r;  // filled by library start-up routines, read afterwards
  return r;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace

void RegisterClass(const TMetaClass& c) {
  Registry& r = registry();
  std::unique_lock guard(r.lock);
  auto [it, inserted] = r.byName.emplace(lowerAscii(c.name), &c);
  if (inserted) {
    r.order.push_back(&c);
  } else if (it->second != &c) {
    throw Exception("A class named " + std::string(c.name) + " already exists");
  }
}

void UnRegisterClass(const TMetaClass& c) {
  Registry& r = registry();
  std::unique_lock guard(r.lock);
  auto it = r.byName.find(lowerAscii(c.name));
  if (it == r.byName.end() || it->second != &c) return;
  r.byName.erase(it);
  r.order.erase(std::remove(r.order.begin(), r.order.end(), &c), r.order.end());
}

const TMetaClass* GetClass(std::string_view name) noexcept {
  Registry& r = registry();
  std::shared_lock guard(r.lock);
  auto it = r.byName.find(lowerAscii(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const TMetaClass& FindClass(std::string_view name) {
  if (const TMetaClass* c = GetClass(name)) return *c;
  throw EClassNotFound("Class " + std::string(name) + " not found");
}

std::vector<const TMetaClass*> RegisteredClasses() {
  Registry& r = registry();
  std::shared_lock guard(r.lock);
  return r.order;
}

}  // namespace lumo
