/*
 * Builds, shares and frees the per-class tables of schema properties, in which a property's index
 * is its slot. A lookup by class ID counts an entry already in its slot without the lock;
 * otherwise it takes the lock and builds the entry once. Each enterRTTI needs a matching
 * leaveRTTI, which TLUMORTTIScope pairs up, and an unforced flush frees only entries whose count
 * is zero. The static accessors work on an entry the caller still holds. createRTTICache must run
 * before a scope is made.
 */
#include "core/model/uLUMORTTI.h"

#include <memory>
#include <string>
#include <thread>

#include "core/model/xWSDLIntf.h"
#include "platform/AnsiText.h"
#include "platform/Exceptions.h"
#include "platform/Variant.h"

namespace lumo {

TLUMORTTICache* LUMORTTICache = nullptr;

namespace {

// FNV-1a over lower-cased bytes, wrapping modulo 2^32. Names that differ only in ASCII case must
// hash alike, or IndexOfName would start probing in the wrong place.
std::uint32_t foldedHash(std::string_view s) noexcept {
  std::uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(LowerAscii(c));
    h *= 16777619u;
  }
  return h;
}

// The entry of a class: its own and its ancestors' properties in slot order.
PLUMORTTIInfo buildEntry(const ClassInfo& ci) {
  // Collected from the class up to and including TXWSDLClass; running out of parents first means
  // the class does not descend from it.
  std::vector<const ClassInfo*> chain;
  for (const TMetaClass* c = &ci;; c = c->parent) {
    if (!c) throw Exception("Class " + std::string(ci.name) + " is no schema class");
    chain.push_back(static_cast<const ClassInfo*>(c));
    if (c == &TXWSDLClass::Meta) break;
  }
  auto entry = std::make_unique<TLUMORTTIInfo>();
  entry->TypeData = &ci;
  entry->PropList.reserve(ci.propCount());
  // Walked backwards so ancestors take the lower slots: if the ancestors hold 2 properties, the
  // next class must declare firstSlot 2.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ClassInfo& c = **it;
    // Slots are addressed by generated code; a table whose numbering disagrees is refused.
    if (c.firstSlot != entry->PropList.size())
      throw Exception("Class " + std::string(c.name) + " starts its properties at slot " +
                      std::to_string(c.firstSlot) + " instead of " +
                      std::to_string(entry->PropList.size()));
    for (const PropInfo& p : c.own)
      entry->PropList.push_back(
          {p.name, p.cls, p.attribute, p.cls && p.cls->InheritsFrom(TXWSDLClass::Meta)});
  }
  entry->PropCnt = static_cast<int>(entry->PropList.size());
  return entry.release();
}

}  // namespace

// The table size is a power of two, so a mask replaces the modulo, and at least twice the property
// count, so a probe always meets an empty cell. With 5 properties the size goes 4, 8, 16.
void TLUMORTTIInfo::buildIndex() {
  if (PropList.empty()) return;
  std::size_t size = 4;
  while (size < PropList.size() * 2) size *= 2;
  index_.assign(size, -1);
  for (std::size_t i = 0; i < PropList.size(); ++i) {
    if (IndexOfName(PropList[i].Name) >= 0) continue;  // the first of equal names wins
    std::size_t pos = foldedHash(PropList[i].Name) & (size - 1);
    while (index_[pos] >= 0) pos = (pos + 1) & (size - 1);
    index_[pos] = static_cast<std::int32_t>(i);
  }
}

int TLUMORTTIInfo::IndexOfName(std::string_view name) const noexcept {
  // No properties means no table; the mask below would wrap to all ones and the probe would read
  // outside the vector.
  if (index_.empty()) return -1;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t pos = foldedHash(name) & mask;; pos = (pos + 1) & mask) {
    const std::int32_t i = index_[pos];
    if (i < 0) return -1;
    if (SameTextAscii(PropList[static_cast<std::size_t>(i)].Name, name)) return i;
  }
}

