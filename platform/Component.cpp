#include "platform/Component.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "platform/AnsiText.h"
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

namespace {
// Linked components may be freed on two threads at once (a child moved out of a tree, and the
// tree that still names it), so one lock guards every component's links. A component being told
// of another's end is pinned meanwhile: its own teardown waits until no other thread tells it
// anything more, so it is whole while it is told.
std::mutex gLinks;
std::condition_variable gUnpinned;
// Components this thread is telling. One that goes from within its own Notification does not
// wait for this thread, and leaves its entry empty so that it is not touched afterwards.
thread_local std::vector<const TComponent*> tTelling;
}  // namespace

struct TComponent::Extra {
  std::string name;
  std::vector<TComponent*> notifiers;  // linked both ways by FreeNotification; under gLinks
  std::unique_ptr<Attachment> attachment;
  // Links and pins, changed under gLinks: a component that has none is freed without the lock.
  std::atomic<std::uint32_t> ties{0};
};

TComponent::~TComponent() {
  state_ |= kDestroying;
  // Most components of a tree have no list: no links, no children.
  if (list_)
    dismantle();
  else if (TComponent* o = Owner())
    o->RemoveComponent(this);
}

void TComponent::releaseLinks() noexcept {
  Extra* x = list_->extra;
  if (x->ties.load(std::memory_order_acquire) == 0) return;
  std::vector<TComponent*> told;
  {
    std::lock_guard<std::mutex> guard(gLinks);
    told.swap(x->notifiers);
    // Each link becomes a pin on the other end until it has been told (pinned before it is
    // unlinked, so that its count is never seen at zero meanwhile).
    for (TComponent* c : told) {
      c->list_->extra->ties.fetch_add(1, std::memory_order_acq_rel);
      c->unlinkNotifierLocked(this);
    }
    x->ties.fetch_sub(static_cast<std::uint32_t>(told.size()), std::memory_order_acq_rel);
  }
  for (TComponent* c : told) {
    tTelling.push_back(c);
    c->Notification(this, TOperation::opRemove);
    const bool gone = tTelling.back() == nullptr;
    tTelling.pop_back();
    if (gone) continue;
    {
      std::lock_guard<std::mutex> guard(gLinks);
      c->list_->extra->ties.fetch_sub(1, std::memory_order_acq_rel);
    }
    gUnpinned.notify_all();
  }
  std::uint32_t mine = 0;
  for (const TComponent*& t : tTelling) {
    if (t == this) {
      t = nullptr;
      ++mine;
    }
  }
  if (x->ties.load(std::memory_order_acquire) == mine) return;
  std::unique_lock<std::mutex> guard(gLinks);
  gUnpinned.wait(guard, [&] { return x->ties.load(std::memory_order_acquire) == mine; });
}

void TComponent::dismantle() noexcept {
  if (list_->extra) releaseLinks();
  DestroyComponents();
  if (TComponent* o = Owner()) o->RemoveComponent(this);
  if (list_) {
    delete list_->extra;
    releaseList();
  }
}

const std::string& TComponent::Name() const {
  static const std::string empty;
  const Extra* x = extraIfAny();
  return x ? x->name : empty;
}

void TComponent::SetName(const std::string& name) { extra().name = name; }

TComponent::Extra& TComponent::extra() {
  if (!list_) resizeList(0, prefixWords_);
  if (!list_->extra) list_->extra = new Extra;
  return *list_->extra;
}

TComponent::Attachment* TComponent::attachment() const noexcept {
  const Extra* x = extraIfAny();
  return x ? x->attachment.get() : nullptr;
}

void TComponent::setAttachment(std::unique_ptr<Attachment> a) { extra().attachment = std::move(a); }

namespace {
// glibc's malloc serves a request of up to this many bytes from its small bins; a larger one
// first merges every small block freed since, which makes building a tree right after another
// was freed several times slower. So no block of a list grows past it while it can be split.
constexpr std::size_t kSmallBlock = 1000;

struct RawBlock {  // frees a raw allocation unless released
  void* p = nullptr;
  explicit RawBlock(std::size_t bytes) : p(bytes ? ::operator new(bytes) : nullptr) {}
  ~RawBlock() { ::operator delete(p); }
  void* release() noexcept { return std::exchange(p, nullptr); }
};
}  // namespace

