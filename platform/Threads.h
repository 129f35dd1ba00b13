#pragma once
// Threads with priorities, tick counts and sleeping.
//
// A thread is made suspended, may get a priority, and runs once resumed. It is named by a
// handle from a 32-bit counter that is not reused, so a handle that was closed (or whose
// thread has ended) is simply refused: it never reaches another thread.
#include <atomic>
#include <cstdint>

#include "platform/Export.h"

namespace lumo {

enum class TThreadPriority : std::uint8_t {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};

// The system priority of each level: -15, -2, -1, 0, 1, 2, 15.
LUMO_CORE_API int ThreadPriorityValue(TThreadPriority p) noexcept;

using TThreadHandle = std::uint32_t;  // 0: no thread
using TThreadFunc = void (*)(void* arg);

// Makes a thread that runs `func(arg)` once resumed. Answers 0 (and makes nothing) when the
// system refuses a thread; `id` receives the thread's system id.
LUMO_CORE_API TThreadHandle CreateSuspendedThread(TThreadFunc func, void* arg, std::uint32_t& id) noexcept;
// Lets a suspended thread run. False for an unknown or closed handle, or one already running.
LUMO_CORE_API bool ResumeThread(TThreadHandle h) noexcept;
// Gives the thread a system priority (-15 .. 15, higher runs first). The process may not be
// allowed to raise a priority (an unprivileged process on Linux): the request is then ignored
// and the answer is still True. False only for an unknown, closed or ended thread.
LUMO_CORE_API bool SetThreadPriority(TThreadHandle h, int priority) noexcept;
// Lets go of the handle; the thread itself runs on. False when already closed.
LUMO_CORE_API bool CloseThreadHandle(TThreadHandle h) noexcept;

// A seam for tests: asked before a thread is made (Create) and before a suspended one is let
// run (Resume); false makes that step fail as when the system refuses it. Null: none.
enum class TThreadStep : std::uint8_t { Create, Resume };
using TThreadFaultHook = bool (*)(TThreadStep step);
LUMO_CORE_API void SetThreadFaultHook(TThreadFaultHook hook) noexcept;

// The system id of the calling thread.
LUMO_CORE_API std::uint32_t GetCurrentThreadId() noexcept;
// Milliseconds of a steady clock; wraps after 49.7 days, so take differences as unsigned.
LUMO_CORE_API std::uint32_t GetTickCount() noexcept;
LUMO_CORE_API void Sleep(std::uint32_t milliseconds) noexcept;

// Interlocked counters; each answers the new value.
inline std::int32_t InterlockedIncrement(std::atomic<std::int32_t>& v) noexcept { return v.fetch_add(1) + 1; }
inline std::int32_t InterlockedDecrement(std::atomic<std::int32_t>& v) noexcept { return v.fetch_sub(1) - 1; }

}  // namespace lumo
