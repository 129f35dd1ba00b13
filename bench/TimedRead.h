#pragma once
// Timing a reply's read into schema objects, the same way in every read benchmark.
#include <chrono>
#include <cstdint>

#include "bench/AllocationCount.h"
#include "core/model/uLUMOMSXML3.h"
#include "core/model/xWSDLIntf.h"
#include "platform/Streams.h"

namespace lumo::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Reads `in` from its start into `response` as the engine reads a reply: the seconds it took;
// `peak` gets the heap in use at most above what was in use before, the freed tree blocks the
// read took up again included.
inline double TimedRead(TXWSDLClass& response, TMemoryStream& in, std::int64_t& peak) {
  in.SetPosition(0);
  const auto kept = static_cast<std::int64_t>(detail::KeptTreeBlockBytes());
  PeakScope scope;
  const auto t0 = Clock::now();
  TLUMOXml().XMLStreamToXWSDLObject(response, in, nullptr);
  const double s = Seconds(t0);
  peak = scope.Extra() + kept - static_cast<std::int64_t>(detail::KeptTreeBlockBytes());
  return s;
}

}  // namespace lumo::bench
