#include "platform/xml/XmlSax.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/http/HttpEngine.h"
#include "platform/xml/XmlFeed.h"

namespace lumo::xml {

EXmlError::~EXmlError() = default;
SaxHandler::~SaxHandler() = default;

namespace {
// The parser's errors reach callers through EXmlError; nothing goes to standard error.
void quiet(void*, const char*, ...) {}
}  // namespace

void Startup() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlThrDefSetGenericErrorFunc(nullptr, quiet);
  });
  // libxml2 keeps the generic handler per thread.
  thread_local bool quieted = false;
  if (!quieted) {
    xmlSetGenericErrorFunc(nullptr, quiet);
    quieted = true;
  }
}

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A kept context's name table keeps every name it met; past this many it is made anew.
constexpr int kMaxKeptNames = 8192;

// Parser contexts kept from read to read: making one (its name table, stacks and handler
// block) costs more than reading a small reply. A read takes one of its own (a read started
// inside another one's handler too); one that did not end cleanly frees its context, so that
// nothing of it reaches the next read. The pool is never freed: a thread that ends while the
// process exits must not call into the XML library as it shuts down.
class ContextPool {
public:
  static constexpr std::size_t kKept = 8;  // about the threads that read at once

  xmlParserCtxtPtr take() noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    if (kept_.empty()) return nullptr;
    xmlParserCtxtPtr c = kept_.back();
    kept_.pop_back();
    return c;
  }
  void give(xmlParserCtxtPtr c) noexcept {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (kept_.size() < kKept) {
        kept_.push_back(c);  // room reserved: cannot throw
        return;
      }
    }
    xmlFreeParserCtxt(c);
  }
  ContextPool() { kept_.reserve(kKept); }

private:
  std::mutex lock_;
  std::vector<xmlParserCtxtPtr> kept_;
};

ContextPool& contextPool() {
  static ContextPool* pool = new ContextPool;
  return *pool;
}

std::string_view sv(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

}  // namespace

struct SaxReader::Impl {
  SaxHandler& handler;
  const SaxLimits& limits;
  const std::atomic<bool>* abort;
  DocumentFeed feed;
  xmlParserCtxtPtr ctxt = nullptr;
  bool pooled = false;  // ctxt goes back to the pool after a clean read
  std::size_t depth = 0;
  std::size_t textRun = 0;
  bool aborted = false;
  bool stopped = false;
  bool fatal = false;  // the parser met a fatal error: it reads on only what it holds
  std::string refusal;     // why the reader ended the read itself
  int refusalLine = 0;
  std::string firstError;  // the parser's first error
  int firstErrorLine = 0;
  std::exception_ptr thrown;
  std::vector<SaxNamespace> namespaces;
  std::vector<SaxAttribute> attributes;
  std::vector<std::string> decoded;  // attribute values that held '&'
  // Names and namespace URIs are strings of the parser's dictionary: one address holds one text
  // until the read ends, so their lengths are kept by address instead of measured each time.
  struct KnownName {
    const xmlChar* at = nullptr;
    std::size_t size = 0;
  };
  KnownName known[256];

  std::string_view name(const xmlChar* s) {
    if (!s) return {};
    KnownName& k = known[(reinterpret_cast<std::uintptr_t>(s) * 0x9E3779B97F4A7C15ull) >> 56];
    if (k.at != s) k = {s, std::strlen(reinterpret_cast<const char*>(s))};
    return {reinterpret_cast<const char*>(s), k.size};
  }

  Impl(SaxHandler& h, const SaxLimits& l, const std::atomic<bool>* a, bool ignoreEncoding)
      : handler(h), limits(l), abort(a), feed(l.maxAttributes, ignoreEncoding) {}