TLUMORTTICache::TLUMORTTICache() = default;

TLUMORTTICache::~TLUMORTTICache() { flush(true); }

PLUMORTTIInfo TLUMORTTICache::enterRTTI(const TXWSDLClass* Instance, std::uint16_t RTTIID) {
  return enter(Instance->classInfo(), RTTIID);
}

PLUMORTTIInfo TLUMORTTICache::enterRTTI(const ClassInfo& Class) { return enter(Class, Class.id); }

namespace {
constexpr int kFreeing = -1;  // the count of an entry a flush has taken out of its slot
}  // namespace

PLUMORTTIInfo TLUMORTTICache::enter(const ClassInfo& ci, std::uint16_t RTTIID) {
  if (RTTIID >= kSlots)
    throw Exception("Class ID " + std::to_string(RTTIID) + " of " + std::string(ci.name) +
                    " is out of range");
  // An entry there already, of this class, is counted without the lock: every class entered
  // and left per operation took it twice. A flush waits for such readers before freeing.
  Readers.fetch_add(1);
  // Readers is raised before the slot is read, while flush empties the slot before it looks at
  // Readers. So either flush sees this thread and waits, or this thread sees the empty slot.
  PLUMORTTIInfo found = RTTIArray[RTTIID].load();
  int n = -1;
  if (found && found->TypeData == &ci) {
    // A negative count marks an entry being freed: it is left alone and the locked path takes
    // over. A failed exchange reloads n, so the sign is tested again each round.
    n = found->Icpt.load();
    while (n >= 0 && !found->Icpt.compare_exchange_weak(n, n + 1)) {
    }
  }
  Readers.fetch_sub(1);
  if (n >= 0) return found;

  TCriticalSectionGuard guard(Sync);
  // Read again under the lock, since another thread may have filled the slot in the meantime.
  PLUMORTTIInfo slot = RTTIArray[RTTIID].load();
  if (!slot) {
    std::unique_ptr<TLUMORTTIInfo> built(buildEntry(ci));
    built->buildIndex();
    slot = built.release();
    // Set before the entry is published; afterwards, a thread counting itself in without the lock
    // could have its count overwritten.
    slot->Icpt.store(1);
    RTTIArray[RTTIID].store(slot);
    return slot;
  }
  if (slot->TypeData != &ci)
    throw Exception("Class ID " + std::to_string(RTTIID) + " of " + std::string(ci.name) +
                    " is already used by " + std::string(slot->TypeData->name));
  slot->Icpt.fetch_add(1);  // entries in their slots are never being freed under the lock
  return slot;
}

// The count stops at zero, so an unmatched call cannot make it negative, which would read as being
// freed.
void TLUMORTTICache::leaveRTTI(std::uint16_t RTTIID) {
  if (RTTIID >= kSlots) return;
  Readers.fetch_add(1);
  if (PLUMORTTIInfo e = RTTIArray[RTTIID].load()) {
    int n = e->Icpt.load();
    while (n > 0 && !e->Icpt.compare_exchange_weak(n, n - 1)) {
    }
  }
  Readers.fetch_sub(1);
}

// A forced flush also frees entries still counted, so pointers to them must not be used
// afterwards.
void TLUMORTTICache::flush(bool Forced) {
  TCriticalSectionGuard guard(Sync);
  std::vector<PLUMORTTIInfo> taken;
  for (std::atomic<PLUMORTTIInfo>& slot : RTTIArray) {
    PLUMORTTIInfo e = slot.load();
    if (!e) continue;
    // Reset for each slot, because a failed exchange writes the count it found into it.
    int idle = 0;
    if (Forced)
      e->Icpt.store(kFreeing);
    else if (!e->Icpt.compare_exchange_strong(idle, kFreeing))
      continue;  // in use: kept
    slot.store(nullptr);
    taken.push_back(e);
  }
  // A reader that found one of these before it left its slot is done with it once out.
  while (!taken.empty() && Readers.load() != 0) std::this_thread::yield();
  for (PLUMORTTIInfo e : taken) delete e;
}

