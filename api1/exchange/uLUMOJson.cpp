#include "api1/exchange/uLUMOJson.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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

// Strict RFC 8259, well-formed UTF-8 (or UTF-16) only, nothing read behind the first value,
// numbers handed over as their text.
constexpr unsigned kParseFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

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
// the locale; false for a value no double can hold.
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
  if (!std::isfinite(d)) return false;
  if (d == 0) d = 0;  // no "-0"
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  if (r.ec != std::errc()) return false;
  text.assign(buf, r.ptr);
  return true;
}

// Builds the root element's content from the parser's events, straight into the document.
// A member replaced by a later one of the same name, and everything that member wrote, is
// cut out at the end; so are the faults (bad names, forbidden characters) inside it, and only
// faults that stay in the document make the conversion fail.
class XmlBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, XmlBuilder> {
public:
  explicit XmlBuilder(std::string& out) : out_(out) {}

  bool Null() { return scalar("null"); }
  bool Bool(bool b) { return scalar(b ? "true" : "false"); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view token(s, n);
    if (!emitting()) return true;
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
  std::vector<Frame> frames_;
  std::vector<Member> members_;
  std::string names_;
  std::vector<Span> dead_;
  std::vector<Fault> faults_;
  std::size_t depth_ = 0;
  std::string number_;
};

std::string convert(std::string_view Json, std::string_view RootName) {
  if (!elementName(RootName)) throw EConvertError("JsonStreamToUTF8XMLString : the root name is no XML name");
  std::string out;
  out.reserve(kDeclaration.size() + 2 * RootName.size() + 5 + Json.size() + Json.size() / 8);
  out.append(kDeclaration).append("<").append(RootName).append(">");
  const std::size_t content = out.size();

  XmlBuilder builder(out);
  bool parsed = false;
  if (Json.size() >= 2 && static_cast<unsigned char>(Json[0]) == 0xFF &&
      static_cast<unsigned char>(Json[1]) == 0xFE) {
    // The stream takes the byte-order mark itself, once.
    rapidjson::MemoryStream bytes(Json.data(), Json.size());
    rapidjson::EncodedInputStream<rapidjson::UTF16LE<>, rapidjson::MemoryStream> in(bytes);
    rapidjson::GenericReader<rapidjson::UTF16LE<>, rapidjson::UTF8<>> reader;
    parsed = !reader.Parse<kParseFlags>(in, builder).IsError();
  } else {
    rapidjson::MemoryStream in(Json.data(), Json.size());
    rapidjson::Reader reader;
    parsed = !reader.Parse<kParseFlags>(in, builder).IsError();
  }
  if (parsed)
    builder.finish();
  else
    out.resize(content);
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
