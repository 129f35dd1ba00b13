#pragma once
// The schema object model: the base classes every generated schema class derives from.
// A schema object stands for one XML element; its object-typed properties (children and
// attributes) live in one slot array, described by the class's ClassInfo. Base classes have
// protected constructors only: every concrete schema class is a generated one.
//
// Trees are built eagerly and can hold millions of objects, so an object is kept small (four
// words, a value five) and a tree's objects are placed together: the outermost constructor of a
// tree takes one block for everything below it, sized by the class's first construction, and
// every object in the block counts towards its life, so each can still be freed, moved or kept
// on its own. From a class's third construction on, a tree of generated classes is copied from
// an image of an earlier one, and a tree still as made is freed without its objects'
// destructors. The slots share one allocation with the owned-children list, a value's text is
// made when first set, flags fill the component's tail, and what is rarely set (Xmlns, a parent
// other than the owner, an attribute-name list changed after construction, a code list bound to
// another table) lives in a side block allocated on first use. Until changed, the attribute-name
// list is the class's, and a code list's table is its class's.
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ClassInfo.h"
#include "platform/Component.h"
#include "platform/DateUtils.h"
#include "platform/Streams.h"

namespace lumo {

namespace detail {
struct BuildPlan;  // what constructing a class takes
// Bytes of freed tree blocks kept for the next trees (for measurements of a tree's memory).
LUMO_CORE_API std::size_t KeptTreeBlockBytes() noexcept;
}  // namespace detail

// Base classes describe themselves with this: a ClassInfo without ID or factory, and only a
// constructor that passes the most-derived description on.
#define LUMO_SCHEMA_BASE(Class, Base)                                          \
public:                                                                        \
  static const ::lumo::ClassInfo Meta;                                         \
                                                                               \
protected:                                                                     \
  Class(::lumo::TComponent* owner, const ::lumo::ClassInfo& ci) : Base(owner, ci) {} \
                                                                               \
public:

class LUMO_CORE_API TXWSDLClass : public TComponent {
public:
  static const ClassInfo Meta;

  ~TXWSDLClass() override;

  // Objects below the outermost one of a tree come from the tree's block when it has room.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p) noexcept;  // a constructor that failed
  static void operator delete(TXWSDLClass* p, std::destroying_delete_t, std::size_t bytes) noexcept;

  // The description of the object's class: its class reference, which every schema class
  // declares as a ClassInfo (TXWSDLClass's while base constructors and destructors run).
  const ClassInfo& classInfo() const noexcept { return static_cast<const ClassInfo&>(ClassType()); }
  const TMetaClass& ClassType() const override { return Meta; }
  std::uint16_t getRTTIID() const noexcept { return classInfo().id; }

  // Registers a generated class by name; a class ID of 20,000 or more is refused.
  static void RegisterClass(const ClassInfo& c);

  virtual void Clear();
  virtual bool IsNull() const;

  const std::string& Xmlns() const noexcept;
  void SetXmlns(std::string v);

  // Names of the properties written as XML attributes (compared ignoring ASCII case); at first
  // the names of the class's attribute properties, in slot order.
  bool PropertyIsAttribute(std::string_view name) const noexcept {
    return (flags_ & (fOwnAttributes | fClassAttributes)) && listsAttribute(name);
  }
  void SetPropertyAsAttribute(std::string_view name);
  void SetAttributeAsProperty(std::string_view name);  // empties the first match, keeps the length
  // Valid until the list changes; the first call may allocate the object's own copy.
  std::span<const std::string> AttributeNames() const;

  // The object one level up while the XML reader descends into this one.
  TXWSDLClass* ParentClass() const noexcept;
  void SetParentClass(TXWSDLClass* p);

  void Notification(TComponent* component, TOperation operation) override;

  // Property slots, ancestors' properties first (slot k = property k of the reflection entry).
  std::size_t childCount() const noexcept { return listPrefixWords(); }  // the class's propCount()
  TXWSDLClass* child(std::size_t slot) const noexcept { return slots()[slot]; }
  // Points the property at `v` (nullptr allowed); ownership does not change: the former child
  // stays owned by this object, and `v` should be made with this object as owner. An object
  // owned elsewhere is watched, so the slot is emptied when it is destroyed; so is a child that
  // moves to another owner, whose slot names it for as long as it lives. EInvalidCast when `v`
  // is not of the property's declared class, EListError for a slot out of range.
  void setChild(std::size_t slot, TXWSDLClass* v);