  int line() const { return ctxt && ctxt->input ? ctxt->input->line : 0; }
  void halt() {
    stopped = true;
    if (ctxt) xmlStopParser(ctxt);
  }
  __attribute__((noinline, cold)) void refuse(std::string why) {
    if (refusal.empty() && !thrown) {
      refusal = std::move(why);
      refusalLine = line();
    }
    halt();
  }
  __attribute__((noinline, cold)) void refuse(const char* why) { refuse(std::string(why)); }
  void fail(std::exception_ptr e) {
    if (!thrown && refusal.empty()) thrown = e;
    halt();
  }
  bool abortSet() const { return abort && abort->load(std::memory_order_relaxed); }
  bool nameTooLong(std::string_view n) const { return n.size() > limits.maxNameLength; }

  static Impl& of(void* ctx) { return *static_cast<Impl*>(ctx); }

  // Handler calls run inside libxml2's C frames: nothing may propagate through them.
  template <class F>
  void guarded(F&& f) {
    if (stopped) return;
    try {
      f();
    } catch (...) {
      fail(std::current_exception());
    }
  }

  static void onStartDocument(void* ctx) {
    Impl& self = of(ctx);
    self.guarded([&] { self.handler.StartDocument(); });
  }
  static void onEndDocument(void* ctx) {
    Impl& self = of(ctx);
    self.guarded([&] { self.handler.EndDocument(); });
  }

