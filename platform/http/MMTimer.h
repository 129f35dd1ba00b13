#pragma once
// One-shot and periodic multimedia timers. Callbacks run on one timer thread of the process,
// one at a time. After timeKillEvent returns, the timer's callback neither runs nor will run,
// except when it is called from that very callback.
#include <cstdint>

#include "platform/Export.h"

namespace lumo::mmtimer {

using LPTIMECALLBACK = void (*)(std::uint32_t uTimerID, std::uint32_t uMsg, std::uintptr_t dwUser,
                                std::uintptr_t dw1, std::uintptr_t dw2);

inline constexpr std::uint32_t TIME_ONESHOT = 0;
inline constexpr std::uint32_t TIME_PERIODIC = 1;
inline constexpr std::uint32_t TIMERR_NOERROR = 0;
inline constexpr std::uint32_t MMSYSERR_INVALPARAM = 11;

// Calls `callback(id, 0, user, 0, 0)` after `delayMs` (and every `delayMs` when periodic).
// `resolutionMs` is accepted as a hint. Answers the timer's id, never 0; 0 when refused (a delay
// of 0, no callback, or no timer thread).
LUMO_CORE_API std::uint32_t timeSetEvent(std::uint32_t delayMs, std::uint32_t resolutionMs, LPTIMECALLBACK callback,
                                         std::uintptr_t user, std::uint32_t flags);
// TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an id that is not running (a one-shot timer that
// has fired is not running).
LUMO_CORE_API std::uint32_t timeKillEvent(std::uint32_t id);

// Ends the timer thread, dropping timers still set; from the library's unload routine.
LUMO_CORE_API void Shutdown() noexcept;

}  // namespace lumo::mmtimer
