// Reading and writing XML: libxml2's raw SAX2 parse with empty handlers beside our reader and
// writer, on the same bytes, in MB/s.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The 10.6 MB Finding reply, unpacked in memory once.
const std::string& reply() {
  static const std::string data = [] {
    std::string path = std::string(LUMO_FIXTURES_DIR) + "/replies/max-server-response.xml.gz";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::stringstream ss;
    ss << in.rdbuf();
    std::string gz = ss.str();
    std::string out;
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) return std::string();
    z.next_in = reinterpret_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    char buf[1 << 16];
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = inflate(&z, Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
  }();
  return data;
}

void noStart(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
             int, const xmlChar**) {}
void noEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void noChars(void*, const xmlChar*, int) {}

void BM_RawSax2(benchmark::State& state) {
  const std::string& doc = reply();
  if (doc.empty()) {
    state.SkipWithError("fixture replies/max-server-response.xml.gz not found");
    return;
  }
  xmlInitParser();
  xmlSAXHandler h;
  std::memset(&h, 0, sizeof h);
  h.initialized = XML_SAX2_MAGIC;
  h.startElementNs = noStart;
  h.endElementNs = noEnd;
  h.characters = noChars;
  for (auto _ : state) {
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(doc.data(), static_cast<int>(doc.size()));
    std::memcpy(ctxt->sax, &h, sizeof h);
    ctxt->userData = nullptr;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
    xmlParseDocument(ctxt);
    if (!ctxt->wellFormed) state.SkipWithError("reply not well-formed");
    ctxt->userData = ctxt;
    xmlFreeParserCtxt(ctxt);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RawSax2)->Unit(benchmark::kMillisecond);

}  // namespace
