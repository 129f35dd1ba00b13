#pragma once
// COM apartment bookkeeping per thread. There is no COM here; what the callers rely on is the
// counting: a thread enters one apartment model, may enter it again, is refused another model
// while it stays in the first, and leaves only what it entered.
#include <cstdint>

#include "platform/Export.h"

namespace lumo {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;  // already in this model: entered once more
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

enum class TCoModel : std::uint8_t { Apartment, Multithreaded };

constexpr bool Succeeded(HRESULT hr) noexcept { return hr >= 0; }

// S_OK for the thread's first entry, S_FALSE for another entry of the same model,
// RPC_E_CHANGED_MODE (nothing entered) while the thread is in the other model.
LUMO_CORE_API HRESULT CoInitializeEx(TCoModel model) noexcept;
// Leaves one entry; the thread is out of COM when the last one is left.
LUMO_CORE_API void CoUninitialize() noexcept;

// Enters an apartment for one scope and leaves it only when entering succeeded, so a thread
// that already runs in the other model keeps it.
class TComScope {
public:
  explicit TComScope(TCoModel model = TCoModel::Apartment) noexcept : hr_(CoInitializeEx(model)) {}
  ~TComScope() {
    if (Succeeded(hr_)) CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;
  HRESULT Result() const noexcept { return hr_; }

private:
  HRESULT hr_;
};

}  // namespace lumo