void TComponent::releaseList() noexcept {
  if (listFlags_ & kApart) {
    auto* a = static_cast<ApartList*>(list_);
    ::operator delete(a->prefix);
    ::operator delete(a->items);
    delete a;
  } else if (!(listFlags_ & kPlaced)) {
    ::operator delete(listPrefix());
  }
  list_ = nullptr;
  listFlags_ = 0;
}

void TComponent::placeComponentsWithPrefix(void* at, std::size_t n, std::uint16_t words) noexcept {
  auto* prefix = static_cast<char*>(at);
  std::memset(prefix, 0, words * sizeof(void*));
  list_ = new (prefix + words * sizeof(void*)) List{nullptr, 0, static_cast<std::uint32_t>(n)};
  prefixWords_ = words;
  listFlags_ = kPlaced;
}

void TComponent::resizeList(std::size_t capacity, std::uint16_t words) {
  const std::uint32_t count = list_ ? list_->count : 0;
  if (capacity < count) capacity = count;
  if (capacity > UINT32_MAX) throw EListError("Too many owned components");
  const std::size_t prefixBytes = words * sizeof(void*);
  const std::size_t itemBytes = capacity * sizeof(TComponent*);
  const bool apart = prefixBytes + sizeof(List) + itemBytes > kSmallBlock;
  const List head{extraIfAny(), count, static_cast<std::uint32_t>(capacity)};
  List* list;
  char* prefix;
  TComponent** items;
  if (apart) {
    RawBlock p(prefixBytes), i(itemBytes);
    auto* a = new ApartList{head, p.p, static_cast<TComponent**>(i.p)};
    prefix = static_cast<char*>(p.release());
    items = static_cast<TComponent**>(i.release());
    list = a;
  } else {
    prefix = static_cast<char*>(::operator new(prefixBytes + sizeof(List) + itemBytes));
    list = new (prefix + prefixBytes) List{head};
    items = reinterpret_cast<TComponent**>(list + 1);
  }
  // Raw copies: the words hold the derived class's own pointers.
  const std::size_t kept = list_ ? std::min(words, prefixWords_) * sizeof(void*) : 0;
  if (kept) std::memcpy(prefix, listPrefix(), kept);
  if (prefixBytes > kept) std::memset(prefix + kept, 0, prefixBytes - kept);
  if (list_) {
    std::copy_n(this->items(), count, items);
    releaseList();
  }
  list_ = list;
  prefixWords_ = words;
  if (apart) listFlags_ = kApart;
}

void TComponent::ReserveComponents(std::size_t n) {
  if (n > (list_ ? list_->capacity : 0)) resizeList(n, prefixWords_);
}

void TComponent::reserveComponentsWithPrefix(std::size_t n, std::uint16_t words) {
  resizeList(std::max<std::size_t>(n, list_ ? list_->capacity : 0), words);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items()[index];
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->Owner() == this) return;
  if (c->state_ & kHeld)
    throw EComponentError(std::string(c->ClassName()) + " is held by " + std::string(c->owner_->ClassName()) +
                          " and cannot be owned by " + std::string(ClassName()));
  for (const TComponent* up = this; up; up = up->owner_)
    if (up == c)
      throw EComponentError(std::string(ClassName()) + " cannot own " + std::string(c->ClassName()) +
                            ", which holds it");
  // Room first: a failed allocation leaves the component where it was.
  if (!list_ || list_->count == list_->capacity)
    resizeList(std::max<std::size_t>(4, list_ ? 2 * std::size_t{list_->capacity} : 0), prefixWords_);
  if (c->owner_) c->owner_->RemoveComponent(c);
  items()[list_->count++] = c;
  c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  if (!c || c->Owner() != this) return;
  c->LeavingOwner();
  // Children are usually removed last-made first: search from the back.
  TComponent** at = items();
  for (std::uint32_t i = list_->count; i-- > 0;) {
    if (at[i] == c) {
      std::copy(at + i + 1, at + list_->count, at + i);
      --list_->count;
      break;
    }
  }
  c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // The list's block stays: a derived class's words live in front of it.
  while (list_ && list_->count > 0) {
    TComponent* c = items()[--list_->count];
    c->owner_ = nullptr;
    OwnedComponentDestroying(c);
    delete c;
  }
}