  // Conversions through the XML engine and the zip archive.
  void CopyFrom(const TXWSDLClass* FromObject);
  std::string ToUnicodeString(std::string_view RootNode = {}, bool XMLDeclaration = true,
                              bool BOM = false) const;
  void FromUnicodeString(std::string_view UTF16XMLStr);
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void LoadFromZipFile(const std::string& FileName);
  void SaveToStream(TStream& Stream, std::string_view RootNode = {}, std::string_view NameSpace = {},
                    std::string_view Encoding = "UTF-8", bool BOM = false) const;
  void SaveToFile(const std::string& FileName, std::string_view RootNode = {},
                  std::string_view NameSpace = {}, std::string_view Encoding = "UTF-8",
                  bool BOM = false) const;
  void SaveToZipFile(const std::string& FileName, std::string_view RootNode = {},
                     std::string_view NameSpace = {}, std::string_view Encoding = "UTF-8",
                     bool BOM = false) const;

protected:
  // Makes the object and one child per schema-typed property of `ci`, the description of the
  // class being made (ancestors first); the attribute-name list starts as `ci`'s.
  TXWSDLClass(TComponent* owner, const ClassInfo& ci);
  // Clears every child object, attributes included.
  void clearChildren();
  // "<class name> is Null"
  [[noreturn]] void raiseIsNull() const;

private:
  friend class TXWSDLType;
  friend class TXWSDLEnum;
  friend class TXWSDLArray;
  using Plan = detail::BuildPlan;
  static const Plan* findPlan(const ClassInfo& ci) noexcept;
  const Plan* planFor(const ClassInfo& ci);
  static void* allocate(std::size_t bytes);
  void build(const ClassInfo& ci, std::size_t n);
  void buildChildren(const ClassInfo& ci, std::size_t n);
  // A tree's root copies the tree below it from its class's image, kept from an earlier build.
  bool placeImage(const Plan& plan);
  void keepImage(const Plan& plan, std::size_t from, std::uint32_t placedBefore);
  bool dropCopiedTree() noexcept;
  // An array element of class `c` with its tree in one block, itself included.
  static TXWSDLClass* makeTree(const TMetaClass& c);
  enum : std::uint16_t {
    fDestroying = 1,
    fClassAttributes = 4,  // the class declares attribute properties
    fOwnAttributes = 8,    // the attribute-name list was changed: the side block holds it
    fNull = 16,            // values
    fValueIsXML = 32,      // values
    fEmptyArray = 64,      // arrays
    fOwnTable = 128,       // code lists bound by SetEnumArray: the side block holds the table
    fParentIsOwner = 256,  // ParentClass is Owner(); any other parent is kept in the side block
  };
  struct Side;
  // The side block and the slots are this class's: classes below do not get to change them.
  using TComponent::attachment;
  using TComponent::setAttachment;
  using TComponent::reserveComponentsWithPrefix;
  using TComponent::placeComponentsWithPrefix;
  using TComponent::listBytes;
  using TComponent::listPrefix;
  using TComponent::listPrefixWords;
  using TComponent::forEachLinkWord;
  using TComponent::claimComponents;
  using TComponent::forgetComponents;
  using TComponent::setHolder;
  using TComponent::releaseFreeNotifications;
  Side* side() const noexcept;
  Side& makeSide();
  std::vector<std::string>& ownAttributes();
  bool has(std::uint16_t f) const noexcept { return flags_ & f; }
  void set(std::uint16_t f, bool on) noexcept {
    flags_ = static_cast<std::uint16_t>(on ? flags_ | f : flags_ & ~f);
  }
  TXWSDLClass** slots() const noexcept { return static_cast<TXWSDLClass**>(listPrefix()); }
  const PropInfo& propAt(std::size_t slot) const noexcept;
  bool listsAttribute(std::string_view name) const noexcept;
  bool classAttribute(std::string_view name) const noexcept;
  void forgetChild(const void* c) noexcept;
  bool holdsChild(const void* c) const noexcept;
  void LeavingOwner() override;
  void OwnedComponentDestroying(TComponent* c) override;

  // The flags and the place in a tree block fill the component's tail: four words in all.
  std::uint16_t flags_ = 0;
  std::uint16_t home_ = 0;  // words from the start of the object's tree block; 0: allocated alone
};

// A value kept as its trimmed W3C text with a null state.
class LUMO_CORE_API TXWSDLType : public TXWSDLClass {
public:
  static const ClassInfo Meta;
  ~TXWSDLType() override;

