#pragma once
// The reflection cache: per class ID, the class's schema-typed properties in slot order
// (ancestors first, each class in declaration order), built once from the class's ClassInfo
// and counted while in use. One process-wide instance, LUMORTTICache, made at library load.
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/model/ClassInfo.h"
#include "platform/Export.h"
#include "platform/SyncObjs.h"

namespace lumo {

class TXWSDLClass;
class TVariant;

enum class TTypeKind : std::uint8_t { tkUnknown, tkClass };

struct TLUMORTTIProp {
  std::string_view Name;       // as declared, e.g. "_type"
  const ClassInfo* ClassType;  // declared class
  bool Attribute;              // declared as an XML attribute
  bool Built = false;          // the declared class is a schema class: constructors make a child
};

struct LUMO_CORE_API TLUMORTTIInfo {
  std::atomic<int> Icpt{0};  // enterRTTI calls not yet matched by leaveRTTI; negative: being freed
  const ClassInfo* TypeData = nullptr;
  std::vector<TLUMORTTIProp> PropList;  // index = property slot (Ppid)
  int PropCnt = 0;

  // Index of the first property whose name equals `name` ignoring ASCII case, or -1.
  // Constant time: a lower-cased name index built with the entry.
  int IndexOfName(std::string_view name) const noexcept;

private:
  friend class TLUMORTTICache;
  void buildIndex();
  std::vector<std::int32_t> index_;  // open addressing over lower-cased names; -1 empty
};
using PLUMORTTIInfo = TLUMORTTIInfo*;

class LUMO_CORE_API TLUMORTTICache {
public:
  static constexpr std::size_t kSlots = kRTTISlots;

  TLUMORTTICache();
  ~TLUMORTTICache();
  TLUMORTTICache(const TLUMORTTICache&) = delete;
  TLUMORTTICache& operator=(const TLUMORTTICache&) = delete;

  // The entry for `RTTIID`, built from the instance's class when the slot is empty; counted
  // until the matching leaveRTTI. Exception for an ID of 20,000 or more, or for an ID whose
  // entry was built from another class.
  PLUMORTTIInfo enterRTTI(const TXWSDLClass* Instance, std::uint16_t RTTIID);
  PLUMORTTIInfo enterRTTI(const ClassInfo& Class);
  void leaveRTTI(std::uint16_t RTTIID);
  // Releases idle entries (all of them when Forced).
  void flush(bool Forced);
  // The slot's entry, or nullptr (for tests and diagnostics; not counted).
  PLUMORTTIInfo Peek(std::uint16_t RTTIID);

  static TTypeKind Kind(PLUMORTTIInfo R, int Ppid) noexcept;
  static TXWSDLClass* AsObject(PLUMORTTIInfo R, int Ppid, const TXWSDLClass* Obj);
  static const ClassInfo* ClassType(PLUMORTTIInfo R, int Ppid);
  static void SetObject(PLUMORTTIInfo R, int Ppid, TXWSDLClass* Instance, TXWSDLClass* NewObj);
  static std::string_view Name(PLUMORTTIInfo R, int Ppid);
  // The property's value read by its name with the generic reader, strings preferred: the
  // child object (null variant when the slot holds none); null for a null Instance.
  static TVariant AsVariant(PLUMORTTIInfo R, int Ppid, const TXWSDLClass* Instance);
  static int ByName(PLUMORTTIInfo R, std::string_view PName, bool* isValid = nullptr) noexcept;

private:
  static void checkPpid(PLUMORTTIInfo R, int Ppid);
  PLUMORTTIInfo enter(const ClassInfo& ci, std::uint16_t RTTIID);
  TCriticalSection Sync;  // building, clash checks and flushes; counting goes without it
  std::array<std::atomic<PLUMORTTIInfo>, kSlots> RTTIArray{};
  std::atomic<int> Readers{0};  // threads between reading a slot and counting its entry
};

// The one process-wide cache; nullptr before LumoCore's load routine and after its unload.
extern LUMO_CORE_API TLUMORTTICache* LUMORTTICache;

namespace detail {
LUMO_CORE_API void createRTTICache();
LUMO_CORE_API void destroyRTTICache() noexcept;
}  // namespace detail

// Holds a class's entry of the global cache for one scope.
class LUMO_CORE_API TLUMORTTIScope {
public:
  explicit TLUMORTTIScope(const TXWSDLClass& obj);
  explicit TLUMORTTIScope(const ClassInfo& cls);
  ~TLUMORTTIScope();
  TLUMORTTIScope(const TLUMORTTIScope&) = delete;
  TLUMORTTIScope& operator=(const TLUMORTTIScope&) = delete;
  PLUMORTTIInfo info() const noexcept { return info_; }
  PLUMORTTIInfo operator->() const noexcept { return info_; }

private:
  PLUMORTTIInfo info_;
  std::uint16_t id_;
};

}  // namespace lumo
