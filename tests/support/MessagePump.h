#pragma once
// Waiting on the thread that started a call: its end arrives as a message to dispatch.
#include <chrono>
#include <functional>

#include "platform/Messages.h"

namespace lumo::test {

// Dispatches this thread's messages until `done` holds, for at most ten seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > stop) return false;
    ProcessMessages(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace lumo::test
