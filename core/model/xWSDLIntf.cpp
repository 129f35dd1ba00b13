#include "core/model/xWSDLIntf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/model/uLUMORTTI.h"
#include "platform/AnsiText.h"
#include "platform/Exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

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

// ---- tree blocks -------------------------------------------------------------------------

namespace {

// A block holds the objects and children lists of one tree, in the order its constructors asked
// for them, after a count of the objects in it still alive.
struct alignas(8) TreeBlock {
  std::atomic<std::uint32_t> live;
  std::uint32_t bytes;
};
constexpr std::size_t kWord = 8;
constexpr std::size_t kMaxBlock = std::size_t{UINT16_MAX} * kWord;  // as far as home_ reaches
// While a block is filled its count carries this, so that objects freed by a failing
// constructor cannot free the block under the builder.
constexpr std::uint32_t kFilling = 1u << 31;

constexpr std::size_t rounded(std::size_t bytes) noexcept { return (bytes + kWord - 1) & ~(kWord - 1); }

// Under AddressSanitizer the room of every object freed inside a live block is poisoned and no
// block is kept for reuse, so that a stale pointer into a tree is reported like any other.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedFrees = true;
void poisonFreed(const void* p, std::size_t bytes) noexcept { ASAN_POISON_MEMORY_REGION(p, bytes); }
#else
constexpr bool kSanitizedFrees = false;
void poisonFreed(const void*, std::size_t) noexcept {}
#endif

// Freed blocks of the larger sizes are kept for the next trees, up to a bound: handing the
// memory of a large tree back to the system as it is freed only to fault it in again for the
// next reply costs more than building the tree.
class BlockCache {
public:
  static constexpr std::size_t kFrom = std::size_t{16} << 10;  // smaller blocks: malloc's bins
  static constexpr std::size_t kStep = std::size_t{4} << 10;
  static constexpr std::size_t kLimit = kSanitizedFrees ? 0 : std::size_t{64} << 20;
  static constexpr std::size_t kLargest = kMaxBlock / kStep * kStep;

  // The bytes a block of at least `bytes` is made with.
  static std::size_t sized(std::size_t bytes) noexcept {
    return bytes < kFrom ? bytes : (bytes + kStep - 1) / kStep * kStep;
  }
  void* take(std::size_t bytes) {
    if (bytes >= kFrom) {
      std::lock_guard<std::mutex> guard(lock_);
      if (auto& kept = kept_[bytes / kStep]; !kept.empty()) {
        void* p = kept.back();
        kept.pop_back();
        held_ -= bytes;
        return p;
      }
    }
    return ::operator new(bytes);
  }
  void give(void* p, std::size_t bytes) noexcept {
    if (bytes >= kFrom) {
      std::lock_guard<std::mutex> guard(lock_);
      if (held_ + bytes <= kLimit) {
        try {
          kept_[bytes / kStep].push_back(p);
          held_ += bytes;
          return;
        } catch (...) {  // no room to keep it: free it
        }
      }
    }
    ::operator delete(p);
  }
  std::size_t held() noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
  }
  void clear() noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& kept : kept_) {
      for (void* p : kept) ::operator delete(p);
      kept.clear();
    }
    held_ = 0;
  }

private:
  std::mutex lock_;
  std::size_t held_ = 0;
  std::vector<void*> kept_[kMaxBlock / kStep + 1];
};

// Never destroyed: blocks may be freed by other objects' destructors at exit.
BlockCache& blockCache() {
  static BlockCache* cache = new BlockCache;
  return *cache;
}

void freeBlock(TreeBlock* b) noexcept { blockCache().give(b, sizeof(TreeBlock) + b->bytes); }

