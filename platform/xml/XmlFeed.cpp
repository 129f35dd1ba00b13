#include "platform/xml/XmlFeed.h"

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace lumo::xml {

// ---- the scan ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kCommentOpener = "--";
constexpr std::string_view kCDataOpener = "[CDATA[";

// The next `c` from p, or end; or the next of `c`, `d` and `e`. Most runs between two marks
// are a few bytes, so the search looks at 16 bytes at a time from the start, where the
// library's search costs more to set up than the run takes.
#if defined(__SSE2__)
inline const char* find(const char* p, const char* end, char c) noexcept {
  const __m128i cc = _mm_set1_epi8(c);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, cc))) return p + __builtin_ctz(static_cast<unsigned>(m));
  }
  while (p < end && *p != c) ++p;
  return p;
}
inline const char* find(const char* p, const char* end, char c, char d, char e) noexcept {
  const __m128i cc = _mm_set1_epi8(c), dd = _mm_set1_epi8(d), ee = _mm_set1_epi8(e);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cc), _mm_cmpeq_epi8(v, dd)), _mm_cmpeq_epi8(v, ee));
    if (const int m = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(m));
  }
  while (p < end && *p != c && *p != d && *p != e) ++p;
  return p;
}
#else
inline const char* find(const char* p, const char* end, char c) noexcept {
  const void* at = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return at ? static_cast<const char*>(at) : end;
}
inline const char* find(const char* p, const char* end, char c, char d, char e) noexcept {
  while (p < end && *p != c && *p != d && *p != e) ++p;
  return p;
}
#endif

}  // namespace

// One label per state; a piece that ends in a state keeps it for the next.
std::size_t TagScan::Scan(std::string_view text) noexcept {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  switch (state_) {
    case State::Text: goto text;
    case State::Open: goto open;
    case State::Bang: goto bang;
    case State::Comment:
    case State::CData:
    case State::PI: goto closing;
    case State::Tag: goto tag;
    case State::Value: goto value;
    case State::Opaque: return text.size();
    case State::Refused: return 0;
  }
text:
  p = find(p, end, '<');
  if (p == end) {
    state_ = State::Text;
    return text.size();
  }
  ++p;
open:
  if (p == end) {
    state_ = State::Open;
    return text.size();
  }
  switch (*p) {
    case '/':
      // An end tag holds nothing to count: it and the text after it are one run to the next '<'.
      ++p;
      goto text;
    case '?':
      ++p;
      state_ = State::PI;
      tail_ = 0;
      goto closing;
    case '!':
      ++p;
      matched_ = 0;
      goto bang;
    default:
      count_ = 0;
      goto tag;
  }
bang:
  while (p < end) {
    if (matched_ == 0) bang_ = *p == '-' ? kCommentOpener : kCDataOpener;
    if (*p != bang_[matched_]) {
      // A DOCTYPE, which the reader refuses, or markup the parser fails on: either way nothing
      // after it is parsed.
      state_ = State::Opaque;
      return text.size();
    }
    ++p;
    if (++matched_ == bang_.size()) {
      state_ = bang_ == kCommentOpener ? State::Comment : State::CData;
      tail_ = 0;
      goto closing;
    }
  }
  state_ = State::Bang;
  return text.size();
closing:
  // A comment, CDATA section or PI: it ends at a '>' right after two '-', two ']' or one '?'.
  {
    const char mark = state_ == State::Comment ? '-' : state_ == State::CData ? ']' : '?';
    const std::uint8_t need = state_ == State::PI ? 1 : 2;
    for (;;) {
      const char* stop = find(p, end, '>');
      std::uint8_t run = 0;
      const char* q = stop;
      while (q > p && q[-1] == mark && run < 2) --q, ++run;
      if (q == p) run = static_cast<std::uint8_t>(run + tail_ > 2 ? 2 : run + tail_);
      if (stop == end) {
        tail_ = run;
        return text.size();
      }
      p = stop + 1;
      if (run >= need) goto text;
      tail_ = 0;
    }
  }
tag:
  p = find(p, end, '>', '"', '\'');
  if (p == end) {
    state_ = State::Tag;
    return text.size();
  }
  if (*p == '>') {
    ++p;
    goto text;
  }
  if (++count_ > max_) {
    state_ = State::Refused;
    return static_cast<std::size_t>(p - begin);
  }
  quote_ = *p++;
value:
  p = find(p, end, quote_);
  if (p == end) {
    state_ = State::Value;
    return text.size();
  }
  ++p;
  goto tag;
}

// ---- the encoding --------------------------------------------------------------------------

