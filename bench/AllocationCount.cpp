#include "bench/AllocationCount.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lumo::bench {
namespace {

// Signed: a block made before the counting began may be freed while it runs. Atomic: a
// benchmark's loopback server allocates on threads of its own.
std::atomic<std::int64_t> gInUse{0};
std::atomic<std::int64_t> gPeak{0};
thread_local std::int64_t tInUse = 0;
thread_local std::int64_t tPeak = 0;

void* counted(void* p) noexcept {
  if (p) {
    const std::int64_t now =
        gInUse.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
        static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    tInUse += static_cast<std::int64_t>(malloc_usable_size(p));
    if (tInUse > tPeak) tPeak = tInUse;
  }
  return p;
}

void uncount(void* p) noexcept {
  if (!p) return;
  gInUse.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  tInUse -= static_cast<std::int64_t>(malloc_usable_size(p));
}

void* xmlMallocCounted(std::size_t n) { return counted(std::malloc(n)); }
void xmlFreeCounted(void* p) {
  uncount(p);
  std::free(p);
}
void* xmlReallocCounted(void* p, std::size_t n) {
  uncount(p);
  void* q = std::realloc(p, n);
  if (!q && p) counted(p);  // the old block is still there
  return counted(q);
}
char* xmlStrdupCounted(const char* s) {
  const std::size_t n = std::strlen(s) + 1;
  auto* d = static_cast<char*>(xmlMallocCounted(n));
  if (d) std::memcpy(d, s, n);
  return d;
}

}  // namespace

void CountLibXml2Allocations() {
  static const bool done = [] {
    xmlMemSetup(xmlFreeCounted, xmlMallocCounted, xmlReallocCounted, xmlStrdupCounted);
    xmlInitParser();
    return true;
  }();
  (void)done;
}

std::int64_t HeapInUse() noexcept { return gInUse.load(); }

PeakScope::PeakScope() noexcept : base_(gInUse.load()) { gPeak.store(base_); }
std::int64_t PeakScope::Extra() const noexcept { return gPeak.load() - base_; }

ThreadPeakScope::ThreadPeakScope() noexcept : base_(tInUse) { tPeak = tInUse; }
std::int64_t ThreadPeakScope::Extra() const noexcept { return tPeak - base_; }

}  // namespace lumo::bench

// The replacements hand out malloc blocks, so free is the matching release. Kept out of line,
// or the optimiser pairs the inlined malloc with operator delete and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void* operator new(std::size_t n) {
  if (void* p = lumo::bench::counted(std::malloc(n ? n : 1))) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  lumo::bench::uncount(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  lumo::bench::uncount(p);
  std::free(p);
}
#pragma GCC diagnostic pop