// What the thread's outermost constructor is doing: nothing, measuring the bytes of the tree it
// builds, or filling a block. An array about to make an element asks for a block that holds the
// element itself too (Pending, taken by the next allocation).
struct Builder {
  enum Mode : std::uint8_t { Off, Pending, Measure, Fill };
  Mode mode = Off;
  std::uint32_t placed = 0;    // Fill: objects placed in the block
  std::uint32_t pending = 0;   // Pending: bytes of the tree below the element
  std::size_t measured = 0;    // Measure: bytes asked for so far
  TreeBlock* block = nullptr;  // Fill
  const void* root = nullptr;  // Fill: the object whose tree fills the block
  char* next = nullptr;
  char* end = nullptr;

  bool holds(const void* p) const noexcept {
    return mode == Fill && p >= static_cast<const void*>(block + 1) && p < static_cast<const void*>(end);
  }
  void* take(std::size_t bytes) noexcept {
    if (static_cast<std::size_t>(end - next) < bytes) return nullptr;
    void* p = next;
    next += bytes;
    return p;
  }
  void open(std::size_t bytes) {
    const std::size_t whole = BlockCache::sized(std::min(sizeof(TreeBlock) + bytes, BlockCache::kLargest));
    block = new (blockCache().take(whole))
        TreeBlock{{kFilling}, static_cast<std::uint32_t>(whole - sizeof(TreeBlock))};
    bytes = whole - sizeof(TreeBlock);
    next = reinterpret_cast<char*>(block + 1);
    end = next + bytes;
    placed = 0;
    root = nullptr;
    mode = Fill;
  }
  void close() noexcept {
    TreeBlock* b = std::exchange(block, nullptr);
    next = end = nullptr;
    mode = Off;
    // The objects placed, less those already freed, keep the block.
    if (b->live.fetch_add(placed - kFilling, std::memory_order_acq_rel) + (placed - kFilling) == 0)
      freeBlock(b);
  }
};

// Asked for at every object made: the initial-exec model saves a call per access.
thread_local Builder tBuilder __attribute__((tls_model("initial-exec")));

// Ends whatever the outermost constructor or an array's element started, however it ends.
struct BuildScope {
  Builder& b;
  ~BuildScope() {
    if (b.mode == Builder::Fill) b.close();
    b.mode = Builder::Off;
  }
};

void releaseBlock(TreeBlock* b, std::uint32_t objects) noexcept {
  if (b->live.fetch_sub(objects, std::memory_order_acq_rel) == objects) freeBlock(b);
}

// A tree's teardown counts its objects out of their block once, not one atomic step each: the
// objects freed by one outermost delete are counted here until it ends or another block's come.
struct Releases {
  struct Pending {
    TreeBlock* block = nullptr;
    std::uint32_t count = 0;
    void add(TreeBlock* b, std::uint32_t n = 1) noexcept {
      if (b != block) {
        flush();
        block = b;
      }
      count += n;
    }
    void flush() noexcept {
      if (block) releaseBlock(std::exchange(block, nullptr), std::exchange(count, 0));
    }
  };
  Pending objects, texts;   // a tree's objects and their texts take turns
  std::uint32_t depth = 0;  // deletes of schema objects under way on this thread

  void flush() noexcept {
    objects.flush();
    texts.flush();
  }
};

thread_local Releases tReleases __attribute__((tls_model("initial-exec")));

// The thread's page for texts being set; the thread holds it while it takes texts from it.
constexpr std::size_t kTextPage = std::size_t{64} << 10;
constexpr std::size_t kPagedText = 2048;  // longer texts get a block of their own

struct TextPages {
  TreeBlock* page = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  std::uint32_t placed = 0;

  ~TextPages() { drop(); }
  void drop() noexcept {
    if (!page) return;
    TreeBlock* p = std::exchange(page, nullptr);
    next = end = nullptr;
    if (p->live.fetch_add(placed - kFilling, std::memory_order_acq_rel) + (placed - kFilling) == 0)
      freeBlock(p);
  }
  TreeBlock* take(std::size_t bytes, void*& at) {
    if (static_cast<std::size_t>(end - next) < bytes) {
      drop();
      page = new (blockCache().take(kTextPage))
          TreeBlock{{kFilling}, static_cast<std::uint32_t>(kTextPage - sizeof(TreeBlock))};
      next = reinterpret_cast<char*>(page + 1);
      end = reinterpret_cast<char*>(page) + kTextPage;
      placed = 0;
    }
    at = next;
    next += bytes;
    ++placed;
    return page;
  }
};