  static void onStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int nbNamespaces, const xmlChar** nss,
                             int nbAttributes, int /*nbDefaulted*/, const xmlChar** attrs) {
    Impl& self = of(ctx);
    if (self.stopped) return;
    if (self.abortSet()) {
      self.aborted = true;
      self.halt();
      return;
    }
    if (++self.depth > self.limits.maxDepth) return self.refuseDepth();
    self.textRun = 0;
    std::string_view local = self.name(localname), pfx = self.name(prefix);
    if (self.nameTooLong(local) || self.nameTooLong(pfx)) return self.refuse("Name too long");
    // Most elements declare nothing and carry no attribute: they skip the lists entirely.
    std::span<const SaxNamespace> namespaces;
    std::span<const SaxAttribute> attributes;
    if ((nbNamespaces | nbAttributes) != 0) {
      if (!self.collect(nbNamespaces, nss, nbAttributes, attrs)) return;
      namespaces = self.namespaces;
      attributes = self.attributes;
    }
    self.guarded([&] {
      self.handler.StartElement(local, pfx, self.name(uri), namespaces, attributes);
    });
  }

  // The start tag's declarations and attributes into their lists; false when refused.
  __attribute__((noinline)) bool collect(int nbNamespaces, const xmlChar** nss,
                                         int nbAttributes, const xmlChar** attrs) {
    namespaces.clear();
    for (int i = 0; i < nbNamespaces; ++i)
      namespaces.push_back({name(nss[2 * i]), name(nss[2 * i + 1])});
    attributes.clear();
    if (decoded.size() < static_cast<std::size_t>(nbAttributes))
      decoded.resize(static_cast<std::size_t>(nbAttributes));
    for (int i = 0; i < nbAttributes; ++i) {
      const xmlChar** a = attrs + 5 * i;
      std::string_view value(reinterpret_cast<const char*>(a[3]),
                             static_cast<std::size_t>(a[4] - a[3]));
      // Without entity substitution libxml2 hands every '&' of a value over as "&#38;"
      // (other references are replaced or refused); undo that.
      if (value.find('&') != std::string_view::npos) {
        std::string& d = decoded[static_cast<std::size_t>(i)];
        d.clear();
        for (std::size_t k = 0; k < value.size();) {
          if (value.compare(k, 5, "&#38;") == 0) {
            d += '&';
            k += 5;
          } else {
            d += value[k++];
          }
        }
        value = d;
      }
      SaxAttribute at{name(a[0]), name(a[1]), name(a[2]), value};
      if (nameTooLong(at.localName) || nameTooLong(at.prefix)) {
        refuse("Name too long");
        return false;
      }
      if (value.size() > limits.maxAttributeLength) {
        refuse("Attribute value too long");
        return false;
      }
      attributes.push_back(at);
    }
    return true;
  }

  __attribute__((noinline, cold)) void refuseDepth() {
    refuse("Elements nested deeper than " + std::to_string(limits.maxDepth) + " levels");
  }

  static void onEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri) {
    Impl& self = of(ctx);
    if (self.depth) --self.depth;
    self.textRun = 0;
    self.guarded([&] {
      self.handler.EndElement(self.name(localname), self.name(prefix), self.name(uri));
    });
  }

  bool textAllowed(int len) {
    textRun += static_cast<std::size_t>(len);
    const std::uint64_t cap = limits.maxTextLength ? limits.maxTextLength : http::ReplyLimit();
    if (textRun > cap) {
      refuse("Text too long");
      return false;
    }
    return true;
  }

  static void onCharacters(void* ctx, const xmlChar* ch, int len) {
    Impl& self = of(ctx);
    if (self.stopped || !self.textAllowed(len)) return;
    std::string_view text(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    self.guarded([&] { self.handler.Characters(text); });
  }

  static void onWhitespace(void* ctx, const xmlChar* ch, int len) {
    Impl& self = of(ctx);
    if (self.stopped || !self.textAllowed(len)) return;
    std::string_view text(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    self.guarded([&] { self.handler.IgnorableWhitespace(text); });
  }

  static void onPI(void* ctx, const xmlChar* target, const xmlChar* data) {
    Impl& self = of(ctx);
    self.guarded([&] { self.handler.ProcessingInstruction(sv(target), sv(data)); });
  }

  // Replies and notifications never carry a DTD; refusing it keeps every entity out.
  static void onDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    of(ctx).refuse("DOCTYPE is not allowed");
  }
  static void onEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*,
                           xmlChar*) {
    of(ctx).refuse("Entity declarations are not allowed");
  }
  static xmlEntityPtr onGetEntity(void*, const xmlChar*) { return nullptr; }
  static xmlParserInputPtr onResolveEntity(void* ctx, const xmlChar*, const xmlChar*) {
    of(ctx).refuse("External entities are not allowed");
    return nullptr;
  }

  static void onError(void* ctx, xmlErrorPtr err) {
    if (!err || err->level < XML_ERR_ERROR) return;
    Impl& self = of(ctx);
    if (err->level == XML_ERR_FATAL) self.fatal = true;
    if (self.firstError.empty()) {
      self.firstError = err->message ? err->message : "XML error";
      while (!self.firstError.empty() &&
             (self.firstError.back() == '\n' || self.firstError.back() == ' '))
        self.firstError.pop_back();
      self.firstErrorLine = err->line;
    }
  }

  static xmlSAXHandler handlers() {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    h.initialized = XML_SAX2_MAGIC;
    h.startDocument = onStartDocument;
    h.endDocument = onEndDocument;
    h.startElementNs = onStartElement;
    h.endElementNs = onEndElement;
    h.characters = onCharacters;
    h.cdataBlock = onCharacters;
    h.ignorableWhitespace = onWhitespace;
    h.processingInstruction = onPI;
    h.internalSubset = onDoctype;
    h.externalSubset = onDoctype;
    h.entityDecl = onEntityDecl;
    h.getEntity = onGetEntity;
    h.getParameterEntity = onGetEntity;
    h.resolveEntity = onResolveEntity;
    h.serror = onError;
    return h;
  }

  static int options() {
    // HUGE lifts libxml2's own depth and size caps; ours above apply instead. The feed hands
    // over UTF-8 whatever the declaration names.
    return XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC;
  }

  // Gives the context back to the pool after a clean read, else frees it.
  void release(bool clean) noexcept {
    if (!ctxt) return;
    xmlParserCtxtPtr c = std::exchange(ctxt, nullptr);
    if (pooled && clean && xmlDictSize(c->dict) <= kMaxKeptNames) {
      xmlCtxtReset(c);  // drops the input and its copy of the document
      c->userData = nullptr;
      contextPool().give(c);
      return;
    }
    xmlFreeParserCtxt(c);
  }

  // The feed's refusal, unless the read failed or ended earlier in the document. Called
  // before the parser meets the end of what the feed gave it.
  void feedRefusal() {
    if (!feed.Refused()) return;
    if (!thrown && !aborted && refusal.empty() && firstError.empty()) {
      refusal = feed.Refusal();
      refusalLine = line();
    }
    stopped = true;
  }

  SaxResult finish() {
    feedRefusal();
    bool wellFormed = ctxt->wellFormed && ctxt->nsWellFormed;
    release(wellFormed && !stopped && !aborted && !thrown && refusal.empty());
    if (thrown) std::rethrow_exception(thrown);
    if (!refusal.empty()) throw EXmlError(refusal, refusalLine);
    if (aborted) return SaxResult::Aborted;
    if (!wellFormed || stopped)
      throw EXmlError(firstError.empty() ? "XML document is not well-formed" : firstError,
                      firstErrorLine);
    return SaxResult::Completed;
  }

  ~Impl() { release(false); }
};

