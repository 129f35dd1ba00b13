#pragma once
// The component run-time: owned components, free notification, class references and
// the by-name class registry.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Export.h"

namespace lumo {

class TComponent;

enum class TOperation : std::uint8_t { opInsert, opRemove };

// A class reference: the name a class registers under, its parent and its virtual constructor.
struct LUMO_CORE_API TMetaClass {
  std::string_view name;
  const TMetaClass* parent;
  TComponent* (*create)(TComponent* owner);  // nullptr: abstract, cannot be made

  // True for this class and every descendant of it.
  bool InheritsFrom(const TMetaClass& other) const noexcept;
  // Runs the virtual constructor; raises EAbstractError for an abstract class.
  TComponent* Create(TComponent* owner) const;
};

class LUMO_CORE_API TComponent {
public:
  static const TMetaClass Meta;

  explicit TComponent(TComponent* owner) {
    if (owner) owner->adopt(this);
  }
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent();

  virtual const TMetaClass& ClassType() const { return Meta; }
  std::string_view ClassName() const { return ClassType().name; }
  bool InheritsFrom(const TMetaClass& c) const { return ClassType().InheritsFrom(c); }

  TComponent* Owner() const noexcept { return state_ & kHeld ? nullptr : owner_; }
  // The owner, or the container that holds this component without owning it (setHolder).
  TComponent* Holder() const noexcept { return owner_; }
  const std::string& Name() const;
  void SetName(const std::string& name);

  int ComponentCount() const noexcept { return list_ ? static_cast<int>(list_->count) : 0; }
  TComponent* Components(int index) const;  // EListError when out of range
  // Takes ownership; `c` leaves a former owner. EComponentError, nothing changed, when a
  // container holds `c` (setHolder), or when `c` is this component or holds it, through owners
  // or containers.
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);      // gives up ownership without destroying
  void DestroyComponents();
  void ReserveComponents(std::size_t n);    // room for n owned children

  // Asks for a opRemove Notification when `c` is destroyed (and tells `c` likewise). Two linked
  // components may be destroyed on two threads at once: each is told while the other is whole,
  // given that a class overriding Notification lets go of its links first (see
  // releaseFreeNotifications).
  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);
  virtual void Notification(TComponent* component, TOperation operation);

  // Design-time state: set by a host that edits components rather than running them.
  bool Designing() const noexcept { return state_ & kDesigning; }
  void SetDesigning(bool on) noexcept;
  bool Destroying() const noexcept { return state_ & kDestroying; }

protected:
  // Rarely used state of a derived class, kept beside the name in the extras, which are
  // allocated only when used, so that a component that never needs it pays nothing.
  struct Attachment {
    virtual ~Attachment() = default;
  };
  Attachment* attachment() const noexcept;
  void setAttachment(std::unique_ptr<Attachment> a);

  // For a container that frees what it holds without owning it: the component, which has no
  // owner, is held by `h` until it is destroyed. It answers no Owner(), InsertComponent refuses
  // it, and the walk that keeps components from holding themselves goes through `h`.
  void setHolder(TComponent* h) noexcept {
    owner_ = h;
    state_ = h ? (state_ | kHeld) : (state_ & ~kHeld);
  }

  // Tells every component linked by FreeNotification that this one goes, and waits while other
  // threads are telling this one of their end. The destructor does it; a derived class whose
  // Notification reads its own state does it first thing in its destructor, or earlier.
  void releaseFreeNotifications() noexcept {
    if (list_ && list_->extra) releaseLinks();
  }

  // Makes the owned-children list with room for `n` children and `words` zeroed pointer-sized
  // words of the derived class's own in front of it, in one allocation while that stays small;
  // the words move with the list when it grows (so listPrefix is asked anew after an insertion)
  // and live until the component is destroyed. Children already owned stay.
  void reserveComponentsWithPrefix(std::size_t n, std::uint16_t words);
  // The same list made in memory the derived class provides (`listBytes(n, words)` bytes,
  // pointer-aligned), which the component never frees: a list that outgrows it moves to the heap.
  // Only for a component that has no list yet.
  static constexpr std::size_t listBytes(std::size_t n, std::uint16_t words) noexcept {
    return words * sizeof(void*) + sizeof(List) + n * sizeof(TComponent*);
  }
  void placeComponentsWithPrefix(void* at, std::size_t n, std::uint16_t words) noexcept;
  void* listPrefix() const noexcept {
    if (!list_) return nullptr;
    if (listFlags_ & kApart) return static_cast<const ApartList*>(list_)->prefix;
    return reinterpret_cast<void**>(list_) - prefixWords_;
  }
  std::uint16_t listPrefixWords() const noexcept { return prefixWords_; }

  // For a derived class that copies fresh trees as bytes: calls `f(void*& word, Link kind)` on
  // the owner word, the list word (even when null), the list's header words, the derived class's
  // words and the children's. False, calling nothing, when the component holds what a copy
  // could not share: extras, or a list outside memory the derived class gave.
  enum class Link : std::uint8_t { Owner, List, Header, Prefix, Child };
  template <class F>
  bool forEachLinkWord(F&& f) {
    static_assert(sizeof(List) == 2 * sizeof(void*));
    if (list_ && (list_->extra || !(listFlags_ & kPlaced))) return false;
    f(reinterpret_cast<void*&>(owner_), Link::Owner);
    f(reinterpret_cast<void*&>(list_), Link::List);
    if (!list_) return true;
    void** header = reinterpret_cast<void**>(list_);
    f(header[0], Link::Header);
    f(header[1], Link::Header);
    void** prefix = header - prefixWords_;
    for (std::uint16_t i = 0; i < prefixWords_; ++i) f(prefix[i], Link::Prefix);
    TComponent** at = items();
    for (std::uint32_t i = 0; i < list_->count; ++i) f(reinterpret_cast<void*&>(at[i]), Link::Child);
    return true;
  }
  // Empties the list without destroying anything: for a derived class that freed the children.
  void forgetComponents() noexcept {
    if (list_) list_->count = 0;
  }
  // Room at the end of the list for `n` children whose owner word already names this component
  // (copied as bytes), to be filled at once; the list has the room.
  TComponent** claimComponents(std::size_t n) noexcept {
    TComponent** at = items() + list_->count;
    list_->count += static_cast<std::uint32_t>(n);
    return at;
  }

  // Runs on a live component just before it leaves its owner (removed, or inserted into
  // another), while Owner() still answers the one it leaves.
  virtual void LeavingOwner() {}
  // Runs on the owner just before DestroyComponents destroys an owned child, so that a derived
  // class can drop its own references to it.
  virtual void OwnedComponentDestroying(TComponent*) {}
  // DestroyComponents for a derived class's destructor, which has no references left to drop.
  void destroyComponentsUnheard() noexcept {
    if (list_ && list_->count) destroyAllUnheard();
  }