thread_local TextPages tTextPages __attribute__((tls_model("initial-exec")));

// A tree as its root's constructor left it, copied for the next roots of its class instead of
// running every constructor below them again. Only trees of generated classes, whose objects
// hold no more than their bases' fields, all in the block: every word that points into the
// tree is kept as its distance from the block's start, every word naming the root as 0.
struct TreeImage {
  std::uint32_t from = 0;  // where in the block the copy starts: objects keep their place in it
  std::uint32_t objects = 0;
  std::vector<std::uintptr_t> words;
  std::vector<std::uint16_t> inner;   // words pointing into the block
  std::vector<std::uint16_t> toRoot;  // words naming the root
  std::vector<std::uint32_t> slots;     // the root's slots (0: empty)
  std::vector<std::uint32_t> children;  // the root's owned children, in order
  // What shows that a tree is still as made, so that its teardown need not run its objects'
  // destructors: owner, list, list header and children words, each as in the image (slots may
  // change without changing what owns what). Then the values' texts and the arrays' elements
  // are all that is left to free, in the order the destructors would.
  // The root's children, shown in the tree by the root's own list, are checked first; then the
  // other words in memory order. An object lies after its parent's list, so its own words are
  // read only once its parent's list header and children words have shown it still in the tree:
  // one that left it may be being freed on another thread.
  std::vector<std::uint16_t> checkRoot;  // words naming the root
  std::vector<std::uint32_t> checks;     // a word's byte offset, + 1 when it points into the block
  std::vector<std::uint16_t> values;     // where the values are
  std::vector<std::uint16_t> arrays;     // where the arrays are, in teardown order
};
}  // namespace

// What constructing a class takes, learnt from the reflection entry at its first construction:
// the class to make for each slot (nullptr: none), the bytes its tree takes below the object,
// and, from its next construction, the images of its tree for a root outside its block (0) and
// for one at the block's start, as array elements are (1).
struct detail::BuildPlan {
  const ClassInfo* ci;
  bool hasAttributes = false;
  std::atomic<std::uint32_t> treeBytes{0};  // 0 until measured
  std::vector<const ClassInfo*> make;
  std::atomic<TreeImage*> images[2] = {};
  ~BuildPlan() {
    for (auto& i : images) delete i.load(std::memory_order_relaxed);
  }
};

namespace {
// Per class ID; kept until LumoCore unloads. Reading needs no lock: a plan never changes but for
// its measured size.
std::atomic<detail::BuildPlan*> gPlans[kRTTISlots];
}  // namespace

namespace detail {
std::size_t KeptTreeBlockBytes() noexcept { return blockCache().held(); }

void freeBuildPlans() noexcept {
  for (auto& p : gPlans) delete p.exchange(nullptr);
  blockCache().clear();
}
}  // namespace detail

const TXWSDLClass::Plan* TXWSDLClass::findPlan(const ClassInfo& ci) noexcept {
  const Plan* p = ci.id < kRTTISlots ? gPlans[ci.id].load(std::memory_order_acquire) : nullptr;
  return p && p->ci == &ci ? p : nullptr;
}

// The first construction of a class checks its table through the reflection cache (which
// refuses a clashing ID or misnumbered slots); nullptr for a class whose ID another class's plan
// holds, which is then built from its reflection entry every time.
const TXWSDLClass::Plan* TXWSDLClass::planFor(const ClassInfo& ci) {
  if (const Plan* p = findPlan(ci)) return p;
  TLUMORTTIScope scope(ci);
  auto plan = std::make_unique<Plan>();
  plan->ci = &ci;
  for (const TLUMORTTIProp& p : scope->PropList) {
    plan->hasAttributes |= p.Attribute;
    plan->make.push_back(p.Built ? p.ClassType : nullptr);
  }
  Plan* expected = nullptr;
  if (gPlans[ci.id].compare_exchange_strong(expected, plan.get(), std::memory_order_acq_rel))
    return plan.release();
  return expected->ci == &ci ? expected : nullptr;
}

