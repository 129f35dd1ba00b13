#include <algorithm>
#include <string>

#include "core/model/xWSDLIntf.h"
#include "platform/Exceptions.h"

namespace lumo {

namespace {
[[noreturn]] void raiseIndex(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

TXWSDLArray::~TXWSDLArray() { Clear(); }

const ClassInfo& TXWSDLArray::elementInfo() const noexcept {
  const ClassInfo* e = classInfo().element;
  return e ? *e : TXWSDLClass::Meta;
}

std::string_view TXWSDLArray::GetElementClassName() const { return elementInfo().name; }

void TXWSDLArray::Clear() {
  // Freed first to last, without shifting the rest at every step.
  auto items = std::move(items_);
  items_.clear();
  for (auto& p : items) p.reset();
  set(fEmptyArray, false);  // a reused array must not be written as one empty element
}

void TXWSDLArray::checkIndex(int index) const {
  if (index < 0 || index >= Count()) raiseIndex(index);
}

void TXWSDLArray::checkItem(std::unique_ptr<TXWSDLClass>& item) const {
  const std::string who(ClassName());
  if (!item) throw EListError(who + " cannot hold a nil element");
  if (item->Owner() || item->has(fHeldByArray)) {
    item.release();  // someone else frees it
    throw EListError(who + " refuses an element that another holder owns");
  }
  if (!item->InheritsFrom(elementInfo()))
    throw EListError(who + " refuses an element of class " + std::string(item->ClassName()));
  for (const TComponent* c = this; c; c = c->Owner())
    if (c == item.get()) throw EListError(who + " cannot hold an element that contains it");
}

TXWSDLClass* TXWSDLArray::Get(int index) const {
  checkIndex(index);
  return items_[static_cast<std::size_t>(index)].get();
}

void TXWSDLArray::Put(int index, std::unique_ptr<TXWSDLClass>&& item) {
  checkIndex(index);
  auto& slot = items_[static_cast<std::size_t>(index)];
  if (item && item.get() == slot.get()) {
    item.release();  // already ours, at this very place
  } else {
    checkItem(item);
    item->set(fHeldByArray, true);
    slot = std::move(item);  // frees the element replaced
  }
  set(fEmptyArray, false);
}

void TXWSDLArray::Insert(int index, std::unique_ptr<TXWSDLClass>&& item) {
  if (index < 0) raiseIndex(index);
  if (index > Count()) index = Count();
  checkItem(item);
  items_.insert(items_.begin() + index, nullptr);
  item->set(fHeldByArray, true);
  items_[static_cast<std::size_t>(index)] = std::move(item);
  set(fEmptyArray, false);
}

TXWSDLClass* TXWSDLArray::New() {
  const std::string_view name = GetElementClassName();
  const TMetaClass* c = GetClass(name);
  if (!c) throw EClassNotFound("Class " + std::string(name) + " is not registered");
  if (!c->InheritsFrom(elementInfo()))
    throw EInvalidCast("Class " + std::string(c->name) + " registered under " + std::string(name) +
                       " is no " + std::string(elementInfo().name));
  // Room first, so the push below cannot fail after the object exists; grow geometrically,
  // since reserving one more each time would copy the whole array on every New.
  if (items_.size() == items_.capacity()) items_.reserve(std::max<std::size_t>(8, 2 * items_.capacity()));
  std::unique_ptr<TXWSDLClass> obj(static_cast<TXWSDLClass*>(c->Create(nullptr)));
  obj->set(fHeldByArray, true);
  items_.push_back(std::move(obj));
  set(fEmptyArray, false);
  return items_.back().get();
}

void TXWSDLArray::Delete(int index) {
  checkIndex(index);
  auto victim = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
}

TXWSDLClass* TXWSDLArray::Last() const {
  if (items_.empty()) raiseIndex(-1);
  return items_.back().get();
}

void TXWSDLArray::SetCapacity(int n) {
  if (n < 0) raiseIndex(n);
  while (Count() > n) items_.pop_back();  // the last first
  if (static_cast<std::size_t>(n) < items_.capacity()) items_.shrink_to_fit();
  items_.reserve(static_cast<std::size_t>(n));
}

bool TXWSDLArray_Enumerator::MoveNext() noexcept {
  if (FIndex < FXWSDLArray->Count() - 1) {
    ++FIndex;
    return true;
  }
  return false;
}

TXWSDLClass* TXWSDLArray_Enumerator::GetCurrent() const { return FXWSDLArray->Get(FIndex); }

}  // namespace lumo
