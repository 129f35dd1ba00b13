// Many calls at once: several components on several threads, started and synchronous calls,
// aborted at random points from their own thread and from another one; then destroyed with a
// call still running. Meant to run under ThreadSanitizer as well.
#include <mutex>
#include <random>

#include "tests/engine/EngineFixture.h"

using namespace lumo;
using namespace lumo::test;

namespace {

constexpr int kCalls = 1000;
constexpr int kOwners = 4;
constexpr int kPerOwner = 2;

struct Slot {
  TTestService* svc = nullptr;
  bool workerEvents = false;
  std::atomic<int> started{0}, synced{0}, success{0}, error{0}, badRecord{0};
};

}  // namespace

TEST_F(EngineTest, StressManyCallsWithRandomAborts) {
  std::mutex rngLock;
  std::mt19937 rng(20261219);
  auto roll = [&](int n) {
    std::lock_guard g(rngLock);
    return static_cast<int>(rng() % static_cast<unsigned>(n));
  };
  TeBayTestHTTPLayer::SetResponder([&](const TestExchange&) {
    TestReply r;
    r.delayMs = static_cast<std::uint32_t>(roll(4));
    int k = roll(20);
    if (k == 0) r.fail = true;
    if (k == 1) r.status = 500;
    return r;
  });

  std::vector<std::unique_ptr<Slot>> slots;
  for (int i = 0; i < kOwners * kPerOwner; ++i) {
    auto s = std::make_unique<Slot>();
    s->svc = new TTestService(nullptr);
    s->svc->NewEcho("call " + std::to_string(i));
    s->svc->HTTP()->SetRetries(static_cast<std::uint16_t>(1 + i % 3));
    s->workerEvents = i % 4 == 3;
    if (s->workerEvents) s->svc->SetEventMode(TeBay_EventMode::emInCurrentThread);
    Slot* slot = s.get();
    // A handler on the worker must not read the record: the owner may already run the next
    // call. On the owning thread it reads it safely.
    s->svc->SetOnSuccess([slot](TeBay* sender) {
      if (!slot->workerEvents && sender->Error().EType != 0) ++slot->badRecord;
      ++slot->success;
    });
    s->svc->SetOnError([slot](TeBay* sender) {
      if (!slot->workerEvents && sender->Error().EType == 0) ++slot->badRecord;
      ++slot->error;
    });
    slots.push_back(std::move(s));
  }

  std::atomic<int> issued{0};
  std::atomic<bool> done{false};
  std::atomic<int> aborts{0};
  std::thread aborter([&] {
    while (!done) {
      Slot& s = *slots[static_cast<std::size_t>(roll(static_cast<int>(slots.size())))];
      if (s.svc->Busy()) ++aborts;
      s.svc->Abort();  // waits while the owner dispatches the end
      std::this_thread::sleep_for(std::chrono::microseconds(roll(3000)));
    }
  });

  std::vector<std::thread> owners;
  for (int o = 0; o < kOwners; ++o) {
    owners.emplace_back([&, o] {
      std::vector<Slot*> mine;
      for (int k = 0; k < kPerOwner; ++k) mine.push_back(slots[static_cast<std::size_t>(o * kPerOwner + k)].get());
      while (issued.load() < kCalls) {
        for (Slot* s : mine) {
          if (s->svc->Busy() || issued.fetch_add(1) >= kCalls) continue;
          if (roll(4) == 0) {
            ++s->synced;
            const bool ok = s->svc->Call();
            const auto type = s->svc->Error().EType;  // True: done, or aborted after the last step
            if (ok ? type != 0 && type != 5 : type == 0) ++s->badRecord;
            continue;
          }
          ASSERT_TRUE(s->svc->Start());
          ++s->started;
          if (roll(10) == 0) s->svc->Abort();  // at once, on the owning thread
        }
        ProcessMessages(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(PumpUntil([&] {
        for (Slot* s : mine)
          if (s->svc->Busy()) return false;
        return true;
      }));
    });
  }
  for (auto& t : owners) t.join();
  done = true;
  aborter.join();

  int started = 0, synced = 0, events = 0;
  for (auto& s : slots) {
    EXPECT_EQ(s->badRecord, 0);
    EXPECT_LE(s->success + s->error, s->started);
    started += s->started;
    synced += s->synced;
    events += s->success + s->error;
  }
  EXPECT_EQ(started + synced, kCalls);
  // A started call without event is one aborted after its last step.
  EXPECT_LE(started - events, aborts.load() + started / 10 + 1);
  EXPECT_EQ(TeBay::BusyCount(), 0);

  // Destroyed on another thread than their first Start's, one of them mid-call.
  TeBayTestHTTPLayer::SetResponder([](const TestExchange&) { return TestReply{.holdUntilAbort = true}; });
  ASSERT_TRUE(slots[0]->svc->Start());
  ASSERT_TRUE(slots[3]->svc->Start());  // its end is handled on the worker
  for (auto& s : slots) delete s->svc;
  EXPECT_EQ(TeBay::BusyCount(), 0);
}
