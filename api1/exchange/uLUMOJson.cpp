#include "api1/exchange/uLUMOJson.h"

#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/xml/XmlWriter.h"

namespace lumo {

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Deeper nesting counts as malformed; it also bounds the parser's recursion.
constexpr std::size_t kMaxDepth = 32;
// Objects with more members than this find earlier equal names through a hash index.
constexpr std::size_t kIndexedMembers = 16;

// Strict RFC 8259, well-formed UTF-8 only, nothing read behind the first value, numbers handed
// over as their text. In place: strings are decoded where they lie in a copy of the text, so
// the reader never uses its own stack, whose first push adds to a null pointer (undefined
// behaviour in the RapidJSON of Debian 12).
constexpr unsigned kParseFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag |
                                 rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;

// The document has no namespace declarations, so a prefixed name could never be read.
bool elementName(std::string_view name) noexcept {
  return name.find(':') == std::string_view::npos && xml::XmlWriter::IsName(name);
}

// Bytes of string text that need a look: markup characters, controls, and the lead bytes of
// the code points XML 1.0 forbids (surrogates ED A0..BF, U+FFFE and U+FFFF EF BF BE/BF).
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['&'] = t['<'] = t['>'] = true;
  t[0xED] = t[0xEF] = true;
  return t;
}();

// Decimal text of a double: at most 15 significant digits, no trailing zeros, '.' whatever
// the locale. A number beyond the range of a double keeps its own text, as integers do.
bool numberText(const char* token, std::size_t size, std::string& text) {
  double d = 0;
  const auto [end, ec] = std::from_chars(token, token + size, d);
  if (ec == std::errc::result_out_of_range) {
    // Underflow gives zero or a subnormal, overflow infinity: the C library says which.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (c == static_cast<locale_t>(nullptr)) return false;
    d = strtod_l(std::string(token, size).c_str(), nullptr, c);
  } else if (ec != std::errc() || end != token + size) {
    return false;
  }
  if (!std::isfinite(d)) {
    text.assign(token, size);
    return true;
  }
  if (d == 0) d = 0;  // no "-0"
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  if (r.ec != std::errc()) return false;
  text.assign(buf, r.ptr);
  return true;
}

// RapidJSON refuses a number whose exponent, or whose count of integer digits, takes it past
// the range of a double, even when it hands numbers over as their text. Where it did, such
// numbers are hidden from it as "0" and blanks, and their own text is written in their place.
struct Hidden {
  std::size_t at;  // in the text parsed
  std::string token;
};

bool pastDoubleRange(std::string_view token) noexcept {
  std::size_t i = token.starts_with('-') ? 1 : 0;
  std::size_t digits = 0;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
  if (digits >= 300) return true;
  const std::size_t e = token.find_first_of("eE", i);
  if (e == std::string_view::npos) return false;
  std::size_t d = e + 1;
  if (d < token.size() && (token[d] == '+' || token[d] == '-')) ++d;
  return token.size() - d >= 3;
}

// Hides the numbers of `text` that RapidJSON refuses; they come in the order of the text.
std::vector<Hidden> hideLargeNumbers(std::string& text) {
  std::vector<Hidden> hidden;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < n && text[i] != '"'; i += text[i] == '\\' ? 2 : 1) {
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i;
      while (j < n && ((text[j] >= '0' && text[j] <= '9') || std::string_view(".eE+-").find(text[j]) != std::string_view::npos))
        ++j;
      const std::string_view token(text.data() + i, j - i);
      if (pastDoubleRange(token)) {
        hidden.push_back({i, std::string(token)});
        text.replace(i, j - i, j - i, ' ');
        text[i] = '0';
      }
      i = j;
    } else {
      ++i;
    }
  }
  return hidden;
}

// Builds the root element's content from the parser's events, straight into the document.
// A member replaced by a later one of the same name, and everything that member wrote, is
// cut out at the end; so are the faults (bad names, forbidden characters) inside it, and only
// faults that stay in the document make the conversion fail.
class XmlBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, XmlBuilder> {
public:
  XmlBuilder(std::string& out, const char* text, const std::vector<Hidden>& hidden)
      : out_(out), text_(text), hidden_(hidden) {}

  bool Null() { return scalar("null"); }
  bool Bool(bool b) { return scalar(b ? "true" : "false"); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    if (!emitting()) return true;
    std::string_view token(s, n);
    if (!hidden_.empty()) {
      const auto at = static_cast<std::size_t>(s - text_);
      const auto it = std::lower_bound(hidden_.begin(), hidden_.end(), at,
                                       [](const Hidden& h, std::size_t a) { return h.at < a; });
      if (it != hidden_.end() && it->at == at) token = it->token;
    }
    s = token.data();
    n = static_cast<rapidjson::SizeType>(token.size());
    if (token.find_first_of(".eE") == std::string_view::npos)
      return scalar(token == "-0" ? std::string_view("0") : token);
    if (!numberText(s, n, number_)) return false;
    return scalar(number_);
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (!emitting()) return true;
    Member& m = current();
    open(m);
    text(std::string_view(s, n));
    close(m);
    return valueDone();
  }