void* TXWSDLClass::operator new(std::size_t bytes) {
  Builder& b = tBuilder;
  if (b.mode == Builder::Fill)
    if (void* p = b.take(rounded(bytes))) {
      ++b.placed;
      return p;
    }
  return b.mode == Builder::Off ? ::operator new(bytes) : allocate(bytes);
}

// Allocations while a tree is measured or just before an element's tree is placed.
__attribute__((noinline)) void* TXWSDLClass::allocate(std::size_t bytes) {
  Builder& b = tBuilder;
  if (b.mode == Builder::Pending) {
    b.open(rounded(bytes) + b.pending);
    if (void* p = b.take(rounded(bytes))) {
      ++b.placed;
      b.root = p;
      return p;
    }
  } else if (b.mode == Builder::Measure) {
    b.measured += rounded(bytes);
  }
  return ::operator new(bytes);
}

void TXWSDLClass::operator delete(void* p) noexcept {
  Builder& b = tBuilder;
  if (b.holds(p))
    b.block->live.fetch_sub(1, std::memory_order_acq_rel);  // its room stays unused
  else
    ::operator delete(p);
}

void TXWSDLClass::operator delete(TXWSDLClass* p, std::destroying_delete_t, std::size_t bytes) noexcept {
  Releases& r = tReleases;
  const std::size_t home = p->home_;
  // While the object is whole: components linked to it read their own state when told, and it
  // reads its slots when told of their end.
  p->releaseFreeNotifications();
  ++r.depth;
  if (home <= 1) p->dropCopiedTree();  // the root of a tree, maybe
  p->~TXWSDLClass();
  --r.depth;
  if (home == 0) {
    ::operator delete(static_cast<void*>(p));
  } else {
    poisonFreed(p, rounded(bytes));
    r.objects.add(reinterpret_cast<TreeBlock*>(reinterpret_cast<char*>(p) - home * kWord));
  }
  if (r.depth == 0) r.flush();
}

TXWSDLClass::TXWSDLClass(TComponent* owner, const ClassInfo& ci) : TComponent(owner) {
  if (ci.id >= kRTTISlots) raiseIdOutOfRange(ci);
  if (const Builder& b = tBuilder; b.holds(this))
    home_ = static_cast<std::uint16_t>((reinterpret_cast<char*>(this) - reinterpret_cast<char*>(b.block)) / kWord);
  if (const std::size_t n = ci.propCount()) build(ci, n);  // values without attributes: nothing
}

void TXWSDLClass::build(const ClassInfo& ci, std::size_t n) {
  if (n > UINT16_MAX)
    throw Exception("Class " + std::string(ci.name) + " has more than 65535 properties");
  Builder& b = tBuilder;
  if (b.mode != Builder::Off) return buildChildren(ci, n);
  // The outermost constructor of a tree: the first time its class is made it measures the
  // tree, afterwards it places the tree below it in one block. Its own list stays on the heap:
  // the block may go before the object does.
  const Plan* plan = planFor(ci);
  const std::size_t bytes = plan ? plan->treeBytes.load(std::memory_order_relaxed) : 0;
  const std::size_t ownList = listBytes(n, static_cast<std::uint16_t>(n));
  const BuildScope scope{b};
  if (bytes > ownList) {
    b.open(bytes - ownList);
    b.root = this;
  } else if (!bytes) {
    b.mode = Builder::Measure;
    b.measured = 0;
  }
  buildChildren(ci, n);
  if (plan && !bytes)
    const_cast<Plan*>(plan)->treeBytes.store(
        static_cast<std::uint32_t>(std::min(b.measured, kMaxBlock)), std::memory_order_relaxed);
}