namespace {

bool blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The characters of an XML declaration in EBCDIC, which every EBCDIC code page writes alike;
// anything else reads as 1, which no part of a declaration matches.
constexpr std::array<char, 256> kEbcdic = [] {
  std::array<char, 256> t{};
  t.fill('\x01');
  const char* const rows[] = {"abcdefghi", "jklmnopqr", "stuvwxyz", "ABCDEFGHI", "JKLMNOPQR",
                              "STUVWXYZ", "0123456789"};
  const unsigned char at[] = {0x81, 0x91, 0xA2, 0xC1, 0xD1, 0xE2, 0xF0};
  for (int r = 0; r < 7; ++r)
    for (int i = 0; rows[r][i]; ++i) t[at[r] + i] = rows[r][i];
  t[0x40] = ' ';
  t[0x05] = '\t';
  t[0x0D] = '\r';
  t[0x25] = '\n';
  t[0x4B] = '.';
  t[0x4C] = '<';
  t[0x60] = '-';
  t[0x6D] = '_';
  t[0x6E] = '>';
  t[0x6F] = '?';
  t[0x7A] = ':';
  t[0x7D] = '\'';
  t[0x7E] = '=';
  t[0x7F] = '"';
  return t;
}();

// Reads `<?xml version="..." encoding="NAME"` one character at a time: the declared name, or
// none when the document starts otherwise, names no encoding, or strays from the grammar (the
// parser then reports the declaration itself).
class DeclarationMatch {
public:
  enum class Result : std::uint8_t { More, None, Named };

  Result Step(char c) {
    switch (s_) {
      case S::Start:
        if (c != "<?xml"[i_]) return Result::None;
        if (++i_ == 5) s_ = S::Blank;
        return Result::More;
      case S::Blank:
        if (!blank(c)) return Result::None;  // "<?xml-..." is a processing instruction
        s_ = S::BeforeVersion;
        return Result::More;
      case S::BeforeVersion:
        if (blank(c)) return Result::More;
        s_ = S::Version;
        i_ = 0;
        [[fallthrough]];
      case S::Version:
        if (c != "version"[i_]) return Result::None;
        if (++i_ == 7) s_ = S::BeforeEqualsV;
        return Result::More;
      case S::BeforeEqualsV:
        if (blank(c)) return Result::More;
        if (c != '=') return Result::None;
        s_ = S::BeforeQuoteV;
        return Result::More;
      case S::BeforeQuoteV:
        if (blank(c)) return Result::More;
        if (c != '"' && c != '\'') return Result::None;
        q_ = c;
        s_ = S::VersionNum;
        return Result::More;
      case S::VersionNum:
        if (c == q_) s_ = S::AfterVersion;
        else if (!letter(c) && !digit(c) && c != '_' && c != '.' && c != ':' && c != '-') return Result::None;
        return Result::More;
      case S::AfterVersion:
        if (!blank(c)) return Result::None;
        s_ = S::BeforeEncoding;
        return Result::More;
      case S::BeforeEncoding:
        if (blank(c)) return Result::More;
        s_ = S::Encoding;
        i_ = 0;
        [[fallthrough]];
      case S::Encoding:
        if (c != "encoding"[i_]) return Result::None;
        if (++i_ == 8) s_ = S::BeforeEqualsE;
        return Result::More;
      case S::BeforeEqualsE:
        if (blank(c)) return Result::More;
        if (c != '=') return Result::None;
        s_ = S::BeforeQuoteE;
        return Result::More;
      case S::BeforeQuoteE:
        if (blank(c)) return Result::More;
        if (c != '"' && c != '\'') return Result::None;
        q_ = c;
        s_ = S::Name;
        return Result::More;
      case S::Name:
        if (c == q_) return name_.empty() ? Result::None : Result::Named;
        if (!(name_.empty() ? letter(c) : letter(c) || digit(c) || c == '.' || c == '_' || c == '-'))
          return Result::None;
        name_ += c;
        return Result::More;
    }
    return Result::None;
  }
  const std::string& Name() const noexcept { return name_; }

private:
  enum class S : std::uint8_t {
    Start, Blank, BeforeVersion, Version, BeforeEqualsV, BeforeQuoteV, VersionNum, AfterVersion,
    BeforeEncoding, Encoding, BeforeEqualsE, BeforeQuoteE, Name
  };
  S s_ = S::Start;
  std::uint8_t i_ = 0;
  char q_ = 0;
  std::string name_;
};

// Upper case without '-' and '_': "utf_16le" and "UTF-16LE" name one encoding.
std::string folded(std::string_view name) {
  std::string f;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    f += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return f;
}

bool oneOf(const std::string& folded, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (folded == n) return true;
  return false;
}

std::string shown(const std::string& name) {
  return name.size() > 64 ? name.substr(0, 64) + "..." : name;
}

}  // namespace