  // Resets the value and the attribute children; Xmlns stays.
  void Clear() override;
  bool IsNull() const override { return has(fNull); }

  virtual std::string GetW3CValue() const;  // raises "<class> is Null" when null
  virtual void SetW3CValue(std::string_view text);
  std::string W3CStringValue() const { return GetW3CValue(); }

  bool ValueIsXML() const noexcept { return has(fValueIsXML); }
  void SetValueIsXML(bool v) noexcept { set(fValueIsXML, v); }

  void RaiseIsNull() const {
    if (IsNull()) raiseIsNull();
  }

protected:
  TXWSDLType(TComponent* owner, const ClassInfo& ci) : TXWSDLClass(owner, ci) { set(fNull, true); }
  std::string_view storedText() const noexcept;

private:
  friend class TXWSDLClass;  // frees the texts of a tree taken down at once
  // Texts of up to seven characters are kept in the word itself (its lowest bit set, their
  // length in the next three bits, the characters in the bytes above); a longer text in a block
  // of its own holding the length, the room and the characters, made when first needed, since
  // most values of a tree built eagerly are never set.
  // Texts set during a read come one after another: up to a few KiB they are placed in shared
  // pages that count their live texts (the top bit of `room` says so, the page's distance
  // follows it), longer ones in a block of their own.
  struct Text {
    std::uint32_t size;
    std::uint32_t room;
    char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
    std::size_t capacity() const noexcept { return room >> 31 ? room & 0xFFFF : room; }
  };
  static Text* newText(std::size_t n);
  static void freeText(Text* t) noexcept;
  static constexpr std::size_t kInlineText = sizeof(std::uintptr_t) - 1;
  static_assert(std::endian::native == std::endian::little, "the characters follow the tag byte");
  Text* textBlock() const noexcept { return w3c_ & 1 ? nullptr : reinterpret_cast<Text*>(w3c_); }
  std::uintptr_t w3c_ = 0;
};

// Null-safe readers shared by the typed value classes.
#define LUMO_TRY_GET_VALUE(T)                                                  \
  bool TryGetValue(T& v, T def) const {                                        \
    if (IsNull()) {                                                            \
      v = def;                                                                 \
      return false;                                                            \
    }                                                                          \
    v = GetValue();                                                            \
    return true;                                                               \
  }                                                                            \
  T TryGetValue(T def) const { return IsNull() ? def : GetValue(); }

class LUMO_CORE_API TXWSDLString : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLString, TXWSDLType)
  std::string GetValue() const { return GetW3CValue(); }
  void SetValue(std::string_view v) { SetW3CValue(v); }
  LUMO_TRY_GET_VALUE(std::string)
};

class LUMO_CORE_API TXWSDLAnyURI : public TXWSDLString {
  LUMO_SCHEMA_BASE(TXWSDLAnyURI, TXWSDLString)
};
class LUMO_CORE_API TXWSDLToken : public TXWSDLString {
  LUMO_SCHEMA_BASE(TXWSDLToken, TXWSDLString)
};
class LUMO_CORE_API TXWSDLTime : public TXWSDLString {
  LUMO_SCHEMA_BASE(TXWSDLTime, TXWSDLString)
};
class LUMO_CORE_API TXWSDLDate : public TXWSDLString {
  LUMO_SCHEMA_BASE(TXWSDLDate, TXWSDLString)
};

class LUMO_CORE_API TXWSDLBoolean : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLBoolean, TXWSDLType)
  bool GetValue() const;  // true exactly for "true" in any letter case
  void SetValue(bool v);
  LUMO_TRY_GET_VALUE(bool)
};

class LUMO_CORE_API TXWSDLInt : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLInt, TXWSDLType)
  std::int32_t GetValue() const;  // EConvertError for text that is no 32-bit integer
  void SetValue(std::int32_t v);
  LUMO_TRY_GET_VALUE(std::int32_t)
};
class LUMO_CORE_API TXWSDLInteger : public TXWSDLInt {
  LUMO_SCHEMA_BASE(TXWSDLInteger, TXWSDLInt)
};
class LUMO_CORE_API TXWSDLPositiveInt : public TXWSDLInt {
  LUMO_SCHEMA_BASE(TXWSDLPositiveInt, TXWSDLInt)
};
class LUMO_CORE_API TXWSDLPositiveInteger : public TXWSDLInt {
  LUMO_SCHEMA_BASE(TXWSDLPositiveInteger, TXWSDLInt)
};

