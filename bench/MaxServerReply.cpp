/*
 * Inflates the benchmark document once into a function-local static and times libxml2 parsing it.
 * Each pass runs inside a PeakScope, which sees libxml2's own memory only if
 * CountLibXml2Allocations ran beforehand.
 */
#include "bench/MaxServerReply.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/AllocationCount.h"

namespace lumo::bench {

const std::string& MaxServerReply() {
  static const std::string data = [] {
    std::string path = std::string(LUMO_FIXTURES_DIR) + "/replies/max-server-response.xml.gz";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::stringstream ss;
    ss << in.rdbuf();
    std::string gz = ss.str();
    std::string out;
    z_stream z{};
    // 15 is zlib's largest window; adding 32 makes inflate accept a gzip or a zlib header.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return std::string();
    z.next_in = reinterpret_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    char buf[1 << 16];
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      // Each pass yields at most 65536 bytes. Truncated input ends in Z_BUF_ERROR rather than
      // Z_STREAM_END, so partial output is dropped below.
      rc = inflate(&z, Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
  }();
  return data;
}

namespace {
void noStart(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
             int, const xmlChar**) {}
void noEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void noChars(void*, const xmlChar*, int) {}
}  // namespace

bool RawSax2Parse(const std::string& doc) {
  xmlSAXHandler h;
  std::memset(&h, 0, sizeof h);
  // Without this magic number libxml2 would not call the namespace-aware element handlers.
  h.initialized = XML_SAX2_MAGIC;
  h.startElementNs = noStart;
  h.endElementNs = noEnd;
  h.characters = noChars;
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(doc.data(), static_cast<int>(doc.size()));
  if (ctxt == nullptr) return false;
  // Copied by value over the context's default handlers, so no tree is built and h can stay on the
  // stack.
  std::memcpy(ctxt->sax, &h, sizeof h);
  ctxt->userData = nullptr;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
  xmlParseDocument(ctxt);
  const bool ok = ctxt->wellFormed;
  xmlFreeParserCtxt(ctxt);
  return ok;
}

void RawSax2Benchmark(benchmark::State& state, const std::string& doc) {
  std::int64_t peak = 0;
  for (auto _ : state) {
    // A new scope restarts the peak each iteration, so the counter reports the last one.
    PeakScope scope;
    if (!RawSax2Parse(doc)) state.SkipWithError("reply not well-formed");
    peak = scope.Extra();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["peak_MB_per_MB"] = static_cast<double>(peak) / static_cast<double>(doc.size());
}

}  // namespace lumo::bench