private:
  enum : std::uint8_t { kDesigning = 1, kDestroying = 2, kHeld = 4 };
  enum : std::uint8_t { kApart = 1, kPlaced = 2 };  // listFlags_
  struct Extra;  // name, free-notification links and attachment; allocated only when used
  // Header of the block made when the component first owns a child or needs its extras; the
  // children's pointers follow it, a derived class's words precede it. A list too large for
  // one small block (kApart) keeps words and children in allocations of their own.
  struct List {
    Extra* extra;  // owned
    std::uint32_t count;
    std::uint32_t capacity;
  };
  struct ApartList : List {
    void* prefix;
    TComponent** items;
  };
  TComponent** items() const noexcept {
    return (listFlags_ & kApart) ? static_cast<ApartList*>(list_)->items
                                 : reinterpret_cast<TComponent**>(list_ + 1);
  }
  void releaseList() noexcept;
  void dismantle() noexcept;  // the destructor's part for a component with a list
  void destroyAllUnheard() noexcept;
  // A new component joins its owner: at the end of the list while it has room.
  void adopt(TComponent* c) {
    if (list_ && list_->count < list_->capacity) {
      items()[list_->count++] = c;
      c->owner_ = this;
    } else {
      InsertComponent(c);
    }
  }
  Extra* extraIfAny() const noexcept { return list_ ? list_->extra : nullptr; }
  Extra& extra();
  void releaseLinks() noexcept;
  void unlinkNotifier(TComponent* c) noexcept;
  std::size_t unlinkNotifierLocked(TComponent* c) noexcept;
  void resizeList(std::size_t capacity, std::uint16_t words);

  // Kept to four words: schema trees hold millions of components, most of them childless.
  TComponent* owner_ = nullptr;  // the holder, with kHeld
  List* list_ = nullptr;
  std::uint8_t state_ = 0;
  // A byte of its own: the list changes on the thread that adds a child while another thread
  // may ask Destroying().
  std::uint8_t listFlags_ = 0;
  std::uint16_t prefixWords_ = 0;  // words in front of the list
};

// Component classes other than schema classes declare their class reference with these.
#define LUMO_COMPONENT(Class, Base)                                            \
public:                                                                        \
  static const ::lumo::TMetaClass Meta;                                        \
  const ::lumo::TMetaClass& ClassType() const override { return Meta; }

#define LUMO_COMPONENT_IMPL(Class, Base)                                       \
  const ::lumo::TMetaClass Class::Meta{                                        \
      #Class, &Base::Meta,                                                     \
      [](::lumo::TComponent* o) -> ::lumo::TComponent* { return new Class(o); }};

#define LUMO_ABSTRACT_COMPONENT_IMPL(Class, Base)                              \
  const ::lumo::TMetaClass Class::Meta{#Class, &Base::Meta, nullptr};

// The by-name class registry. Look-up ignores ASCII case; registering the same class twice
// does nothing; another class under a registered name raises Exception.
LUMO_CORE_API void RegisterClass(const TMetaClass& c);
LUMO_CORE_API void UnRegisterClass(const TMetaClass& c);
LUMO_CORE_API const TMetaClass* GetClass(std::string_view name) noexcept;  // nullptr when unknown
LUMO_CORE_API const TMetaClass& FindClass(std::string_view name);         // EClassNotFound when unknown
LUMO_CORE_API std::vector<const TMetaClass*> RegisteredClasses();         // in registration order

// Object of `c` made with the virtual constructor, checked to be a `T`.
template <class T>
T* CreateAs(const TMetaClass& c, TComponent* owner) {
  if (!c.InheritsFrom(T::Meta)) throw EInvalidCast("Invalid class typecast");
  return static_cast<T*>(c.Create(owner));
}

}  // namespace lumo
