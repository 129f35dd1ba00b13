#pragma once
// The tests use the examples' stand-in server under their own namespace.
#include "examples/standin/LoopbackServer.h"

namespace lumo::test {
using namespace lumo::standin;
}  // namespace lumo::test
