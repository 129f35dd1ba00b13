#include "platform/Threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace lumo {

namespace {

struct ThreadRec {
  std::mutex m;
  std::condition_variable cv;
  pid_t tid = 0;         // known once the thread runs its first instruction
  bool resumed = false;
  bool cancelled = false;  // closed before it was resumed: ends without running
  bool ended = false;      // the system may hand `tid` to another thread from now on
  TThreadFunc func = nullptr;
  void* arg = nullptr;
};

struct Table {
  std::mutex m;
  std::unordered_map<TThreadHandle, std::shared_ptr<ThreadRec>> byHandle;
  TThreadHandle last = 0;
};

Table& table() {
  static Table* t = new Table;  // never freed: threads may still end after unloading starts
  return *t;
}

std::shared_ptr<ThreadRec> find(TThreadHandle h) {
  Table& t = table();
  std::lock_guard g(t.m);
  auto it = t.byHandle.find(h);
  return it == t.byHandle.end() ? nullptr : it->second;
}

constinit std::atomic<TThreadFaultHook> gFaultHook{nullptr};

bool allowed(TThreadStep step) noexcept {
  TThreadFaultHook hook = gFaultHook.load();
  return !hook || hook(step);
}

pid_t currentTid() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void run(std::shared_ptr<ThreadRec> rec) {
  {
    std::unique_lock l(rec->m);
    rec->tid = currentTid();
    rec->cv.notify_all();
    rec->cv.wait(l, [&] { return rec->resumed || rec->cancelled; });
  }
  if (!rec->cancelled) rec->func(rec->arg);
  std::lock_guard l(rec->m);
  rec->ended = true;
}

}  // namespace

int ThreadPriorityValue(TThreadPriority p) noexcept {
  static constexpr int kValues[] = {-15, -2, -1, 0, 1, 2, 15};
  return kValues[static_cast<int>(p)];
}

TThreadHandle CreateSuspendedThread(TThreadFunc func, void* arg, std::uint32_t& id) noexcept {
  if (!allowed(TThreadStep::Create)) return 0;
  try {
    auto rec = std::make_shared<ThreadRec>();
    rec->func = func;
    rec->arg = arg;
    std::thread(run, rec).detach();
    {
      std::unique_lock l(rec->m);
      rec->cv.wait(l, [&] { return rec->tid != 0; });
      id = static_cast<std::uint32_t>(rec->tid);
    }
    Table& t = table();
    std::lock_guard g(t.m);
    do ++t.last; while (t.last == 0 || t.byHandle.count(t.last));
    t.byHandle.emplace(t.last, std::move(rec));
    return t.last;
  } catch (...) {
    return 0;
  }
}

bool ResumeThread(TThreadHandle h) noexcept {
  auto rec = find(h);
  if (!rec || !allowed(TThreadStep::Resume)) return false;
  std::lock_guard l(rec->m);
  if (rec->resumed) return false;
  rec->resumed = true;
  rec->cv.notify_all();
  return true;
}

bool SetThreadPriority(TThreadHandle h, int priority) noexcept {
  auto rec = find(h);
  if (!rec) return false;
  std::lock_guard l(rec->m);  // holds off the thread's end, so `tid` is still this thread
  if (rec->ended) return false;
  // Higher priority is a lower nice value; Linux lets an unprivileged process lower a
  // thread's priority only, and a refusal is not an error here.
  int nice = std::clamp(-5 * priority, -20, 19);
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(rec->tid), nice);
  return true;
}

bool CloseThreadHandle(TThreadHandle h) noexcept {
  std::shared_ptr<ThreadRec> rec;
  {
    Table& t = table();
    std::lock_guard g(t.m);
    auto it = t.byHandle.find(h);
    if (it == t.byHandle.end()) return false;
    rec = std::move(it->second);
    t.byHandle.erase(it);
  }
  std::lock_guard l(rec->m);
  if (!rec->resumed) {
    rec->cancelled = true;
    rec->cv.notify_all();
  }
  return true;
}

void SetThreadFaultHook(TThreadFaultHook hook) noexcept { gFaultHook.store(hook); }

std::uint32_t GetCurrentThreadId() noexcept { return static_cast<std::uint32_t>(currentTid()); }

std::uint32_t GetTickCount() noexcept {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

void Sleep(std::uint32_t milliseconds) noexcept {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lumo