// One allocation for the slots and the owned-children list, which will hold the n children (in
// the tree's block when the object is in it); then the children.
void TXWSDLClass::buildChildren(const ClassInfo& ci, std::size_t n) {
  Builder& b = tBuilder;
  const auto words = static_cast<std::uint16_t>(n);
  const std::size_t listSize = listBytes(n, words);
  void* at = home_ ? b.take(listSize) : nullptr;
  if (at) {
    placeComponentsWithPrefix(at, n, words);
  } else {
    if (b.mode == Builder::Measure) b.measured += listSize;
    reserveComponentsWithPrefix(n, words);
  }
  if (const Plan* plan = planFor(ci)) {
    if (plan->hasAttributes) set(fClassAttributes, true);
    const bool root = b.mode == Builder::Fill && b.root == this;
    if (root && placeImage(*plan)) return;
    const std::size_t from = root ? static_cast<std::size_t>(b.next - reinterpret_cast<char*>(b.block)) : 0;
    const std::uint32_t placedBefore = b.placed;
    const ClassInfo* const* make = plan->make.data();
    TXWSDLClass** s = slots();  // the list has room for every child: it never moves here
    for (std::size_t k = 0; k < n; ++k)
      if (const ClassInfo* c = make[k])
        s[k] = static_cast<TXWSDLClass*>(c->create ? c->create(this) : c->Create(this));
    if (root) keepImage(*plan, from, placedBefore);
    return;
  }
  TLUMORTTIScope scope(ci);  // ClassType() answers a base's until the constructors are done
  const auto& props = scope->PropList;
  for (std::size_t k = 0; k < props.size(); ++k) {
    const TLUMORTTIProp& p = props[k];
    if (p.Attribute) set(fClassAttributes, true);
    if (p.Built && !slots()[k]) slots()[k] = static_cast<TXWSDLClass*>(p.ClassType->Create(this));
  }
}

bool TXWSDLClass::placeImage(const Plan& plan) {
  const TreeImage* img = plan.images[home_ ? 1 : 0].load(std::memory_order_acquire);
  if (!img) return false;
  Builder& b = tBuilder;
  char* base = reinterpret_cast<char*>(b.block);
  const std::size_t bytes = img->words.size() * kWord;
  if (b.next != base + img->from || static_cast<std::size_t>(b.end - b.next) < bytes) return false;
  auto* w = reinterpret_cast<std::uintptr_t*>(b.next);
  std::memcpy(w, img->words.data(), bytes);
  const auto at = reinterpret_cast<std::uintptr_t>(base);
  for (const std::uint16_t i : img->inner) w[i] += at;
  const auto self = reinterpret_cast<std::uintptr_t>(this);
  for (const std::uint16_t i : img->toRoot) w[i] = self;
  b.next += bytes;
  b.placed += img->objects;
  TXWSDLClass** s = slots();
  for (std::size_t k = 0; k < img->slots.size(); ++k)
    s[k] = img->slots[k] ? reinterpret_cast<TXWSDLClass*>(base + img->slots[k]) : nullptr;
  TComponent** kids = claimComponents(img->children.size());
  for (std::size_t i = 0; i < img->children.size(); ++i)
    kids[i] = reinterpret_cast<TComponent*>(base + img->children[i]);
  return true;
}

