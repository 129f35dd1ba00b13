#include "platform/http/MMTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace lumo::mmtimer {

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  Clock::time_point due;
  std::chrono::milliseconds period{0};  // 0: one-shot
  LPTIMECALLBACK callback;
  std::uintptr_t user;
};

struct Service {
  std::mutex m;
  std::condition_variable cv;       // timers changed, or stop
  std::condition_variable idle;     // a callback has returned
  std::map<std::uint32_t, Timer> timers;
  std::uint32_t next = 1;
  std::uint32_t running = 0;        // id whose callback runs now
  // Until when the service sleeps; the earliest time while it is not asleep, as it looks at
  // the timers again before it sleeps.
  Clock::time_point waitUntil = Clock::time_point::min();
  std::thread thread;
  bool stop = false;

  void loop() {
    std::unique_lock lock(m);
    while (!stop) {
      auto first = timers.end();
      for (auto it = timers.begin(); it != timers.end(); ++it)
        if (first == timers.end() || it->second.due < first->second.due) first = it;
      if (first == timers.end()) {
        waitUntil = Clock::time_point::max();
        cv.wait(lock);
        waitUntil = Clock::time_point::min();
        continue;
      }
      if (const Clock::time_point due = first->second.due; Clock::now() < due) {
        waitUntil = due;
        cv.wait_until(lock, due);  // a copy: the timer may go while this waits
        waitUntil = Clock::time_point::min();
        continue;
      }
      std::uint32_t id = first->first;
      Timer t = first->second;
      if (t.period.count())
        first->second.due += t.period;
      else
        timers.erase(first);
      running = id;
      lock.unlock();
      t.callback(id, 0, t.user, 0, 0);
      lock.lock();
      running = 0;
      idle.notify_all();
    }
  }
};

std::mutex gLock;
Service* gService = nullptr;  // made at the first timer, ended by Shutdown

Service* service() {
  std::lock_guard lock(gLock);
  if (!gService) {
    auto* s = new Service;
    try {
      s->thread = std::thread([s] { s->loop(); });
    } catch (...) {
      delete s;
      return nullptr;
    }
    gService = s;
  }
  return gService;
}

}  // namespace

std::uint32_t timeSetEvent(std::uint32_t delayMs, std::uint32_t, LPTIMECALLBACK callback, std::uintptr_t user,
                           std::uint32_t flags) {
  if (delayMs == 0 || !callback) return 0;
  Service* s = service();
  if (!s) return 0;
  std::lock_guard lock(s->m);
  std::uint32_t id = s->next++;
  if (s->next == 0) s->next = 1;
  auto delay = std::chrono::milliseconds(delayMs);
  const Clock::time_point due = Clock::now() + delay;
  s->timers[id] = Timer{due, (flags & TIME_PERIODIC) ? delay : std::chrono::milliseconds(0), callback, user};
  if (due < s->waitUntil) s->cv.notify_all();  // only a timer due before its wake-up must wake it
  return id;
}

std::uint32_t timeKillEvent(std::uint32_t id) {
  Service* s;
  {
    std::lock_guard lock(gLock);
    s = gService;
  }
  if (!s || id == 0) return MMSYSERR_INVALPARAM;
  std::unique_lock lock(s->m);
  bool found = s->timers.erase(id) > 0;
  if (s->running == id && std::this_thread::get_id() != s->thread.get_id())
    s->idle.wait(lock, [&] { return s->running != id; });
  // No wake-up: a service waiting for a timer that has gone finds nothing due and waits on.
  return found ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

void Shutdown() noexcept {
  Service* s;
  {
    std::lock_guard lock(gLock);
    s = gService;
    gService = nullptr;
  }
  if (!s) return;
  {
    std::lock_guard lock(s->m);
    s->stop = true;
    s->timers.clear();
  }
  s->cv.notify_all();
  if (s->thread.joinable()) s->thread.join();
  delete s;
}

}  // namespace lumo::mmtimer