  bool StartObject() {
    if (++depth_ > kMaxDepth) return false;
    const bool emit = frames_.empty() || emitting();
    if (!frames_.empty() && emit) open(current());
    Frame f;
    f.object = true;
    f.emit = emit;
    f.firstMember = members_.size();
    f.namesMark = names_.size();
    frames_.push_back(std::move(f));
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    Frame& f = frames_.back();
    if (!f.emit) return true;
    const std::string_view name(s, n);
    // Of equal names only the last counts: the earlier member is cut out at the end.
    if (const std::size_t k = find(f, name); k != kNone) {
      Member& old = members_[k];
      old.live = false;
      if (old.end > old.begin) dead_.push_back({old.begin, old.end});
    }
    Member m;
    m.nameAt = names_.size();
    m.nameSize = name.size();
    m.begin = m.end = out_.size();
    m.nameOk = elementName(name);
    names_.append(name);
    members_.push_back(m);
    const std::size_t count = members_.size() - f.firstMember;
    if (f.index)
      (*f.index)[std::string(name)] = members_.size() - 1;
    else if (count > kIndexedMembers)
      buildIndex(f);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return endContainer(); }

  bool StartArray() {
    if (++depth_ > kMaxDepth) return false;
    Frame f;
    f.object = false;
    if (!frames_.empty() && emitting()) {
      if (frames_.back().object) {
        // A member's array: one element per item.
        f.emit = true;
        f.member = members_.size() - 1;
      } else {
        // An array item of an array: an empty element.
        open(current());
      }
    }
    frames_.push_back(std::move(f));
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return endContainer(); }

  // After a complete parse: cuts out replaced members; EConvertError for a fault that stays.
  void finish() {
    if (dead_.empty() && faults_.empty()) return;
    std::sort(dead_.begin(), dead_.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::vector<Span> gone;  // disjoint, ascending (replaced members may nest)
    for (const Span& s : dead_) {
      if (!gone.empty() && s.begin < gone.back().end)
        gone.back().end = std::max(gone.back().end, s.end);
      else
        gone.push_back(s);
    }
    for (const Fault& f : faults_) {
      const auto it = std::upper_bound(gone.begin(), gone.end(), f.at,
                                       [](std::size_t at, const Span& s) { return at < s.begin; });
      if (it == gone.begin() || f.at >= std::prev(it)->end)
        throw EConvertError(f.name ? "JsonStreamToUTF8XMLString : a member name is no XML name"
                                   : "JsonStreamToUTF8XMLString : a string holds a character XML does not allow");
    }
    std::size_t w = gone.empty() ? out_.size() : gone.front().begin;
    for (std::size_t i = 0; i < gone.size(); ++i) {
      const std::size_t from = gone[i].end;
      const std::size_t to = i + 1 < gone.size() ? gone[i + 1].begin : out_.size();
      std::copy(out_.begin() + static_cast<std::ptrdiff_t>(from), out_.begin() + static_cast<std::ptrdiff_t>(to),
                out_.begin() + static_cast<std::ptrdiff_t>(w));
      w += to - from;
    }
    out_.resize(w);
  }

private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Member {
    std::size_t nameAt = 0, nameSize = 0;  // in names_
    std::size_t begin = 0, end = 0;        // the member's elements in the document
    bool nameOk = true;
    bool faultNoted = false;
    bool live = true;
  };
  struct Frame {
    bool object = false;
    bool emit = false;            // the container's content goes into the document
    std::size_t firstMember = 0;  // objects: their members in members_ from here
    std::size_t namesMark = 0;    // objects: names_ before their first member
    std::size_t member = 0;       // a member's array: that member
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;  // large objects
  };
  struct Span {
    std::size_t begin, end;
  };
  struct Fault {
    std::size_t at;
    bool name;
  };

  bool emitting() const noexcept { return !frames_.empty() && frames_.back().emit; }
  // The member a value in the innermost (emitting) container belongs to.
  Member& current() noexcept {
    const Frame& f = frames_.back();
    return f.object ? members_.back() : members_[f.member];
  }
  std::string_view nameOf(const Member& m) const noexcept { return {names_.data() + m.nameAt, m.nameSize}; }

  void open(Member& m) {
    if (!m.nameOk && !m.faultNoted) {
      faults_.push_back({out_.size(), true});
      m.faultNoted = true;
    }
    out_.push_back('<');
    out_.append(nameOf(m));
    out_.push_back('>');
  }
  void close(const Member& m) {
    out_.append("</");
    out_.append(nameOf(m));
    out_.push_back('>');
  }
  // A member's value is complete: its elements end here.
  bool valueDone() {
    if (frames_.back().object) members_.back().end = out_.size();
    return true;
  }

  bool scalar(std::string_view t) {
    if (!emitting()) return true;
    Member& m = current();
    open(m);
    out_.append(t);
    close(m);
    return valueDone();
  }

  void text(std::string_view s) {
    const std::size_t at = out_.size();
    bool fault = false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    const auto* run = p;
    for (; p < end; ++p) {
      const unsigned char c = *p;
      if (!kSpecial[c]) continue;
      out_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      run = p + 1;
      switch (c) {
        case '&': out_.append("&amp;"); continue;
        case '<': out_.append("&lt;"); continue;
        case '>': out_.append("&gt;"); continue;
        case 0xED: fault |= end - p > 1 && p[1] >= 0xA0; break;
        case 0xEF: fault |= end - p > 2 && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF); break;
        default: fault |= c != '\t' && c != '\n' && c != '\r'; break;
      }
      out_.push_back(static_cast<char>(c));
    }
    out_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
    if (fault) faults_.push_back({at, false});
  }