void TComponent::destroyAllUnheard() noexcept {
  while (list_ && list_->count > 0) {
    TComponent** at = items();
    const std::uint32_t last = --list_->count;
    TComponent* c = at[last];
    // Large trees are freed at the pace of memory: the next child is fetched while this one
    // and its own children go.
    if (last > 0) __builtin_prefetch(at[last - 1], 1);
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::FreeNotification(TComponent* c) {
  if (!c || c == this) return;
  Extra& mine = extra();
  Extra& theirs = c->extra();
  std::lock_guard<std::mutex> guard(gLinks);
  const bool linked = std::ranges::find(mine.notifiers, c) != mine.notifiers.end();
  const bool back = std::ranges::find(theirs.notifiers, this) != theirs.notifiers.end();
  // Room on both sides first: a link is made whole or not at all.
  if (!linked) mine.notifiers.reserve(mine.notifiers.size() + 1);
  if (!back) theirs.notifiers.reserve(theirs.notifiers.size() + 1);
  if (!linked) {
    mine.notifiers.push_back(c);
    mine.ties.fetch_add(1, std::memory_order_acq_rel);
  }
  if (!back) {
    theirs.notifiers.push_back(this);
    theirs.ties.fetch_add(1, std::memory_order_acq_rel);
  }
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  if (!c) return;
  std::lock_guard<std::mutex> guard(gLinks);
  unlinkNotifierLocked(c);
  c->unlinkNotifierLocked(this);
}

void TComponent::unlinkNotifier(TComponent* c) noexcept {
  if (!extraIfAny()) return;
  std::lock_guard<std::mutex> guard(gLinks);
  unlinkNotifierLocked(c);
}

std::size_t TComponent::unlinkNotifierLocked(TComponent* c) noexcept {
  Extra* x = extraIfAny();
  if (!x) return 0;
  auto& v = x->notifiers;
  const auto end = std::remove(v.begin(), v.end(), c);
  const auto gone = static_cast<std::uint32_t>(v.end() - end);
  v.erase(end, v.end());
  if (gone) x->ties.fetch_sub(gone, std::memory_order_acq_rel);
  return gone;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) unlinkNotifier(component);
}

void TComponent::SetDesigning(bool on) noexcept {
  state_ = on ? (state_ | kDesigning) : (state_ & ~kDesigning);
}

namespace {

// Names compared and hashed ignoring ASCII case, so that a look-up needs no lower-cased copy.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;  // FNV-1a
    for (char ch : s) h = (h ^ static_cast<unsigned char>(LowerAscii(ch))) * 1099511628211ull;
    return h;
  }
};

struct SameName {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameTextAscii(a, b); }
};

struct Registry {
  std::shared_mutex lock;
  std::unordered_map<std::string, const TMetaClass*, NameHash, SameName> byName;
  std::vector<const TMetaClass*> order;
};

Registry& registry() {
  static Registry r;  // filled by library start-up routines, read afterwards
  return r;
}

}  // namespace

void RegisterClass(const TMetaClass& c) {
  Registry& r = registry();
  std::unique_lock guard(r.lock);
  auto [it, inserted] = r.byName.emplace(std::string(c.name), &c);
  if (inserted) {
    r.order.push_back(&c);
  } else if (it->second != &c) {
    throw Exception("A class named " + std::string(c.name) + " already exists");
  }
}

void UnRegisterClass(const TMetaClass& c) {
  Registry& r = registry();
  std::unique_lock guard(r.lock);
  auto it = r.byName.find(c.name);
  if (it == r.byName.end() || it->second != &c) return;
  r.byName.erase(it);
  r.order.erase(std::remove(r.order.begin(), r.order.end(), &c), r.order.end());
}

const TMetaClass* GetClass(std::string_view name) noexcept {
  Registry& r = registry();
  std::shared_lock guard(r.lock);
  auto it = r.byName.find(name);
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