struct DocumentFeed::Decoder {
  iconv_t cd;
  std::string name;
  std::string carry;  // the start of a character whose rest is still to come
  Decoder(iconv_t c, std::string n) : cd(c), name(std::move(n)) {}
  ~Decoder() { ::iconv_close(cd); }
};

// What the declaration is matched in, and how far: kept between pieces, so that a long
// declaration arriving in many pieces is read once.
struct DocumentFeed::Sniff {
  DeclarationMatch match;
  std::size_t at = 0;  // the next unit of the first bytes to match
  std::size_t skip = 0;  // a byte-order mark the decoder does not take
  bool done = false;
  bool named = false;
};

DocumentFeed::DocumentFeed(std::size_t maxAttributes, bool ignoreDeclaredEncoding)
    : ignoreDeclared_(ignoreDeclaredEncoding), sniff_(std::make_unique<Sniff>()), scan_(maxAttributes) {}

DocumentFeed::~DocumentFeed() = default;

void DocumentFeed::refuse(std::string why) {
  if (refusal_.empty()) refusal_ = std::move(why);
}

// The encoding the first bytes show, as the XML recommendation's appendix reads them; `bom` is
// the length of a byte-order mark. Unknown: UCS-4 in an unusual byte order.
DocumentFeed::Encoding DocumentFeed::signature(std::string_view h, std::size_t& bom) noexcept {
  using E = Encoding;
  const auto* b = reinterpret_cast<const unsigned char*>(h.data());
  bom = 0;
  if (h.size() >= 4) {
    const std::uint32_t w = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    switch (w) {
      case 0x0000003C: return E::Ucs4BE;
      case 0x3C000000: return E::Ucs4LE;
      case 0x00003C00:
      case 0x003C0000: return E::Unknown;
      case 0x4C6FA794: return E::Ebcdic;
      case 0x3C003F00: return E::Utf16LE;
      case 0x003C003F: return E::Utf16BE;
      default: break;
    }
  }
  if (h.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    bom = 3;
    return E::Utf8;
  }
  if (h.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    bom = 2;
    return E::Utf16BE;
  }
  if (h.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    bom = 2;
    return E::Utf16LE;
  }
  return E::Utf8;
}

bool DocumentFeed::decide(std::string_view head, bool last) {
  Sniff& s = *sniff_;
  if (encoding_ == Encoding::Unknown) {
    if (head.size() < 4 && !last) return false;
    encoding_ = signature(head, s.skip);
    if (encoding_ == Encoding::Unknown) {
      refuse("Unsupported encoding: UCS-4 in an unusual byte order");
      return true;
    }
    s.at = s.skip;
  }
  const std::size_t width = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE ? 2
                            : encoding_ == Encoding::Ucs4LE || encoding_ == Encoding::Ucs4BE ? 4
                                                                                            : 1;
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  while (!ignoreDeclared_ && !s.done) {
    if (s.at + width > head.size()) {
      if (!last) return false;
      break;
    }
    const unsigned char* u = b + s.at;
    std::uint32_t code = 0;
    switch (encoding_) {
      case Encoding::Utf16LE: code = u[0] | std::uint32_t{u[1]} << 8; break;
      case Encoding::Utf16BE: code = std::uint32_t{u[0]} << 8 | u[1]; break;
      case Encoding::Ucs4LE: code = u[0] | std::uint32_t{u[1]} << 8 | std::uint32_t{u[2]} << 16 | std::uint32_t{u[3]} << 24; break;
      case Encoding::Ucs4BE: code = std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3]; break;
      case Encoding::Ebcdic: code = static_cast<unsigned char>(kEbcdic[u[0]]); break;
      default: code = u[0]; break;
    }
    s.at += width;
    switch (s.match.Step(code < 0x80 ? static_cast<char>(code) : '\x01')) {
      case DeclarationMatch::Result::More: break;
      case DeclarationMatch::Result::None: s.done = true; break;
      case DeclarationMatch::Result::Named: s.done = s.named = true; break;
    }
  }

  const std::string declared = s.named ? s.match.Name() : std::string();
  const std::string f = folded(declared);
  std::string decoder;
  switch (encoding_) {
    case Encoding::Utf8:
      if (declared.empty() || oneOf(f, {"UTF8"})) break;
      if (oneOf(f, {"UTF16"})) {
        refuse("Document labelled UTF-16 but has UTF-8 content");
        return true;
      }
      // The declared encoding takes over right after its name.
      decoder = declared;
      switchAt_ = s.at;
      break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      const bool le = encoding_ == Encoding::Utf16LE;
      if (!declared.empty() && !oneOf(f, {"UTF8", "UTF16", le ? "UTF16LE" : "UTF16BE"})) {
        refuse("Document labelled " + shown(declared) + " but has UTF-16 content");
        return true;
      }
      decoder = le ? "UTF-16LE" : "UTF-16BE";
      break;
    }
    case Encoding::Ucs4LE:
    case Encoding::Ucs4BE: {
      const bool le = encoding_ == Encoding::Ucs4LE;
      if (!declared.empty() && !oneOf(f, {"UTF8", "UTF16", "UCS4", "UTF32", "ISO10646UCS4",
                                          le ? "UCS4LE" : "UCS4BE", le ? "UTF32LE" : "UTF32BE"})) {
        refuse("Document labelled " + shown(declared) + " but has UCS-4 content");
        return true;
      }
      decoder = le ? "UCS-4LE" : "UCS-4BE";
      break;
    }
    case Encoding::Ebcdic:
      // The code page is named in the declaration, which reads alike in all of them.
      decoder = declared.empty() ? "IBM037" : declared;
      break;
    case Encoding::Unknown:
      break;
  }
  if (!decoder.empty()) {
    iconv_t cd = ::iconv_open("UTF-8", decoder.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      refuse("Unsupported encoding " + shown(decoder));
      return true;
    }
    decoder_ = std::make_unique<Decoder>(cd, decoder);
  }
  decided_ = true;
  return true;
}

