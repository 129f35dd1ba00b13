#pragma once
// What the engine tests share: registered classes, a clean transport script, and waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Messages.h"
#include "tests/engine/TestService.h"
#include "tests/engine/TestTransport.h"
#include "tests/support/MessagePump.h"

namespace lumo::test {

// Waits, without dispatching, until `done` holds.
inline bool waitUntil(const std::function<bool()>& done) {
  auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > stop) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::size_t exchanges() { return TeBayTestHTTPLayer::Log().size(); }

// Events of one component, counted with the threads they ran on.
struct Events {
  std::atomic<int> success{0}, error{0};
  std::atomic<std::uint32_t> thread{0};
  void attach(TTestService& s) {
    s.SetOnSuccess([this](TeBay*) {
      thread = GetCurrentThreadId();
      ++success;
    });
    s.SetOnError([this](TeBay*) {
      thread = GetCurrentThreadId();
      ++error;
    });
  }
  int total() const { return success + error; }
};

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineTestClasses();
    TeBayTestHTTPLayer::Reset();
    busyBefore_ = TeBay::BusyCount();
  }
  void TearDown() override {
    ProcessMessages();
    TeBayTestHTTPLayer::Reset();
    EXPECT_EQ(TeBay::BusyCount(), busyBefore_);
  }

private:
  int busyBefore_ = 0;
};

}  // namespace lumo::test