PLUMORTTIInfo TLUMORTTICache::Peek(std::uint16_t RTTIID) {
  if (RTTIID >= kSlots) return nullptr;
  return RTTIArray[RTTIID].load();
}

// Valid indexes run from 0 to PropCnt - 1; a null entry raises the same error.
void TLUMORTTICache::checkPpid(PLUMORTTIInfo R, int Ppid) {
  if (!R || Ppid < 0 || Ppid >= R->PropCnt)
    throw EListError("Property index out of bounds (" + std::to_string(Ppid) + ")");
}

TTypeKind TLUMORTTICache::Kind(PLUMORTTIInfo R, int Ppid) noexcept {
  return (R && Ppid >= 0 && Ppid < R->PropCnt) ? TTypeKind::tkClass : TTypeKind::tkUnknown;
}

// The index is checked even for a null object, so a bad index throws while a null object gives
// nullptr.
TXWSDLClass* TLUMORTTICache::AsObject(PLUMORTTIInfo R, int Ppid, const TXWSDLClass* Obj) {
  checkPpid(R, Ppid);
  return Obj ? Obj->child(static_cast<std::size_t>(Ppid)) : nullptr;
}

const ClassInfo* TLUMORTTICache::ClassType(PLUMORTTIInfo R, int Ppid) {
  checkPpid(R, Ppid);
  return R->PropList[static_cast<std::size_t>(Ppid)].ClassType;
}

void TLUMORTTICache::SetObject(PLUMORTTIInfo R, int Ppid, TXWSDLClass* Instance, TXWSDLClass* NewObj) {
  checkPpid(R, Ppid);
  if (Instance) Instance->setChild(static_cast<std::size_t>(Ppid), NewObj);
}

std::string_view TLUMORTTICache::Name(PLUMORTTIInfo R, int Ppid) {
  checkPpid(R, Ppid);
  return R->PropList[static_cast<std::size_t>(Ppid)].Name;
}

TVariant TLUMORTTICache::AsVariant(PLUMORTTIInfo R, int Ppid, const TXWSDLClass* Instance) {
  const std::string_view name = Name(R, Ppid);
  return Instance ? GetPropValue(*Instance, name, true) : TVariant();
}

int TLUMORTTICache::ByName(PLUMORTTIInfo R, std::string_view PName, bool* isValid) noexcept {
  const int i = R ? R->IndexOfName(PName) : -1;
  if (isValid) *isValid = i >= 0;
  return i;
}

namespace detail {
void freeBuildPlans() noexcept;  // the constructors' plans, kept beside the cache

void createRTTICache() {
  if (!LUMORTTICache) LUMORTTICache = new TLUMORTTICache;
}
// Clearing the pointer lets a scope that ends later skip its leaveRTTI.
void destroyRTTICache() noexcept {
  delete LUMORTTICache;
  LUMORTTICache = nullptr;
  freeBuildPlans();
}
}  // namespace detail

// If enterRTTI throws, the destructor does not run, so no count is given back that was never
// taken.
TLUMORTTIScope::TLUMORTTIScope(const TXWSDLClass& obj) : id_(obj.getRTTIID()) {
  if (!LUMORTTICache) throw Exception("The reflection cache is not running");
  info_ = LUMORTTICache->enterRTTI(&obj, id_);
}

TLUMORTTIScope::TLUMORTTIScope(const ClassInfo& cls) : id_(cls.id) {
  if (!LUMORTTICache) throw Exception("The reflection cache is not running");
  info_ = LUMORTTICache->enterRTTI(cls);
}

TLUMORTTIScope::~TLUMORTTIScope() {
  if (LUMORTTICache) LUMORTTICache->leaveRTTI(id_);
}

}  // namespace lumo
