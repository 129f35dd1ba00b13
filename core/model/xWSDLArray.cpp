/*
 * Implements an owning array of TXWSDLClass elements, kept as one heap block with a small header
 * followed by the pointers. Insert and New validate, then make room, then call place, which cannot
 * fail, so an error leaves the array's elements unchanged. An element's holder is set to the array
 * when it is stored, and checkItem uses holders to refuse elements that are owned elsewhere or
 * would form a cycle. The enumerator at the end walks the array by index through Count and Get.
 */
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "core/model/xWSDLIntf.h"
#include "platform/Exceptions.h"

namespace lumo {

namespace {
[[noreturn]] void raiseIndex(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

TXWSDLArray::~TXWSDLArray() { Clear(); }

// An array class that names no element class accepts any TXWSDLClass.
const ClassInfo& TXWSDLArray::elementInfo() const noexcept {
  const ClassInfo* e = classInfo().element;
  return e ? *e : TXWSDLClass::Meta;
}

std::string_view TXWSDLArray::GetElementClassName() const { return elementInfo().name; }

void TXWSDLArray::Clear() {
  // Taken out first, then freed first to last without shifting the rest at every step.
  Items* items = std::exchange(items_, nullptr);
  set(fEmptyArray, false);  // a reused array must not be written as one empty element
  if (!items) return;
  // items_ is already null while the destructors run, so they cannot reach half-freed elements
  // through this array.
  for (std::uint32_t i = 0; i < items->count; ++i) {
    if (i + 1 < items->count) __builtin_prefetch(items->at()[i + 1], 1);  // see destroyAllUnheard
    delete items->at()[i];
  }
  ::operator delete(items);
}

void TXWSDLArray::reserve(std::size_t capacity) {
  const std::uint32_t count = items_ ? items_->count : 0;
  // Never shrinks below the current count, so no element is lost here; SetCapacity deletes the
  // surplus first. A capacity of zero leaves items_ null.
  if (capacity < count) capacity = count;
  if (capacity > INT32_MAX) throw EListError("Too many elements in " + std::string(ClassName()));
  Items* fresh = nullptr;
  if (capacity > 0) {
    // The new block is allocated before the old one is released, so running out of memory leaves
    // the array intact. Only pointers are copied; the elements themselves stay where they are.
    fresh = new (::operator new(sizeof(Items) + capacity * sizeof(TXWSDLClass*)))
        Items{count, static_cast<std::uint32_t>(capacity)};
    if (count) std::copy_n(items_->at(), count, fresh->at());
  }
  ::operator delete(items_);
  items_ = fresh;
}

// Needs a checked item, an index from 0 to the count, and one free slot. With three elements and
// index 1, slots 1 and 2 move to 2 and 3, copied from the back because the ranges overlap.
void TXWSDLArray::place(std::unique_ptr<TXWSDLClass>& item, int index) noexcept {
  TXWSDLClass** at = items_->at();
  std::copy_backward(at + index, at + items_->count, at + items_->count + 1);
  item->setHolder(this);
  at[index] = item.release();
  ++items_->count;
  set(fEmptyArray, false);
}

void TXWSDLArray::checkIndex(int index) const {
  if (index < 0 || index >= Count()) raiseIndex(index);
}

void TXWSDLArray::checkItem(std::unique_ptr<TXWSDLClass>& item) const {
  const std::string who(ClassName());
  if (!item) throw EListError(who + " cannot hold a nil element");
  if (item->Holder()) {
    // Without this release, the caller's unique_ptr would delete an object that its holder still
    // uses. In the other refusals the item stays with the caller's pointer.
    item.release();  // someone else frees it
    throw EListError(who + " refuses an element that another holder owns");
  }
  if (!item->InheritsFrom(elementInfo()))
    throw EListError(who + " refuses an element of class " + std::string(item->ClassName()));
  // Up through owners, and from elements to their arrays.
  for (const TComponent* c = this; c; c = c->Holder())
    if (c == item.get()) throw EListError(who + " cannot hold an element that contains it");
}

TXWSDLClass* TXWSDLArray::Get(int index) const {
  checkIndex(index);
  return items_->at()[index];
}

void TXWSDLArray::Put(int index, std::unique_ptr<TXWSDLClass>&& item) {
  checkIndex(index);
  TXWSDLClass*& slot = items_->at()[index];
  // Putting an element back in its own slot must be caught before checkItem, which would refuse it
  // for already having a holder.
  if (item && item.get() == slot) {
    item.release();  // already ours, at this very place
  } else {
    checkItem(item);
    item->setHolder(this);
    // The old element is destroyed at the end of this block, when the slot already holds its
    // replacement.
    std::unique_ptr<TXWSDLClass> replaced(std::exchange(slot, item.release()));
  }
  set(fEmptyArray, false);
}

void TXWSDLArray::Insert(int index, std::unique_ptr<TXWSDLClass>&& item) {
  if (index < 0) raiseIndex(index);
  // An index past the end means append: inserting at 99 into three elements uses index 3.
  if (index > Count()) index = Count();
  checkItem(item);
  // Capacity doubles from 1 to 2, 4 and 8, so repeated appends copy little on average. If this
  // throws, the caller still owns the item.
  if (Count() == Capacity()) reserve(std::max<std::size_t>(1, 2 * static_cast<std::size_t>(Count())));
  place(item, index);
}

TXWSDLClass* TXWSDLArray::New() {
  const std::string_view name = GetElementClassName();
  const TMetaClass* c = GetClass(name);
  if (!c) throw EClassNotFound("Class " + std::string(name) + " is not registered");
  // A registered class may be a descendant of the element class, but an unrelated one under the
  // same name is refused before an object is made.
  if (!c->InheritsFrom(elementInfo()))
    throw EInvalidCast("Class " + std::string(c->name) + " registered under " + std::string(name) +
                       " is no " + std::string(elementInfo().name));
  // Room first, so the push below cannot fail after the object exists; grow geometrically,
  // since reserving one more each time would copy the whole array on every New.
  if (Count() == Capacity()) reserve(std::max<std::size_t>(8, 2 * static_cast<std::size_t>(Capacity())));
  std::unique_ptr<TXWSDLClass> obj(makeTree(*c));
  TXWSDLClass* made = obj.get();
  place(obj, Count());
  return made;
}

void TXWSDLArray::Delete(int index) {
  checkIndex(index);
  TXWSDLClass** at = items_->at();
  // The victim is destroyed on return, after the gap is closed and the count lowered. Capacity
  // stays as it was.
  std::unique_ptr<TXWSDLClass> victim(at[index]);
  std::copy(at + index + 1, at + items_->count, at + index);
  --items_->count;
}

TXWSDLClass* TXWSDLArray::Last() const {
  if (Count() == 0) raiseIndex(-1);
  return items_->at()[items_->count - 1];
}

// Lowering the capacity below the count deletes the elements that no longer fit. The count drops
// before each delete, so the array never counts an element being destroyed.
void TXWSDLArray::SetCapacity(int n) {
  if (n < 0) raiseIndex(n);
  while (Count() > n) delete items_->at()[--items_->count];  // the last first
  if (n != Capacity()) reserve(static_cast<std::size_t>(n));
}

bool TXWSDLArray_Enumerator::MoveNext() noexcept {
  // Count is read again at each step, so elements appended during the walk are visited too. At the
  // end FIndex stays on the last element.
  if (FIndex < FXWSDLArray->Count() - 1) {
    ++FIndex;
    return true;
  }
  return false;
}

TXWSDLClass* TXWSDLArray_Enumerator::GetCurrent() const { return FXWSDLArray->Get(FIndex); }

}  // namespace lumo
