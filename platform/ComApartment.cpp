/*
 * Counts entries per thread, so neither function needs a lock.
 */
#include "platform/ComApartment.h"

namespace lumo {

namespace {
struct Apartment {
  int entries = 0;
  TCoModel model = TCoModel::Apartment;
};
thread_local Apartment tApartment;
}  // namespace

HRESULT CoInitializeEx(TCoModel model) noexcept {
  Apartment& a = tApartment;
  // With no entries left the stored model is stale, so a thread may switch models after leaving
  // fully.
  if (a.entries == 0) {
    a.model = model;
    a.entries = 1;
    return S_OK;
  }
  if (a.model != model) return RPC_E_CHANGED_MODE;
  ++a.entries;
  return S_FALSE;
}

void CoUninitialize() noexcept {
  Apartment& a = tApartment;
  if (a.entries > 0) --a.entries;
}

}  // namespace lumo