// After a root's first build into a block: the tree made below it since `from`, when every
// object in it can be copied as bytes.
void TXWSDLClass::keepImage(const Plan& plan, std::size_t from, std::uint32_t placedBefore) {
  auto& slot = const_cast<Plan&>(plan).images[home_ ? 1 : 0];
  if (slot.load(std::memory_order_acquire)) return;
  const Builder& b = tBuilder;
  char* base = reinterpret_cast<char*>(b.block);
  char* first = base + from;
  char* last = b.next;
  if (static_cast<std::size_t>(last - first) / kWord > UINT16_MAX) return;
  auto img = std::make_unique<TreeImage>();
  img->from = static_cast<std::uint32_t>(from);
  img->words.assign(reinterpret_cast<std::uintptr_t*>(first), reinterpret_cast<std::uintptr_t*>(last));
  const auto inside = [&](const void* p) { return p >= first && p < last; };
  const auto offset = [&](const void* p) { return static_cast<std::uint32_t>(static_cast<const char*>(p) - base); };
  std::vector<TComponent*> todo;
  TXWSDLClass* const* s = slots();
  for (std::size_t k = 0, n = childCount(); k < n; ++k) {
    if (s[k] && !inside(s[k])) return;
    img->slots.push_back(s[k] ? offset(s[k]) : 0);
  }
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (!inside(c)) return;
    img->children.push_back(offset(c));
    todo.push_back(c);
  }
  bool ok = true;
  const auto link = [&](void*& word, Link kind) {
    if (!inside(&word)) {
      ok = false;
      return;
    }
    const auto at = static_cast<std::uint16_t>((reinterpret_cast<char*>(&word) - first) / kWord);
    // Slots are not checked: they do not decide what owns what, and another thread may empty one.
    const bool checked = kind != Link::Prefix;
    if (kind == Link::Header || !word) {
      if (checked) img->checks.push_back(static_cast<std::uint32_t>(at * kWord));
    } else if (word == this) {
      img->toRoot.push_back(at);
      img->words[at] = 0;
      if (checked) img->checkRoot.push_back(at);
    } else if (inside(word)) {
      img->inner.push_back(at);
      img->words[at] = offset(word);
      if (checked) img->checks.push_back(static_cast<std::uint32_t>(at * kWord + 1));
    } else {
      ok = false;
    }
  };
  const auto place = [&](const void* o) {
    return static_cast<std::uint16_t>((static_cast<const char*>(o) - first) / kWord);
  };
  while (ok && !todo.empty()) {
    TComponent* c = todo.back();
    todo.pop_back();
    if (!c->InheritsFrom(TXWSDLClass::Meta)) return;
    auto* o = static_cast<TXWSDLClass*>(c);
    if (!o->classInfo().generated || o->InheritsFrom(TXWSDLStream::Meta) || !o->home_ ||
        !o->forEachLinkWord(link))
      return;
    ++img->objects;
    if (o->InheritsFrom(TXWSDLType::Meta)) img->values.push_back(place(o));
    if (o->InheritsFrom(TXWSDLArray::Meta)) img->arrays.push_back(place(o));
    for (int i = 0; i < o->ComponentCount(); ++i) todo.push_back(o->Components(i));
  }
  if (!ok || img->objects != b.placed - placedBefore) return;
  // Checked and freed in the order of memory, which the hardware fetches ahead.
  std::sort(img->checks.begin(), img->checks.end());
  for (auto* v : {&img->checkRoot, &img->toRoot, &img->values}) std::sort(v->begin(), v->end());
  TreeImage* expected = nullptr;
  if (slot.compare_exchange_strong(expected, img.get(), std::memory_order_acq_rel)) img.release();
}