SaxReader::SaxReader(SaxHandler& handler) : handler_(handler) {}
SaxReader::~SaxReader() = default;

namespace {

// Up to this size an in-memory document is parsed in one piece (the parser takes a copy); the
// parser reads a larger one from where it lies as it goes, keeping only what it has not used
// yet, so that no copy of all of it is made.
constexpr std::size_t kWhole = std::size_t{1} << 20;

// The parser takes at most INT_MAX bytes at a time.
void pushText(xmlParserCtxtPtr ctxt, std::string_view text, bool terminate) {
  constexpr std::size_t kMost = static_cast<std::size_t>(INT_MAX);
  while (text.size() > kMost) {
    xmlParseChunk(ctxt, text.data(), INT_MAX, 0);
    text.remove_prefix(kMost);
  }
  xmlParseChunk(ctxt, text.data(), static_cast<int>(text.size()), terminate ? 1 : 0);
}

[[noreturn]] void nothingToParse(const DocumentFeed& feed) {
  throw EXmlError(feed.Refused() ? feed.Refusal() : "Document is empty", 0);
}

// Pushes the document to the parser chunk by chunk, as `next` hands them out (empty: the end).
template <class Next>
SaxResult pushParse(SaxReader::Impl& impl, std::string_view first, Next next) {
  // The first bytes decide the encoding: until they do, the feed gives nothing.
  std::string_view text = impl.feed.Take(first, false);
  bool ended = false;
  while (text.empty() && !impl.feed.Refused() && !ended) {
    const std::string_view chunk = next();
    ended = chunk.empty();
    text = impl.feed.Take(chunk, ended);
  }
  if (text.empty()) nothingToParse(impl.feed);
  xmlSAXHandler h = SaxReader::Impl::handlers();
  const int head = static_cast<int>(text.size() < 4 ? text.size() : 4);
  impl.ctxt = xmlCreatePushParserCtxt(&h, &impl, text.data(), head, nullptr);
  if (!impl.ctxt) throw EXmlError("Out of memory", 0);
  xmlCtxtUseOptions(impl.ctxt, SaxReader::Impl::options());
  if (text.size() > static_cast<std::size_t>(head)) pushText(impl.ctxt, text.substr(head), false);
  while (!ended && !impl.stopped && !impl.feed.Refused() && impl.ctxt->instate != XML_PARSER_EOF) {
    const std::string_view chunk = next();
    ended = chunk.empty();
    if (!ended && impl.abortSet()) {
      impl.aborted = true;
      impl.halt();
      break;
    }
    text = impl.feed.Take(chunk, ended);
    if (!text.empty()) pushText(impl.ctxt, text, false);
  }
  if (!impl.stopped && !impl.feed.Refused()) xmlParseChunk(impl.ctxt, nullptr, 0, 1);
  return impl.finish();
}

SaxResult pullParse(SaxReader::Impl& impl, std::string_view doc) {
  struct Pull {
    SaxReader::Impl& impl;
    std::string_view rest;
    std::string_view pending;  // what the feed gave and the parser has not taken yet
    bool ended = false;
  } pull{impl, doc, {}};
  auto read = [](void* ctx, char* buf, int len) -> int {
    Pull& p = *static_cast<Pull*>(ctx);
    SaxReader::Impl& impl = p.impl;
    // After a fatal error the parser would read on, reporting nothing, as far as it is given.
    if (impl.stopped || impl.fatal) return 0;
    if (impl.abortSet()) {
      impl.aborted = true;
      return 0;
    }
    while (p.pending.empty()) {
      if (p.ended) {
        impl.feedRefusal();
        return 0;
      }
      const std::string_view piece = p.rest.substr(0, kChunk);
      p.rest.remove_prefix(piece.size());
      p.pending = impl.feed.Take(piece, p.rest.empty());
      p.ended = p.rest.empty() || impl.feed.Refused();
    }
    const std::size_t n = std::min(static_cast<std::size_t>(len), p.pending.size());
    std::memcpy(buf, p.pending.data(), n);
    p.pending.remove_prefix(n);
    return static_cast<int>(n);
  };
  xmlSAXHandler h = SaxReader::Impl::handlers();
  impl.ctxt = xmlCreateIOParserCtxt(&h, &impl, read, nullptr, &pull, XML_CHAR_ENCODING_NONE);
  if (!impl.ctxt) throw EXmlError("Out of memory", 0);
  xmlCtxtUseOptions(impl.ctxt, SaxReader::Impl::options());
  xmlParseDocument(impl.ctxt);
  return impl.finish();
}

}  // namespace

