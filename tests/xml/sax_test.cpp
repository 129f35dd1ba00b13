// The hardened reader: what it reports, the encodings it reads, and what it refuses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/xml/XmlSax.h"

using namespace lumo;
using namespace lumo::xml;

namespace {

// Records events as one line each.
class Recorder : public SaxHandler {
public:
  std::vector<std::string> events;
  std::string text;
  std::atomic<bool>* abortAt = nullptr;
  int abortAfter = -1;
  int starts = 0;

  void StartElement(std::string_view local, std::string_view prefix, std::string_view uri,
                    std::span<const SaxNamespace> nss,
                    std::span<const SaxAttribute> attrs) override {
    flushText();
    std::string e = "<" + std::string(local) + " p=" + std::string(prefix) + " u=" +
                    std::string(uri);
    for (auto& n : nss) e += " ns:" + std::string(n.prefix) + "=" + std::string(n.uri);
    for (auto& a : attrs)
      e += " @" + std::string(a.prefix) + (a.prefix.empty() ? "" : ":") +
           std::string(a.localName) + "{" + std::string(a.uri) + "}=" + std::string(a.value);
    events.push_back(e);
    if (abortAt && ++starts == abortAfter) abortAt->store(true);
  }
  void EndElement(std::string_view local, std::string_view, std::string_view) override {
    flushText();
    events.push_back("</" + std::string(local));
  }
  void Characters(std::string_view t) override { text += t; }
  void ProcessingInstruction(std::string_view target, std::string_view data) override {
    events.push_back("?" + std::string(target) + " " + std::string(data));
  }
  void flushText() {
    if (!text.empty()) events.push_back("'" + text + "'");
    text.clear();
  }
};

std::string utf16le(std::string_view ascii, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char c : ascii) out += c, out += '\0';
  return out;
}
std::string utf16be(std::string_view ascii) {
  std::string out = "\xFE\xFF";
  for (char c : ascii) out += '\0', out += c;
  return out;
}
// Latin-1 text in UCS-4, without a byte-order mark.
std::string ucs4(std::string_view latin1, bool le) {
  std::string out;
  for (char c : latin1) {
    const std::string unit{'\0', '\0', '\0', c};
    out += le ? std::string(unit.rbegin(), unit.rend()) : unit;
  }
  return out;
}

// ` a0="" a1="" ...`: n attributes named prefix + number, each with `value` in its quotes.
std::string attributes(int n, std::string_view value = "", char quote = '"', std::string_view prefix = "a") {
  std::string out;
  for (int i = 0; i < n; ++i)
    out.append(" ").append(prefix).append(std::to_string(i)).append("=") += quote,
        out.append(value) += quote;
  return out;
}

// A stream that hands out a few bytes per read, so documents arrive in many chunks.
class DripStream : public TStream {
public:
  explicit DripStream(std::string data) : data_(std::move(data)) {}
  std::size_t Read(void* buf, std::size_t n) override {
    n = std::min({n, data_.size() - pos_, std::size_t(7)});
    std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t off, TSeekOrigin o) override {
    if (o == TSeekOrigin::soBeginning) pos_ = off;
    if (o == TSeekOrigin::soCurrent) pos_ += off;
    if (o == TSeekOrigin::soEnd) pos_ = data_.size() + off;
    return pos_;
  }
  void SetSize(std::int64_t) override {}

private:
  std::string data_;
  std::size_t pos_ = 0;
};

}  // namespace

TEST(SaxReader, ReportsElementsAttributesNamespacesAndText) {
  Recorder r;
  SaxReader reader(r);
  EXPECT_EQ(reader.Parse(std::string_view(
                "<?xml version=\"1.0\"?><?pi some data?><a xmlns=\"urn:d\" xmlns:p=\"urn:p\" "
                "x=\"1 &amp; &lt;2&gt; &#65;\" p:y='q'><p:b>t&amp;u<![CDATA[<raw>]]></p:b>"
                "<c/> </a>")),
            SaxResult::Completed);
  std::vector<std::string> want = {
      "?pi some data",
      "<a p= u=urn:d ns:=urn:d ns:p=urn:p @x{}=1 & <2> A @p:y{urn:p}=q",
      "<b p=p u=urn:p",
      "'t&u<raw>'",
      "</b",
      "<c p= u=urn:d",
      "</c",
      "' '",
      "</a"};
  EXPECT_EQ(r.events, want);
}

