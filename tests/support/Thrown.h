#pragma once
// What a library exception says.
#include <functional>
#include <string>

#include "platform/Exceptions.h"

namespace lumo::test {

// The text of the library exception `f` raises, or "(nothing raised)".
inline std::string ThrownText(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace lumo::test
