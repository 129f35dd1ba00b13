/*
 * Keeps a process-wide table of window classes and windows, and one message queue for each thread
 * that uses them. Posting looks the window up in the table and appends to its owner's queue; the
 * owner then takes messages out and runs the window procedure itself. The table and each queue
 * have their own mutex, and code that needs both at once locks the table first. Window procedures
 * run with neither lock held, so they may post, create or destroy windows.
 */
#include "platform/Messages.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumo {

namespace {

struct Entry {
  TMsg msg;
  TWndProc proc;  // kept with the message, so a thread that ends can still deliver it
};

struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Entry> items;
  bool closed = false;
};

struct Window {
  std::string cls;
  TWndProc proc;
  std::shared_ptr<Queue> queue;
};

struct Windows {
  std::mutex m;  // taken before a queue's lock, never after
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, TWndProc, std::less<>> classes;
  std::unordered_map<HWND, Window> byHandle;
  HWND last = 0;
};

Windows& windows() {
  static Windows* w = new Windows;  // never freed: threads may end after unloading starts
  return *w;
}

// The calling thread's queue, made on first use and closed when the thread ends.
struct ThreadQueue {
  std::shared_ptr<Queue> q;
  ~ThreadQueue();
  Queue& get() {
    if (!q) q = std::make_shared<Queue>();
    return *q;
  }
};
thread_local ThreadQueue tQueue;

// The windows are removed first, so new posts fail at the lookup. The queue is then closed and
// emptied under its lock, and the leftovers are delivered without it. DispatchMessage would no
// longer find these windows, which is why the procedure stored in each entry is called. Exceptions
// are swallowed because one leaving a destructor would end the process.
ThreadQueue::~ThreadQueue() {
  if (!q) return;
  Windows& w = windows();
  {
    std::lock_guard g(w.m);
    for (auto it = w.byHandle.begin(); it != w.byHandle.end();)
      it = it->second.queue == q ? w.byHandle.erase(it) : std::next(it);
  }
  std::deque<Entry> pending;
  {
    std::lock_guard g(q->m);
    q->closed = true;
    pending.swap(q->items);
  }
  for (const Entry& e : pending) {
    try {
      e.proc(e.msg.hwnd, e.msg.message, e.msg.wParam, e.msg.lParam);
    } catch (...) {
    }
  }
}

bool matches(const TMsg& m, HWND wnd, std::uint32_t lo, std::uint32_t hi) {
  if (wnd && m.hwnd != wnd) return false;
  // Zero for both bounds means no filter, so message number 0 cannot be asked for by itself.
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

}  // namespace

bool RegisterWindowClass(std::string_view name, TWndProc proc) noexcept {
  if (!proc) return false;
  try {
    Windows& w = windows();
    std::lock_guard g(w.m);
    // emplace leaves an existing class untouched and reports false for it.
    return w.classes.emplace(std::string(name), proc).second;
  } catch (...) {
    return false;
  }
}

bool UnregisterWindowClass(std::string_view name) noexcept {
  Windows& w = windows();
  std::lock_guard g(w.m);
  auto it = w.classes.find(name);
  if (it == w.classes.end()) return false;
  for (const auto& [h, win] : w.byHandle)
    if (win.cls == name) return false;
  w.classes.erase(it);
  return true;
}

TWndProc GetWindowClassProc(std::string_view name) noexcept {
  Windows& w = windows();
  std::lock_guard g(w.m);
  auto it = w.classes.find(name);
  return it == w.classes.end() ? nullptr : it->second;
}

HWND CreateHiddenWindow(std::string_view className) noexcept {
  try {
    // Makes the thread's queue exist before tQueue.q is copied into the window below; otherwise
    // the window could hold a null queue.
    tQueue.get();
    Windows& w = windows();
    std::lock_guard g(w.m);
    auto it = w.classes.find(className);
    if (it == w.classes.end()) return 0;
    // After the counter wraps around, this skips 0, which means no window, and handles still in
    // use.
    do ++w.last; while (w.last == 0 || w.byHandle.count(w.last));
    w.byHandle.emplace(w.last, Window{it->first, it->second, tQueue.q});
    return w.last;
  } catch (...) {
    return 0;
  }
}

bool DestroyWindow(HWND wnd) noexcept {
  std::shared_ptr<Queue> q;
  {
    Windows& w = windows();
    std::lock_guard g(w.m);
    auto it = w.byHandle.find(wnd);
    if (it == w.byHandle.end()) return false;
    // The queue is kept alive past the erase. Once the window is out of the table no post can
    // reach it, so the purge below leaves nothing behind for this handle.
    q = std::move(it->second.queue);
    w.byHandle.erase(it);
  }
  std::lock_guard g(q->m);
  std::erase_if(q->items, [&](const Entry& e) { return e.msg.hwnd == wnd; });
  return true;
}

bool IsWindow(HWND wnd) noexcept {
  Windows& w = windows();
  std::lock_guard g(w.m);
  return w.byHandle.count(wnd) != 0;
}

bool PostMessage(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    Windows& w = windows();
    std::lock_guard g(w.m);
    auto it = w.byHandle.find(wnd);
    if (it == w.byHandle.end()) return false;
    Queue& q = *it->second.queue;
    std::lock_guard gq(q.m);
    if (q.closed) return false;
    q.items.push_back({{wnd, msg, wParam, lParam}, it->second.proc});
    q.cv.notify_all();
    return true;
  } catch (...) {
    return false;
  }
}

bool PeekMessage(TMsg& msg, HWND wnd, std::uint32_t filterMin, std::uint32_t filterMax, bool remove) noexcept {
  try {
    Queue& q = tQueue.get();
    std::lock_guard g(q.m);
    for (auto it = q.items.begin(); it != q.items.end(); ++it) {
      if (!matches(it->msg, wnd, filterMin, filterMax)) continue;
      msg = it->msg;
      // Without remove the message keeps its place, and the same call finds it again.
      if (remove) q.items.erase(it);
      return true;
    }
  } catch (...) {
  }
  return false;
}

LRESULT DispatchMessage(const TMsg& msg) {
  TWndProc proc = nullptr;
  {
    Windows& w = windows();
    std::lock_guard g(w.m);
    auto it = w.byHandle.find(msg.hwnd);
    if (it == w.byHandle.end()) return 0;
    // Copied so that the lock can be released before the call: a handler that posts a message
    // takes the same non-recursive mutex and would otherwise deadlock.
    proc = it->second.proc;
  }
  return proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LRESULT DefWindowProc(HWND, std::uint32_t, WPARAM, LPARAM) noexcept { return 0; }

int ProcessMessages() {
  Queue& q = tQueue.get();
  std::size_t waiting;
  {
    std::lock_guard g(q.m);
    waiting = q.items.size();
  }
  int done = 0;
  TMsg msg;
  // Only what was there on entry: a handler that starts the next call must not keep us here.
  while (waiting-- > 0 && PeekMessage(msg, 0, 0, 0, true)) {
    DispatchMessage(msg);
    ++done;
  }
  return done;
}

int ProcessMessages(std::chrono::milliseconds wait) {
  Queue& q = tQueue.get();
  {
    std::unique_lock l(q.m);
    // The condition is tested before sleeping and after each wake-up, so a filled queue returns at
    // once. The lock is released before ProcessMessages takes it again.
    q.cv.wait_for(l, wait, [&] { return !q.items.empty(); });
  }
  return ProcessMessages();
}

}  // namespace lumo