TEST(SaxReader, ReadsTheEncodingsOfBomAndDeclaration) {
  const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf-8", "<a>\xC3\xA9</a>"},
      {"utf-8 bom", "\xEF\xBB\xBF<a>\xC3\xA9</a>"},
      {"utf-16le bom", utf16le("<a>\xE9</a>", true)},
      {"utf-16be bom", utf16be("<a>\xE9</a>")},
      {"utf-16le declaration only",
       utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xE9</a>", false)},
      {"latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>"},
      {"latin-1 declared after a utf-8 bom",
       "\xEF\xBB\xBF<?xml version = '1.0'  encoding = 'latin1' ?><a>\xE9</a>"},
      {"utf-7 declared", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>+AOk-</a>"},
      {"ucs-4be", ucs4("<?xml version=\"1.0\"?><a>\xE9</a>", false)},
      {"ucs-4le", ucs4("<a>\xE9</a>", true)},
      {"ebcdic, code page declared",
       std::string("\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95\x7E\x7F\xF1\x4B\xF0\x7F\x40\x85"
                   "\x95\x83\x96\x84\x89\x95\x87\x7E\x7F\xC9\xC2\xD4\xF0\xF3\xF7\x7F\x6F\x6E\x4C\x81\x6E"
                   "\x51\x4C\x61\x81\x6E")},
  };
  for (auto& c : cases) {
    Recorder r;
    SaxReader reader(r);
    EXPECT_EQ(reader.Parse(std::string_view(c.bytes)), SaxResult::Completed) << c.name;
    ASSERT_EQ(r.events.size(), 3u) << c.name;
    EXPECT_EQ(r.events[1], "'\xC3\xA9'") << c.name;  // always handed over as UTF-8
    DripStream s(c.bytes);
    Recorder r2;
    SaxReader chunked(r2);
    EXPECT_EQ(chunked.Parse(s), SaxResult::Completed) << c.name;
    EXPECT_EQ(r2.events, r.events) << c.name;
  }
}

TEST(SaxReader, TextCanIgnoreTheEncodingItsDeclarationNames) {
  // Library text is UTF-8 even when a declaration written for UTF-16 bytes says otherwise.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?><a>\xC3\xA9</a>";
  Recorder r;
  SaxReader reader(r);
  reader.SetIgnoreDeclaredEncoding(true);
  EXPECT_EQ(reader.Parse(std::string_view(text)), SaxResult::Completed);
  EXPECT_EQ(r.events[1], "'\xC3\xA9'");
}

TEST(SaxReader, StreamsAreReadFromTheirPositionInChunks) {
  std::string big = "<r>";
  for (int i = 0; i < 20000; ++i) big += "<i n=\"" + std::to_string(i) + "\">v</i>";
  big += "</r>";
  Recorder whole;
  SaxReader(whole).Parse(std::string_view(big));
  DripStream drip("garbage" + big);
  drip.Seek(7, TSeekOrigin::soBeginning);
  Recorder chunked;
  SaxReader(chunked).Parse(drip);
  EXPECT_EQ(chunked.events, whole.events);
  TMemoryStream mem;
  mem.Assign("garbage" + big);
  mem.Seek(7, TSeekOrigin::soBeginning);
  Recorder inPlace;
  SaxReader(inPlace).Parse(mem);
  EXPECT_EQ(inPlace.events, whole.events);
  EXPECT_EQ(mem.Position(), mem.Size());
  // A stream at its end holds no document.
  EXPECT_THROW(SaxReader(inPlace).Parse(mem), EXmlError);
}

TEST(SaxReader, AbortBeforeAndDuringTheRead) {
  std::atomic<bool> abort{true};
  Recorder r;
  SaxReader reader(r);
  reader.SetAbortFlag(&abort);
  EXPECT_EQ(reader.Parse(std::string_view("<a><b/></a>")), SaxResult::Aborted);
  EXPECT_TRUE(r.events.empty());

  abort = false;
  r.abortAt = &abort;
  r.abortAfter = 2;
  std::string doc = "<a><b/><c/><d/></a>";
  EXPECT_EQ(reader.Parse(std::string_view(doc)), SaxResult::Aborted);
  EXPECT_EQ(r.events, (std::vector<std::string>{"<a p= u=", "<b p= u=", "</b"}));

  abort = false;
  r.events.clear();
  r.starts = 0;
  DripStream s(doc);
  EXPECT_EQ(reader.Parse(s), SaxResult::Aborted);
  EXPECT_EQ(r.events.size(), 3u);
}

namespace {
// Records the events and throws at the start of the element named `at`.
struct Thrower : Recorder {
  std::string_view at, message;
  Thrower(std::string_view at, std::string_view message) : at(at), message(message) {}
  void StartElement(std::string_view l, std::string_view p, std::string_view u,
                    std::span<const SaxNamespace> n, std::span<const SaxAttribute> a) override {
    Recorder::StartElement(l, p, u, n, a);
    if (l == at) throw std::runtime_error(std::string(message));
  }
};
}  // namespace

TEST(SaxReader, AHandlerExceptionEndsTheReadAndComesBack) {
  Thrower t("b", "handler failed");
  SaxReader reader(t);
  try {
    reader.Parse(std::string_view("<a><b/><c/></a>"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "handler failed");
  }
  EXPECT_EQ(t.events.size(), 2u);  // nothing after the failing event
}

// Reads on one thread share the parser's state from read to read: nothing an earlier read left
// (a namespace in scope, an encoding, a stop half-way) may change what a later one reports, and
// a read started from a handler's callback is a read of its own.
TEST(SaxReader, AReadReportsTheSameWhateverWasReadBefore) {
  const std::string next = "<p:a xmlns:p=\"urn:next\" k=\"v\"><b>\xC3\xA9</b><p:c/></p:a>";
  const std::string unbound = "<p:a><b/></p:a>";
  auto eventsOf = [](const std::string& doc, bool ignoreEncoding) {
    Recorder r;
    SaxReader reader(r);
    reader.SetIgnoreDeclaredEncoding(ignoreEncoding);
    reader.Parse(std::string_view(doc));
    return r.events;
  };
  const std::vector<std::string> want = eventsOf(next, false);
  ASSERT_EQ(want.size(), 7u);
  const std::string before[] = {
      "<p:r xmlns:p=\"urn:first\" xmlns=\"urn:d\"><p:b>",                    // cut short
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>",            // Latin-1
      "<!DOCTYPE r><r/>",                                                       // refused
      "<p:r xmlns:p=\"urn:first\"><stop xmlns=\"urn:d\"/></p:r>",            // handler threw
      "<r xmlns:p=\"urn:first\"><p:b/></r>",                                  // complete
  };
  for (bool ignoreEncoding : {false, true}) {
    for (const std::string& doc : before) {
      Thrower t("stop", "stop");
      SaxReader first(t);
      first.SetIgnoreDeclaredEncoding(ignoreEncoding);
      try {
        first.Parse(std::string_view(doc));
      } catch (const std::exception&) {
      }
      EXPECT_EQ(eventsOf(next, ignoreEncoding), want) << doc;
      Recorder r;
      SaxReader reader(r);
      reader.SetIgnoreDeclaredEncoding(ignoreEncoding);
      EXPECT_THROW(reader.Parse(std::string_view(unbound)), EXmlError) << doc;
    }
  }
  struct Nesting : Recorder {
    std::vector<std::string> inner;
    void StartElement(std::string_view l, std::string_view p, std::string_view u,
                      std::span<const SaxNamespace> n, std::span<const SaxAttribute> a) override {
      Recorder::StartElement(l, p, u, n, a);
      if (l != "b") return;
      Recorder r;
      SaxReader(r).Parse(std::string_view("<x xmlns=\"urn:inner\"><y/></x>"));
      inner = r.events;
    }
  } n;
  SaxReader(n).Parse(std::string_view(next));
  EXPECT_EQ(n.events, want);
  EXPECT_EQ(n.inner, (std::vector<std::string>{"<x p= u=urn:inner ns:=urn:inner", "<y p= u=urn:inner",
                                               "</y", "</x"}));
}

// First bytes that name an encoding the parser cannot read are refused, on a fresh parser and on
// one kept from an earlier read alike.
TEST(SaxReader, AnUnreadableEncodingIsRefused) {
  const std::string_view doc("\0\0<\0\0@", 6);
  for (int round = 0; round < 2; ++round) {
    Recorder r;
    SaxReader reader(r);
    EXPECT_THROW(reader.Parse(doc), EXmlError) << round;
    EXPECT_EQ(reader.Parse(std::string_view("<a/>")), SaxResult::Completed);
  }
}

TEST(SaxReader, DepthIsCappedAt1024) {
  auto nested = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<e>";
    for (int i = 0; i < n; ++i) s += "</e>";
    return s;
  };
  Recorder r;
  EXPECT_EQ(SaxReader(r).Parse(std::string_view(nested(1024))), SaxResult::Completed);
  EXPECT_THROW(SaxReader(r).Parse(std::string_view(nested(1025))), EXmlError);
}

// Hostile input: each is refused, quickly, without opening a file or a connection. The
// external entity points at a FIFO (opening it for reading would block the test forever) and at
// a loopback port (a connection would be left to accept).
TEST(SaxReader, HostileDocumentsAreRefusedWithoutFileOrNetwork) {
  auto dir = std::filesystem::temp_directory_path() / ("lumo-xxe-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int lsock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(lsock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(lsock, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(lsock, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += "&" + prev + ";";
    bomb += "\">";
  }
  bomb += "]><l>&k;</l>";
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<e>";
  struct Case {
    const char* name;
    std::string doc;
  } cases[] = {
      {"external entity, file",
       "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><a>&x;</a>"},
      {"external entity, network", "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a>&x;</a>"},
      {"external DTD", "<!DOCTYPE a SYSTEM \"" + url + "\"><a/>"},
      {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + fifo + "\"> %p;]><a/>"},
      {"entity bomb", bomb},
      {"plain DOCTYPE", "<!DOCTYPE a><a/>"},
      {"10,000 nested elements", deep},
      {"undefined entity", "<a>&x;</a>"},
      {"truncated", "<a><b>text</b"},
      {"two roots", "<a/><b/>"},
      {"forbidden character reference", "<a>&#1;</a>"},
      {"undeclared prefix", "<p:a/>"},
      {"empty", ""},
      {"long name", "<" + std::string(60000, 'n') + "/>"},
  };
  for (auto& c : cases) {
    Recorder r;
    SaxReader reader(r);
    EXPECT_THROW(reader.Parse(std::string_view(c.doc)), EXmlError) << c.name;
    DripStream s(c.doc);
    EXPECT_THROW(SaxReader(r).Parse(s), EXmlError) << c.name;
    EXPECT_EQ(r.text.find("aaaaaaaaaa"), std::string::npos) << c.name;
  }
  int flags = fcntl(lsock, F_GETFL);
  fcntl(lsock, F_SETFL, flags | O_NONBLOCK);
  EXPECT_LT(accept(lsock, nullptr, nullptr), 0) << "the reader connected to the network";
  close(lsock);
  std::filesystem::remove_all(dir);
}

TEST(SaxReader, RefusalsNameTheirReason) {
  Recorder r;
  try {
    SaxReader(r).Parse(std::string_view("<!DOCTYPE a><a/>"));
    FAIL();
  } catch (const EXmlError& e) {
    EXPECT_STREQ(e.what(), "DOCTYPE is not allowed");
  }
  SaxLimits small;
  small.maxTextLength = 10;
  SaxReader limited(r);
  limited.SetLimits(small);
  EXPECT_EQ(limited.Parse(std::string_view("<a>0123456789</a>")), SaxResult::Completed);
  EXPECT_THROW(limited.Parse(std::string_view("<a>0123456789A</a>")), EXmlError);
  small.maxAttributes = 2;
  limited.SetLimits(small);
  EXPECT_EQ(limited.Parse(std::string_view("<a x='1' y='2'/>")), SaxResult::Completed);
  try {
    limited.Parse(std::string_view("<a x='1' y='2' z='3'/>"));
    FAIL();
  } catch (const EXmlError& e) {
    EXPECT_STREQ(e.what(), "Start tag with more than 2 attributes");
  }
}

namespace {

// A comment of 1 MiB after the root, in the document's encoding.
std::string padding(const std::string& doc) {
  const std::string pad = "<!--" + std::string(std::size_t{1} << 20, ' ') + "-->";
  if (doc.starts_with("\xFF\xFE") || doc.starts_with(std::string_view("<\0?\0", 4))) return utf16le(pad, false);
  if (doc.starts_with(std::string_view("\0\0\0<", 4))) return ucs4(pad, false);
  if (doc.starts_with(std::string_view("<\0\0\0", 4))) return ucs4(pad, true);
  return pad;
}

// The three ways a document reaches the parser: text in one piece, a memory stream large
// enough to be read from where it lies, and a stream that hands out a few bytes at a time.
struct ReadPath {
  const char* name;
  SaxResult (*read)(SaxReader&, const std::string&);
};
const ReadPath kReadPaths[] = {
    {"text", [](SaxReader& r, const std::string& doc) { return r.Parse(std::string_view(doc)); }},
    {"large memory stream",
     [](SaxReader& r, const std::string& doc) {
       TMemoryStream s;
       s.Assign(doc + padding(doc));
       return r.Parse(s);
     }},
    {"stream in pieces",
     [](SaxReader& r, const std::string& doc) {
       DripStream s(doc);
       return r.Parse(s);
     }},
};

// The outcome of one read: "" when completed, else the refusal or fault.
std::string outcome(const ReadPath& path, const std::string& doc, Recorder& r) {
  SaxReader reader(r);
  try {
    path.read(reader, doc);
    return "";
  } catch (const EXmlError& e) {
    return e.what();
  }
}

}  // namespace

// libxml2 compares each attribute of a start tag with every other before it reports the tag:
// a tag past the bound is refused before the parser reads it, whatever way the document comes
// and whatever its encoding, and what came before the tag is reported. Markup that only looks
// like attributes (in comments, CDATA, PIs, text and values) counts for nothing.
TEST(SaxReader, AStartTagHasAtMost256Attributes) {
  const std::string kRefused = "Start tag with more than 256 attributes";
  const std::vector<std::string> kRoot = {"<r p= u="};
  std::string lookalikes = "<r><!-- <e" + attributes(300) + "> a->b -> --><![CDATA[<e" + attributes(300) +
                           "> ]> ] ]> ]x]> ]]><?pi <e" + attributes(300) + "> ? > >?>" + attributes(300) +
                           "<e" + attributes(1, attributes(300), '\'', "q") +
                           attributes(1, attributes(300, "", '\''), '"', "d") + attributes(254, "'>/") + "/></r>";
  struct Case {
    const char* name;
    std::string doc;
    bool refused;
    std::vector<std::string> events;  // of a refused read
  } cases[] = {
      {"256 attributes", "<r><e" + attributes(256) + "/></r>", false, {}},
      {"257 attributes", "<r><e" + attributes(257) + "/></r>", true, kRoot},
      {"200,000 attributes", "<r><e" + attributes(200000, "v") + ">t</e></r>", true, kRoot},
      {"namespace declarations count",
       "<r><e" + attributes(128, "urn:x", '"', "xmlns:p") + attributes(129) + "/></r>", true, kRoot},
      {"on the root", "<r" + attributes(257, "", '\'') + "/>", true, {}},
      {"after a complete element", "<r><a x='1'>t</a><e" + attributes(300) + "/></r>", true,
       {"<r p= u=", "<a p= u= @x{}=1", "'t'", "</a", "<e"}},
      {"lookalikes", lookalikes, false, {}},
      {"utf-16", utf16le("<r><e" + attributes(257) + "/></r>", true), true, kRoot},
      {"latin-1 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><e" + attributes(257, "\xE9") + "/></r>", true, kRoot},
      // The quotes of each value written as +ACIAIg-: the count is made on the decoded text.
      {"utf-7 declared",
       "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r><e" + [] {
         std::string a;
         for (int i = 0; i < 257; ++i) a += " a" + std::to_string(i) + "=+ACIAIg-";
         return a;
       }() + "/></r>",
       true, kRoot},
  };
  for (const ReadPath& path : kReadPaths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + c.name);
      Recorder r;
      EXPECT_EQ(outcome(path, c.doc, r), c.refused ? kRefused : "");
      if (!c.refused) continue;
      // The refused tag itself is never reported.
      std::vector<std::string> want = c.events;
      if (!want.empty() && want.back() == "<e") want.pop_back();
      EXPECT_EQ(r.events, want);
    }
  }
}