class LUMO_CORE_API TXWSDLLong : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLLong, TXWSDLType)
  std::int64_t GetValue() const;
  void SetValue(std::int64_t v);
  LUMO_TRY_GET_VALUE(std::int64_t)
};

class LUMO_CORE_API TXWSDLSingle : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLSingle, TXWSDLType)
  float GetValue() const;
  void SetValue(float v);
  LUMO_TRY_GET_VALUE(float)
};
class LUMO_CORE_API TXWSDLFloat : public TXWSDLSingle {
  LUMO_SCHEMA_BASE(TXWSDLFloat, TXWSDLSingle)
};

class LUMO_CORE_API TXWSDLDouble : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLDouble, TXWSDLType)
  double GetValue() const;
  void SetValue(double v);
  LUMO_TRY_GET_VALUE(double)
};
class LUMO_CORE_API TXWSDLDecimal : public TXWSDLDouble {
  LUMO_SCHEMA_BASE(TXWSDLDecimal, TXWSDLDouble)
};

// Text forms of numbers, independent of the host's locale.
LUMO_CORE_API std::string XWSDLFloatToText(double v);  // 15 significant digits, "3.0", "1.0E15"
LUMO_CORE_API double XWSDLTextToFloat(std::string_view text);  // EConvertError when no number
LUMO_CORE_API std::int64_t XWSDLTextToInt(std::string_view text, std::int64_t lo, std::int64_t hi);

// xsd:dateTime, written in UTC as "YYYY-MM-DDThh:mm:ss.mmmZ".
class LUMO_CORE_API TXWSDLDateTime : public TXWSDLType {
  LUMO_SCHEMA_BASE(TXWSDLDateTime, TXWSDLType)
  // Any fraction digits (or none), "Z", an offset (applied) or no zone (UTC); 0 for text that
  // is no date-time.
  TDateTime GetGMTValue() const;
  void SetGMTValue(TDateTime v);  // EConvertError for a value outside years 1..9999
  TDateTime GetLocalValue() const;
  void SetLocalValue(TDateTime v);
  TDateTime AsGMTDateTime() const { return GetGMTValue(); }
  TDateTime AsLocalDateTime() const { return GetLocalValue(); }

  bool TryGetGMTValue(TDateTime& v, TDateTime def) const;
  TDateTime TryGetGMTValue(TDateTime def) const { return IsNull() ? def : GetGMTValue(); }
  bool TryGetLocalValue(TDateTime& v, TDateTime def) const;
  TDateTime TryGetLocalValue(TDateTime def) const { return IsNull() ? def : GetLocalValue(); }
};

// Date-time text to a value; 0 for text that is no date-time.
LUMO_CORE_API TDateTime XWSDLTextToDateTime(std::string_view text) noexcept;
LUMO_CORE_API std::string XWSDLDateTimeToText(TDateTime v);

// xsd:duration split into eight unnormalised 16-bit parts.
class LUMO_CORE_API TXWSDLDuration : public TXWSDLString {
  LUMO_SCHEMA_BASE(TXWSDLDuration, TXWSDLString)
  // "Unknown W3C Duration Format" when the text does not start with "P" (after a "-");
  // EConvertError for a part too large for 16 bits or a malformed seconds part.
  void Decode(std::uint16_t& Sign, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day,
              std::uint16_t& Hour, std::uint16_t& Minute, std::uint16_t& Second,
              std::uint16_t& MilliSecond) const;
  void Encode(std::uint16_t Sign, std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
              std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
              std::uint16_t MilliSecond);
  TDateTime AddToDateTime(TDateTime DT) const;
  // EConvertError when a part of the difference does not fit 16 bits.
  void FromDateTimeDiff(TDateTime FromDT, TDateTime ToDT);
};

// A code list: a string restricted to the class's value table; a closed list refuses other
// texts with " Enum Value Undefined - <class> : <text>".
class LUMO_CORE_API TXWSDLEnum : public TXWSDLString {
public:
  static const ClassInfo Meta;
  void SetW3CValue(std::string_view text) override;
  std::span<const std::string_view> EnumValues() const noexcept {
    return has(fOwnTable) ? ownTable() : classInfo().values;
  }
  bool IsOpen() const noexcept;

protected:
  // Bound to the table and open flag of `ci`, which every object of the class shares.
  TXWSDLEnum(TComponent* owner, const ClassInfo& ci) : TXWSDLString(owner, ci) {}
  void SetEnumArray(std::span<const std::string_view> table, bool open);
  // Generated is_<V> / set_<V>: value i of the table.
  bool isValue(std::size_t i) const { return GetW3CValue() == EnumValues()[i]; }
  void setValue(std::size_t i) { SetW3CValue(EnumValues()[i]); }

private:
  std::span<const std::string_view> ownTable() const noexcept;
};

