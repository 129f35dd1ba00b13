// One-shot multimedia timers: fire once, can be stopped before they fire, and never run after
// they have been stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/http/MMTimer.h"

namespace lumo::test {
namespace {

using namespace mmtimer;
using namespace std::chrono_literals;

std::atomic<int> gFired{0};
void count(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  gFired.fetch_add(static_cast<int>(user));
}

std::atomic<bool> gInside{false}, gRelease{false};
void block(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  gInside = true;
  while (!gRelease) std::this_thread::sleep_for(1ms);
  gFired.fetch_add(1);
}

TEST(MMTimer, OneShotFiresOnceAndAKilledOneNever) {
  gFired = 0;
  const std::uint32_t fires = timeSetEvent(20, 500, count, 1, TIME_ONESHOT);
  const std::uint32_t killed = timeSetEvent(50, 500, count, 100, TIME_ONESHOT);
  ASSERT_NE(fires, 0u);
  ASSERT_NE(killed, 0u);
  EXPECT_NE(fires, killed);
  EXPECT_EQ(timeKillEvent(killed), TIMERR_NOERROR);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(gFired.load(), 1);
  EXPECT_EQ(timeKillEvent(fires), MMSYSERR_INVALPARAM);  // fired: no longer running
  EXPECT_EQ(timeKillEvent(killed), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeSetEvent(0, 500, count, 1, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 500, nullptr, 1, TIME_ONESHOT), 0u);
}

TEST(MMTimer, AShorterTimerSetAfterALongerOneFiresFirst) {
  // The service sleeps until its earliest timer: a shorter one, set later or left after the
  // earliest was killed, must still fire in its time, not the longer one's.
  gFired = 0;
  const std::uint32_t late = timeSetEvent(60000, 500, count, 1000, TIME_ONESHOT);
  const std::uint32_t killed = timeSetEvent(30000, 500, count, 1000, TIME_ONESHOT);
  std::this_thread::sleep_for(20ms);  // the service now waits for the killed one
  EXPECT_EQ(timeKillEvent(killed), TIMERR_NOERROR);
  const std::uint32_t later = timeSetEvent(40000, 500, count, 1000, TIME_ONESHOT);  // after the one waited for
  ASSERT_NE(later, 0u);
  ASSERT_NE(timeSetEvent(20, 500, count, 1, TIME_ONESHOT), 0u);
  for (int i = 0; i < 500 && gFired.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(gFired.load(), 1);
  EXPECT_EQ(timeKillEvent(late), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(later), TIMERR_NOERROR);
}

TEST(MMTimer, KillWaitsForARunningCallback) {
  gFired = 0;
  gInside = gRelease = false;
  const std::uint32_t id = timeSetEvent(1, 500, block, 0, TIME_ONESHOT);
  while (!gInside) std::this_thread::sleep_for(1ms);
  std::thread releaser([] {
    std::this_thread::sleep_for(50ms);
    gRelease = true;
  });
  timeKillEvent(id);  // returns only once the callback has
  EXPECT_EQ(gFired.load(), 1);
  releaser.join();
}

}  // namespace
}  // namespace lumo::test
