#pragma once
// Heap accounting for benchmarks: every C++ allocation and, once CountLibXml2Allocations has
// run, every libxml2 allocation. Link AllocationCount.cpp into one benchmark executable only: it
// replaces the global operator new and delete.
#include <cstdint>

namespace lumo::bench {

// Routes libxml2's allocations through the counters; call before libxml2 is first used.
void CountLibXml2Allocations();

std::int64_t HeapInUse() noexcept;

// Peak of the bytes in use above those in use when the scope began.
class PeakScope {
public:
  PeakScope() noexcept;
  std::int64_t Extra() const noexcept;

private:
  std::int64_t base_;
};

// The same for the calling thread's own allocations and frees only: what a benchmark's
// loopback server does on its threads is left out.
class ThreadPeakScope {
public:
  ThreadPeakScope() noexcept;
  std::int64_t Extra() const noexcept;

private:
  std::int64_t base_;
};

}  // namespace lumo::bench