// Decodes `bytes` onto the end of decoded_; false (with `why`) for bytes of no character.
bool DocumentFeed::decode(std::string_view bytes, bool last, std::string& why) {
  Decoder& d = *decoder_;
  std::string joined;
  if (!d.carry.empty()) {
    joined = std::move(d.carry);
    joined.append(bytes);
    d.carry.clear();
    bytes = joined;
  }
  char* in = const_cast<char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t at = decoded_.size();
    decoded_.resize(at + 2 * left + 16);
    char* out = decoded_.data() + at;
    std::size_t room = decoded_.size() - at;
    const std::size_t r = ::iconv(d.cd, &in, &left, &out, &room);
    const int err = errno;
    decoded_.resize(decoded_.size() - room);
    if (r != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    if (err == EINVAL && !last) {
      d.carry.assign(in, left);
      break;
    }
    why = err == EINVAL ? "Document ends inside a " + d.name + " character"
                        : "Bytes that are not " + shown(d.name) + " text";
    return false;
  }
  return true;
}

std::string_view DocumentFeed::Take(std::string_view bytes, bool last) {
  if (Refused() || scan_.Refused()) return {};
  if (decided_ && !head_.empty()) std::string().swap(head_);  // handed over by the last call
  if (!decided_) {
    std::string_view head = bytes;
    if (!head_.empty()) {
      head_.append(bytes);
      head = head_;
    }
    if (!decide(head, last)) {
      if (head_.empty()) head_.assign(bytes);
      return {};
    }
    if (Refused()) return {};
    bytes = head;
    if (decoder_) {
      decoded_.clear();
      if (encoding_ == Encoding::Utf8) {
        decoded_.assign(bytes.substr(0, switchAt_));
        bytes.remove_prefix(switchAt_);
      } else if (encoding_ != Encoding::Ebcdic) {
        bytes.remove_prefix(sniff_->skip);  // the decoder's own byte order
      }
    }
  } else if (decoder_) {
    decoded_.clear();
  }
  std::string why;
  const bool decoded = decoder_ && !decode(bytes, last, why);
  const std::string_view text = decoder_ ? std::string_view(decoded_) : bytes;
  // The parser reads UTF-16 or UCS-4 from text whose first bytes hold a NUL: decoded text may
  // not start so (no document may hold a NUL anyway).
  for (std::size_t i = 0; decoder_ && first_ < 4 && i < text.size(); ++i, ++first_) {
    if (text[i] == '\0') {
      refuse("Document starts with a NUL character");
      return {};
    }
  }
  const std::size_t n = scan_.Scan(text);
  if (scan_.Refused()) refuse("Start tag with more than " + std::to_string(scan_.Bound()) + " attributes");
  else if (decoded) refuse(std::move(why));
  return text.substr(0, n);
}

}  // namespace lumo::xml