// A root's tree still as its image shows it is freed without its objects' destructors, which
// would only take it apart pointer by pointer: the values' texts and the arrays' elements go,
// and the block counts the objects out at once.
bool TXWSDLClass::dropCopiedTree() noexcept {
  const int n = ComponentCount();
  if (n == 0) return false;
  const Plan* plan = findPlan(classInfo());
  const TreeImage* img = plan ? plan->images[home_ ? 1 : 0].load(std::memory_order_acquire) : nullptr;
  if (!img || img->children.size() != static_cast<std::size_t>(n)) return false;
  TComponent* first = Components(0);
  if (!first->InheritsFrom(TXWSDLClass::Meta)) return false;
  const std::size_t home = home_ ? home_ : static_cast<TXWSDLClass*>(first)->home_;
  if (home == 0) return false;
  auto* block = reinterpret_cast<TreeBlock*>(reinterpret_cast<char*>(home_ ? this : first) - home * kWord);
  char* base = reinterpret_cast<char*>(block);
  if (img->from + img->words.size() * kWord > sizeof(TreeBlock) + block->bytes) return false;
  for (int i = 0; i < n; ++i)
    if (Components(i) != reinterpret_cast<TComponent*>(base + img->children[i])) return false;
  const char* at = base + img->from;
  const auto word = [at](std::uint16_t i) {
    std::uintptr_t w;
    std::memcpy(&w, at + i * kWord, kWord);
    return w;
  };
  const auto self = reinterpret_cast<std::uintptr_t>(this);
  for (const std::uint16_t i : img->checkRoot)
    if (word(i) != self) return false;
  const auto offset = reinterpret_cast<std::uintptr_t>(base);
  const auto* image = reinterpret_cast<const char*>(img->words.data());
  // The block's address added to the words that point into it.
  const auto same = [&](std::uint32_t c) {
    const std::uint32_t b = c & ~std::uint32_t{1};
    std::uintptr_t w, e;
    std::memcpy(&w, at + b, kWord);
    std::memcpy(&e, image + b, kWord);
    return w == e + (offset & (0 - std::uintptr_t{c & 1}));
  };
  const std::uint32_t* c = img->checks.data();
  const std::uint32_t* const end = c + img->checks.size();
  for (; end - c >= 4; c += 4) {
    __builtin_prefetch(at + c[0] + 1024);  // the first look at a tree mostly out of the caches
    if (!same(c[0]) || !same(c[1]) || !same(c[2]) || !same(c[3])) return false;
  }
  for (; c != end; ++c)
    if (!same(*c)) return false;
  char* objects = base + img->from;
  for (const std::uint16_t i : img->values)
    if (TXWSDLType::Text* t = reinterpret_cast<TXWSDLType*>(objects + i * kWord)->textBlock()) TXWSDLType::freeText(t);
  for (const std::uint16_t i : img->arrays) reinterpret_cast<TXWSDLArray*>(objects + i * kWord)->TXWSDLArray::Clear();
  poisonFreed(objects, img->words.size() * kWord);
  forgetComponents();
  tReleases.objects.add(block, img->objects);
  return true;
}

TXWSDLClass* TXWSDLClass::makeTree(const TMetaClass& c) {
  Builder& b = tBuilder;
  // Every class below TXWSDLClass is described by a ClassInfo.
  const Plan* plan = b.mode == Builder::Off && c.InheritsFrom(TXWSDLClass::Meta)
                         ? findPlan(static_cast<const ClassInfo&>(c))
                         : nullptr;
  const std::uint32_t bytes = plan ? plan->treeBytes.load(std::memory_order_relaxed) : 0;
  if (!bytes) return static_cast<TXWSDLClass*>(c.Create(nullptr));
  const BuildScope scope{b};
  b.mode = Builder::Pending;
  b.pending = bytes;
  return static_cast<TXWSDLClass*>(c.Create(nullptr));
}