class TXWSDLArray;

class LUMO_CORE_API TXWSDLArray_Enumerator {
public:
  explicit TXWSDLArray_Enumerator(const TXWSDLArray& a) noexcept : FXWSDLArray(&a) {}
  bool MoveNext() noexcept;
  TXWSDLClass* GetCurrent() const;  // EListError before the first MoveNext
  TXWSDLClass* Current() const { return GetCurrent(); }

protected:
  int FIndex = -1;
  const TXWSDLArray* FXWSDLArray;
};

// An owning list of schema objects of one element class (or descendants).
class LUMO_CORE_API TXWSDLArray : public TXWSDLClass {
public:
  static const ClassInfo Meta;
  ~TXWSDLArray() override;

  // Frees every element and resets IsEmpty; Xmlns stays.
  void Clear() override;
  bool IsNull() const override { return Count() == 0; }
  // The registered name of the element class; "TXWSDLClass" without one.
  virtual std::string_view GetElementClassName() const;

  int Count() const noexcept { return items_ ? static_cast<int>(items_->count) : 0; }
  int LastIndex() const noexcept { return Count() - 1; }
  int Capacity() const noexcept { return items_ ? static_cast<int>(items_->capacity) : 0; }
  void SetCapacity(int n);  // below Count: frees the elements from n up, last first
  bool IsEmpty() const noexcept { return has(fEmptyArray); }
  void SetIsEmpty(bool v) noexcept { set(fEmptyArray, v && !IsNull()); }

  // Index errors (EListError) before anything changes. The array takes the item only on
  // success. An item is refused (EListError) when it is null, not of the element class, owned
  // by a component or held by an array (the caller's pointer is then released, since the item
  // is not its to free), or when it contains this array, through owners or through the arrays
  // that hold elements on the way up. Putting an element back at its own index frees nothing.
  // An element has its array as its one holder until it is freed: it has no owner, and a
  // component refuses to take it (InsertComponent raises EComponentError, nothing changed).
  TXWSDLClass* Get(int index) const;
  void Put(int index, std::unique_ptr<TXWSDLClass>&& item);
  void Insert(int index, std::unique_ptr<TXWSDLClass>&& item);  // index above Count: appended
  TXWSDLClass* New();  // EClassNotFound when the element class is not registered
  void Delete(int index);
  TXWSDLClass* Last() const;
  TXWSDLArray_Enumerator GetEnumerator() const noexcept { return TXWSDLArray_Enumerator(*this); }

protected:
  TXWSDLArray(TComponent* owner, const ClassInfo& ci) : TXWSDLClass(owner, ci) {}
  const ClassInfo& elementInfo() const noexcept;

private:
  void checkIndex(int index) const;
  void checkItem(std::unique_ptr<TXWSDLClass>& item) const;

  // The elements' pointers follow this header in one block; none while there is no room.
  struct Items {
    std::uint32_t count;
    std::uint32_t capacity;
    TXWSDLClass** at() noexcept { return reinterpret_cast<TXWSDLClass**>(this + 1); }
  };
  void reserve(std::size_t capacity);
  void place(std::unique_ptr<TXWSDLClass>& item, int index) noexcept;  // room made before

  Items* items_ = nullptr;
};

template <class E>
class TXWSDLArrayEnumeratorOf : public TXWSDLArray_Enumerator {
public:
  using TXWSDLArray_Enumerator::TXWSDLArray_Enumerator;
  E* GetCurrent() const { return static_cast<E*>(TXWSDLArray_Enumerator::GetCurrent()); }
  E* Current() const { return GetCurrent(); }
};

