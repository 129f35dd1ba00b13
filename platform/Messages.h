#pragma once
// Hidden windows and per-thread message queues, as a desktop application's message loop has
// them. A window belongs to the thread that made it; a message posted to it from any thread
// waits in that thread's queue until the thread dispatches it, and its window procedure then
// runs on that thread.
//
// The application's part: a thread that started a call with events dispatches its messages,
// either from its own loop with ProcessMessages() or blocking with ProcessMessages(wait).
// Messages still queued when a thread ends are dispatched on that thread as it ends, and its
// windows go with it (posting to them then fails).
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/Export.h"

namespace lumo {

using HWND = std::uint32_t;  // 0: no window
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using TWndProc = LRESULT (*)(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam);

struct TMsg {
  HWND hwnd = 0;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Window classes, by exact name. Registering a taken name fails; unregistering fails while
// windows of the class exist.
LUMO_CORE_API bool RegisterWindowClass(std::string_view name, TWndProc proc) noexcept;
LUMO_CORE_API bool UnregisterWindowClass(std::string_view name) noexcept;
LUMO_CORE_API TWndProc GetWindowClassProc(std::string_view name) noexcept;  // nullptr: unknown

// A never-shown window of a registered class, owned by the calling thread; 0 when the class
// is unknown. Any thread may destroy it; its queued messages are dropped.
LUMO_CORE_API HWND CreateHiddenWindow(std::string_view className) noexcept;
LUMO_CORE_API bool DestroyWindow(HWND wnd) noexcept;
LUMO_CORE_API bool IsWindow(HWND wnd) noexcept;

// Queues a message for the window's thread; false when the window does not exist.
LUMO_CORE_API bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam) noexcept;
// Looks at the calling thread's queue for the first message to `wnd` (0: any window) with a
// number in [filterMin, filterMax] (both 0: any); `remove` takes it out.
LUMO_CORE_API bool PeekMessage(TMsg& msg, HWND wnd, std::uint32_t filterMin, std::uint32_t filterMax,
                               bool remove) noexcept;
// Runs the window procedure of `msg.hwnd` on the calling thread; 0 when the window is gone.
LUMO_CORE_API LRESULT DispatchMessage(const TMsg& msg);
LUMO_CORE_API LRESULT DefWindowProc(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam) noexcept;

// Dispatches the messages waiting in the calling thread's queue (those there when it is
// called) and answers how many it dispatched.
LUMO_CORE_API int ProcessMessages();
// The same, after waiting up to `wait` for the first message to arrive.
LUMO_CORE_API int ProcessMessages(std::chrono::milliseconds wait);

}  // namespace lumo