TXWSDLClass::~TXWSDLClass() {
  set(fDestroying, true);
  destroyComponentsUnheard();  // while this object is still whole; its slots go with it
  // Only an object deleted on its own still has an owner; in a tree's teardown it has none.
  if (TComponent* o = Owner(); o && o->InheritsFrom(TXWSDLClass::Meta)) {
    auto* owner = static_cast<TXWSDLClass*>(o);
    if (!owner->has(fDestroying)) owner->forgetChild(this);
  }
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
  // A slot of the owner left keeps naming this object: the owner watches it from now on, so that
  // the slot empties when it is freed.
  TComponent* o = Owner();
  if (o->InheritsFrom(TXWSDLClass::Meta) && static_cast<TXWSDLClass*>(o)->holdsChild(this))
    o->FreeNotification(this);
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

// Every filled slot holds a schema object: setChild takes none for a property of another type.
void TXWSDLClass::clearChildren() {
  TXWSDLClass* const* s = slots();  // clearing a child never moves this object's slots
  for (std::size_t k = 0, n = childCount(); k < n; ++k)
    if (TXWSDLClass* c = s[k]) c->Clear();
}

void TXWSDLClass::Clear() {
  if (Side* s = side()) s->xmlns.clear();
  clearChildren();
}

bool TXWSDLClass::IsNull() const {
  TXWSDLClass* const* s = slots();
  for (const ClassInfo* c = &classInfo(); c->propCount() > 0; c = static_cast<const ClassInfo*>(c->parent)) {
    for (std::size_t j = 0; j < c->own.size(); ++j) {
      const TXWSDLClass* child = s[c->firstSlot + j];
      if (child && !PropertyIsAttribute(c->own[j].name) && !child->IsNull()) return false;
    }
    if (c->firstSlot == 0) break;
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

TXWSDLType::Text* TXWSDLType::newText(std::size_t n) {
  if (n > UINT32_MAX - 8) throw EConvertError("Text too long");
  // Room rounded up to whole words: the block has them anyway.
  const std::size_t bytes = (sizeof(Text) + n + 7) & ~std::size_t{7};
  const std::size_t room = bytes - sizeof(Text);
  if (n > kPagedText) {
    auto* t = static_cast<Text*>(::operator new(bytes));
    t->room = static_cast<std::uint32_t>(room);
    return t;
  }
  void* at;
  TreeBlock* page = tTextPages.take(bytes, at);
  const auto words = static_cast<std::uint32_t>((static_cast<char*>(at) - reinterpret_cast<char*>(page)) / kWord);
  auto* t = static_cast<Text*>(at);
  t->room = 0x80000000u | words << 16 | static_cast<std::uint32_t>(room);
  return t;
}

void TXWSDLType::freeText(Text* t) noexcept {
  if (!(t->room >> 31)) return ::operator delete(t);
  auto* page = reinterpret_cast<TreeBlock*>(reinterpret_cast<char*>(t) - (t->room >> 16 & 0x7FFF) * kWord);
  Releases& r = tReleases;
  if (r.depth)
    r.texts.add(page);  // counted out when the tree's teardown ends
  else
    releaseBlock(page, 1);
}

TXWSDLType::~TXWSDLType() {
  if (Text* t = textBlock()) freeText(t);
}

void TXWSDLType::Clear() {
  clearChildren();  // a reused value must not keep the last attribute values
  if (Text* t = textBlock())
    t->size = 0;  // its room is kept for the next text
  else
    w3c_ = 0;
  set(fNull, true);
  set(fValueIsXML, false);
}

std::string TXWSDLType::GetW3CValue() const {
  if (IsNull()) raiseIsNull();
  return std::string(storedText());
}

std::string_view TXWSDLType::storedText() const noexcept {
  if (w3c_ & 1) return {reinterpret_cast<const char*>(&w3c_) + 1, (w3c_ >> 1) & 7};
  const Text* t = textBlock();
  return t ? std::string_view(const_cast<Text*>(t)->chars(), t->size) : std::string_view();
}

void TXWSDLType::SetW3CValue(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  const std::size_t n = e - b;
  if (n <= kInlineText) {
    // Into the word (the text may be our own: it is read before anything is freed).
    std::uintptr_t word = 1 | (n << 1);
    std::memcpy(reinterpret_cast<char*>(&word) + 1, text.data() + b, n);
    if (Text* t = textBlock()) freeText(t);
    w3c_ = word;
  } else {
    Text* t = textBlock();
    if (!t || t->capacity() < n) {
      Text* fresh;
      try {
        fresh = newText(n);
      } catch (const EConvertError&) {
        throw EConvertError("Text too long for " + std::string(ClassName()));
      }
      // A text of our own fits the block it is in: only a shorter block is replaced here.
      if (t) freeText(t);
      w3c_ = reinterpret_cast<std::uintptr_t>(t = fresh);
    }
    std::memmove(t->chars(), text.data() + b, n);  // the text may be our own
    t->size = static_cast<std::uint32_t>(n);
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