  bool endContainer() {
    --depth_;
    const Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (f.object && f.emit) {
      members_.resize(f.firstMember);
      names_.resize(f.namesMark);
    }
    if (!emitting()) return true;
    const Frame& parent = frames_.back();
    // An object value, or any item of a member's array, opened an element.
    if (!parent.object || f.object) close(current());
    return valueDone();
  }

  std::size_t find(const Frame& f, std::string_view name) const {
    if (f.index) {
      const auto it = f.index->find(std::string(name));
      return it == f.index->end() ? kNone : it->second;
    }
    for (std::size_t k = f.firstMember; k < members_.size(); ++k)
      if (members_[k].live && nameOf(members_[k]) == name) return k;
    return kNone;
  }
  void buildIndex(Frame& f) {
    f.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    for (std::size_t k = f.firstMember; k < members_.size(); ++k)
      if (members_[k].live) (*f.index)[std::string(nameOf(members_[k]))] = k;
  }

  std::string& out_;
  const char* text_;                   // the text the reader parses
  const std::vector<Hidden>& hidden_;  // numbers it is not shown
  std::vector<Frame> frames_;
  std::vector<Member> members_;
  std::string names_;
  std::vector<Span> dead_;
  std::vector<Fault> faults_;
  std::size_t depth_ = 0;
  std::string number_;
};

// UTF-16LE units as UTF-8, for the reader to read as any other text. An odd last byte is a
// unit of its own; an unpaired surrogate becomes a byte no UTF-8 text holds, so that the text
// fails to parse where the reader meets it, and only there.
std::string fromUtf16LE(std::string_view units) {
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(units.data());
  const std::size_t n = units.size();
  auto unit = [&](std::size_t i) -> std::uint32_t { return p[i] | (i + 1 < n ? std::uint32_t{p[i + 1]} << 8 : 0u); };
  for (std::size_t i = 0; i < n; i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 2 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back('\xFF');
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string convert(std::string_view Json, std::string_view RootName) {
  if (!elementName(RootName)) throw EConvertError("JsonStreamToUTF8XMLString : the root name is no XML name");
  std::string out;
  out.reserve(kDeclaration.size() + 2 * RootName.size() + 5 + Json.size() + Json.size() / 8);
  out.append(kDeclaration).append("<").append(RootName).append(">");
  const std::size_t content = out.size();

  const bool utf16 = Json.size() >= 2 && static_cast<unsigned char>(Json[0]) == 0xFF &&
                     static_cast<unsigned char>(Json[1]) == 0xFE;
  // A parse in place changes its copy: a second parse takes a new one.
  auto parse = [&](bool hideLarge) {
    // The text ends at its first NUL for the reader, as a NUL ends the input of a stream. The
    // reader checks a UTF-8 character's bytes after taking them all: a text ending inside one
    // has it take up to three past the end, which are NULs too.
    std::string text = utf16 ? fromUtf16LE(Json.substr(2)) : std::string(Json);
    text.append(3, '\0');
    const std::vector<Hidden> hidden = hideLarge ? hideLargeNumbers(text) : std::vector<Hidden>();
    XmlBuilder builder(out, text.data(), hidden);
    rapidjson::InsituStringStream in(text.data());
    rapidjson::Reader reader;
    const rapidjson::ParseResult r = reader.Parse<kParseFlags>(in, builder);
    if (!r.IsError()) builder.finish();
    else out.resize(content);
    return r.Code();
  };
  if (parse(false) == rapidjson::kParseErrorNumberTooBig) parse(true);
  out.append("</").append(RootName).append(">");
  return out;
}

}  // namespace

std::string JsonStreamToUTF8XMLString(TStream& Stream, std::string_view RootName) {
  if (auto* m = dynamic_cast<TMemoryStream*>(&Stream)) {
    const std::string_view all = m->View();
    const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(m->Position(), 0, m->Size()));
    std::string xml = convert(all.substr(at), RootName);
    m->Seek(0, TSeekOrigin::soEnd);
    return xml;
  }
  return convert(Stream.ReadAll(), RootName);
}

}  // namespace lumo