// Past a fault the parser reads on without reporting, and the scan that counts attributes can
// no longer follow the markup: here it takes the tag's values for text and never sees its 400,000
// attributes. The read ends at the fault whatever way the document comes, without parsing that
// tag (which would take minutes).
TEST(SaxReader, AFaultEndsTheReadWhereItIs) {
  const std::string doc = "<r><a b=x \"y><big" + attributes(400000, ">") + "/></r>";
  for (const ReadPath& path : kReadPaths) {
    SCOPED_TRACE(path.name);
    Recorder r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(path, doc, r), "AttValue: \" or ' expected");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(r.events, (std::vector<std::string>{"<r p= u="}));
  }
}

// The parser reads what the first bytes and the declaration show; a declaration that
// contradicts the first bytes is refused.
TEST(SaxReader, ADeclarationMustAgreeWithTheFirstBytes) {
  struct Case {
    const char* name;
    std::string doc;
    const char* error;  // nullptr: read
  } cases[] = {
      {"utf-16 labelled utf-16", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", true), nullptr},
      {"utf-16le labelled utf16le", utf16le("<?xml version=\"1.0\" encoding=\"utf16le\"?><a/>", false), nullptr},
      {"utf-16 labelled utf-8", utf16le("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true), nullptr},
      {"utf-16le labelled utf-16be", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><a/>", true),
       "Document labelled UTF-16BE but has UTF-16 content"},
      {"utf-16 labelled latin-1", utf16le("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", true),
       "Document labelled ISO-8859-1 but has UTF-16 content"},
      {"ucs-4 labelled latin-1", ucs4("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false),
       "Document labelled ISO-8859-1 but has UCS-4 content"},
      {"8-bit labelled utf-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
       "Document labelled UTF-16 but has UTF-8 content"},
      {"an encoding nobody has", "<?xml version=\"1.0\" encoding=\"X-NONE\"?><a/>", "Unsupported encoding X-NONE"},
      // The parser would take decoded text that starts "<", NUL, "?", NUL for UTF-16.
      {"decoded text starting as if it were utf-16", ucs4(std::string("<\0?\0xml", 7), true),
       "Document starts with a NUL character"},
      {"bytes the encoding has no character for", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>\xE9</a>",
       "Bytes that are not US-ASCII text"},
  };
  for (const ReadPath& path : kReadPaths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + c.name);
      Recorder r;
      EXPECT_EQ(outcome(path, c.doc, r), c.error ? c.error : "");
      if (!c.error) {
        EXPECT_EQ(r.events, (std::vector<std::string>{"<a p= u=", "</a"}));
      }
    }
  }
  const std::string cut = utf16le("<a/>", true) + "\n";
  Recorder r0;
  EXPECT_EQ(outcome(kReadPaths[0], cut, r0), "Document ends inside a UTF-16LE character");
  EXPECT_EQ(outcome(kReadPaths[2], cut, r0), "Document ends inside a UTF-16LE character");
  // Library text is UTF-8, whatever its declaration says.
  Recorder r;
  SaxReader text(r);
  text.SetIgnoreDeclaredEncoding(true);
  EXPECT_EQ(text.Parse(std::string_view("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>")), SaxResult::Completed);
}