SaxResult SaxReader::Parse(std::string_view bytes) {
  Startup();
  if (abort_ && abort_->load()) return SaxResult::Aborted;
  if (bytes.empty()) throw EXmlError("Document is empty", 0);
  Impl impl(handler_, limits_, abort_, ignoreEncoding_);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return pullParse(impl, bytes);
  const std::string_view text = impl.feed.Take(bytes, true);
  if (text.empty()) nothingToParse(impl.feed);
  impl.ctxt = contextPool().take();
  if (!impl.ctxt) {
    impl.ctxt = xmlNewParserCtxt();
    if (!impl.ctxt) throw EXmlError("Out of memory", 0);
    xmlSAXHandler h = Impl::handlers();
    std::memcpy(impl.ctxt->sax, &h, sizeof h);
  }
  impl.pooled = true;
  // The whole document goes to the parser as one last chunk, the first bytes deciding the
  // encoding as in a chunked read: a pull read of memory asks for more input every few
  // characters near the end, which for a small reply is all of it. A refused document ends
  // where the feed cut it.
  const std::size_t head = text.size() < 4 ? text.size() : 4;
  impl.ctxt->userData = &impl;  // the reset may already report an encoding it cannot read
  if (xmlCtxtResetPush(impl.ctxt, text.data(), static_cast<int>(head), nullptr, nullptr) != 0)
    throw EXmlError("Out of memory", 0);
  xmlCtxtUseOptions(impl.ctxt, Impl::options());
  pushText(impl.ctxt, text.substr(head), !impl.feed.Refused());
  return impl.finish();
}

SaxResult SaxReader::Parse(TStream& stream) {
  Startup();
  if (abort_ && abort_->load()) return SaxResult::Aborted;
  if (auto* mem = dynamic_cast<TMemoryStream*>(&stream)) {
    std::int64_t pos = mem->Position();
    std::string_view rest = mem->View().substr(static_cast<std::size_t>(pos));
    mem->Seek(0, TSeekOrigin::soEnd);
    if (rest.size() <= kWhole) return Parse(rest);
    Impl impl(handler_, limits_, abort_, ignoreEncoding_);
    return pullParse(impl, rest);
  }
  std::vector<char> buf(kChunk);
  std::size_t n = stream.Read(buf.data(), buf.size());
  if (n == 0) throw EXmlError("Document is empty", 0);
  Impl impl(handler_, limits_, abort_, ignoreEncoding_);
  return pushParse(impl, std::string_view(buf.data(), n), [&] {
    return std::string_view(buf.data(), stream.Read(buf.data(), buf.size()));
  });
}

}  // namespace lumo::xml
