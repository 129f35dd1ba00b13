#pragma once
// The 10.6 MB Finding reply that the XML benchmarks read, and libxml2's raw SAX2 parse of it
// with empty handlers: the baseline our reader is measured against.
#include <benchmark/benchmark.h>

#include <string>

namespace lumo::bench {

// replies/max-server-response.xml.gz of the fixtures, unpacked in memory on first use; empty
// when the fixture is absent or does not unpack.
const std::string& MaxServerReply();

// One SAX2 parse of `doc` from memory with handlers that do nothing; false when the document
// is not well-formed.
bool RawSax2Parse(const std::string& doc);

// A benchmark's loop of RawSax2Parse over `doc`: bytes per second and peak heap per MB of it.
void RawSax2Benchmark(benchmark::State& state, const std::string& doc);

}  // namespace lumo::bench
