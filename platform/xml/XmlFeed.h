#pragma once
// The bytes of one document on their way to the parser (internal to the reader).
//
// The parser is given UTF-8 text only, and told to ignore the declaration's encoding: a
// document in another encoding (UTF-16 or UCS-4 by its first bytes, EBCDIC, or one whose
// declaration names another encoding) is decoded here, so that the text checked below is the
// text the parser reads.
//
// The check: a start tag with more attributes than the bound (namespace declarations count
// too) is cut before its first attribute past the bound. libxml2 compares every attribute of a
// tag with every other before it reports the tag, so one tag of a million attributes would
// take minutes and could not be aborted; cut, no tag costs more than the bound squared.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumo::xml {

// Follows the markup of UTF-8 text, in pieces of any size, and counts the attributes of each
// start tag. On well-formed text it sees what the parser sees; where the text is not
// well-formed the parser stops at its first fatal error, so what the scan sees after it never
// reaches a parse.
class TagScan {
public:
  explicit TagScan(std::size_t maxAttributes) noexcept : max_(maxAttributes) {}
  // How much of `text` may be parsed: all of it, or up to the quote that opens the first
  // attribute past the bound (then Refused(), and nothing more may be parsed).
  std::size_t Scan(std::string_view text) noexcept;
  bool Refused() const noexcept { return state_ == State::Refused; }
  std::size_t Bound() const noexcept { return max_; }

private:
  enum class State : std::uint8_t { Text, Open, Bang, Comment, CData, PI, Tag, Value, Opaque, Refused };
  std::size_t max_;
  std::size_t count_ = 0;  // attributes of the open start tag
  State state_ = State::Text;
  char quote_ = 0;         // of the open attribute value
  std::uint8_t tail_ = 0;  // closing marks ('-', ']', '?') met just before, up to 2
  std::string_view bang_;  // after "<!": the opener being matched, "--" or "[CDATA["
  std::uint8_t matched_ = 0;
};

class DocumentFeed {
public:
  DocumentFeed(std::size_t maxAttributes, bool ignoreDeclaredEncoding);
  ~DocumentFeed();
  DocumentFeed(const DocumentFeed&) = delete;
  DocumentFeed& operator=(const DocumentFeed&) = delete;

  // The document's next bytes (`last`: no more follow). Returns the text the parser may read
  // next, valid until the next call; empty while the first bytes do not yet show the encoding,
  // and after a refusal.
  std::string_view Take(std::string_view bytes, bool last);
  bool Refused() const noexcept { return !refusal_.empty(); }
  const std::string& Refusal() const noexcept { return refusal_; }

private:
  enum class Encoding : std::uint8_t { Unknown, Utf8, Utf16LE, Utf16BE, Ucs4LE, Ucs4BE, Ebcdic };
  struct Decoder;
  struct Sniff;

  static Encoding signature(std::string_view head, std::size_t& bom) noexcept;
  bool decide(std::string_view head, bool last);
  bool decode(std::string_view bytes, bool last, std::string& why);
  void refuse(std::string why);

  bool ignoreDeclared_;
  bool decided_ = false;
  Encoding encoding_ = Encoding::Unknown;
  std::string head_;          // the first bytes, while the encoding is not known
  std::size_t switchAt_ = 0;  // 8-bit text: where the declared encoding takes over
  std::size_t first_ = 0;     // of the first four bytes of decoded text, those looked at
  std::unique_ptr<Sniff> sniff_;
  std::unique_ptr<Decoder> decoder_;
  std::string decoded_;
  TagScan scan_;
  std::string refusal_;
};

}  // namespace lumo::xml