// The typed shell every generated array class derives from.
template <class E>
class TXWSDLArrayOf : public TXWSDLArray {
public:
  E* Get(int index) const { return static_cast<E*>(TXWSDLArray::Get(index)); }
  void Put(int index, std::unique_ptr<E>&& item) {
    typed(item, [&](std::unique_ptr<TXWSDLClass>& p) { TXWSDLArray::Put(index, std::move(p)); });
  }
  void Insert(int index, std::unique_ptr<E>&& item) {
    typed(item, [&](std::unique_ptr<TXWSDLClass>& p) { TXWSDLArray::Insert(index, std::move(p)); });
  }
  E* New() { return static_cast<E*>(TXWSDLArray::New()); }
  E* Last() const { return static_cast<E*>(TXWSDLArray::Last()); }
  E* Items(int index) const { return Get(index); }
  E* operator[](int index) const { return Get(index); }
  TXWSDLArrayEnumeratorOf<E> GetEnumerator() const noexcept {
    return TXWSDLArrayEnumeratorOf<E>(*this);
  }

  class iterator {
  public:
    iterator(const TXWSDLArrayOf* a, int i) noexcept : a_(a), i_(i) {}
    E* operator*() const { return a_->Get(i_); }
    iterator& operator++() noexcept { ++i_; return *this; }
    bool operator==(const iterator& o) const noexcept { return i_ == o.i_; }
  private:
    const TXWSDLArrayOf* a_;
    int i_;
  };
  iterator begin() const noexcept { return {this, 0}; }
  iterator end() const noexcept { return {this, Count()}; }

protected:
  TXWSDLArrayOf(TComponent* owner, const ClassInfo& ci) : TXWSDLArray(owner, ci) {}

private:
  // Runs a base operation on the item; what the base did not take goes back to the caller.
  template <class Op>
  static void typed(std::unique_ptr<E>& item, Op op) {
    std::unique_ptr<TXWSDLClass> p(item.release());
    try {
      op(p);
    } catch (...) {
      item.reset(static_cast<E*>(p.release()));
      throw;
    }
  }
};

// Byte content, kept as bytes; null while it holds none.
class LUMO_CORE_API TXWSDLStream : public TXWSDLType {
public:
  static const ClassInfo Meta;

  // Empties the bytes, FileName and the attribute children; MimeType, ValueIsXML and Xmlns stay.
  void Clear() override;
  bool IsNull() const override { return stream_.Size() == 0; }
  std::string GetW3CValue() const override = 0;
  void SetW3CValue(std::string_view text) override = 0;

  virtual std::string getEncoding() const = 0;
  std::string Encoding() const { return getEncoding(); }
  const std::string& FileName() const noexcept { return fileName_; }
  void SetFileName(std::string v) { fileName_ = std::move(v); }
  const std::string& MimeType() const noexcept { return mimeType_; }
  void SetMimeType(std::string v) { mimeType_ = std::move(v); }
  TMemoryStream& Value() noexcept { return stream_; }
  const TMemoryStream& Value() const noexcept { return stream_; }

  // Size 0: the whole source from its start; else Size bytes from its position. The source's
  // position is restored; a source too short (EReadError) leaves the content as it was.
  virtual void LoadBinaryFromStream(TStream& Stream, std::int64_t Size);
  // Size 0: the whole content; else Size bytes from the content's position (restored).
  virtual void SaveBinaryToStream(TStream& Stream, std::int64_t Size) const;
  virtual void LoadBinaryFromFile(const std::string& FileName);
  virtual void SaveBinaryToFile(const std::string& FileName) const;
  // The text's 8-bit bytes become the content; FileName stays.
  virtual void LoadFromString(std::string_view Content);

protected:
  TXWSDLStream(TComponent* owner, const ClassInfo& ci) : TXWSDLType(owner, ci) {}

private:
  mutable TMemoryStream stream_;
  std::string fileName_;
  std::string mimeType_;
};

// Byte content whose text form is base64 (lines of 64 characters, CR LF between them), or,
// with Encode false, the bytes read as 8-bit text.
class LUMO_CORE_API TXWSDLBase64Binary : public TXWSDLStream {
  LUMO_SCHEMA_BASE(TXWSDLBase64Binary, TXWSDLStream)
  std::string GetW3CValue() const override;
  // Encode true: decodes base64 (EConvertError for invalid text, content unchanged);
  // Encode false: stores the text's 8-bit bytes, so the text form round-trips.
  void SetW3CValue(std::string_view text) override;
  std::string getEncoding() const override { return "base64"; }
  bool Encode() const noexcept { return encode_; }
  void SetEncode(bool v) noexcept { encode_ = v; }

private:
  bool encode_ = true;
};

// Writes the text's 8-bit bytes at the stream's position.
LUMO_CORE_API void XWSDLStringToStream(TStream& Stream, std::string_view Text);

}  // namespace lumo
