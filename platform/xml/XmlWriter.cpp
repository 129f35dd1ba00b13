/*
 * Turns a sequence of element, attribute, text and instruction calls into encoded XML bytes,
 * gathered in one buffer. Syntax goes through markup(), while names and content are decoded from
 * UTF-8, checked and then encoded, so the checks are the same for each output encoding. A start
 * tag stays open until content or an end arrives, which is how an element without content can
 * still become "<X/>". The stack of open names supplies the end tags. A stream receives the buffer
 * piece by piece, a string only in Finish(), so a document is complete only once Finish() has run.
 */
#include "platform/xml/XmlWriter.h"

#include <charconv>

namespace lumo::xml {

EXmlWriteError::~EXmlWriteError() = default;

namespace {

// Compared with the buffer size after a text or an end tag, so one long text can take the buffer
// well past it.
constexpr std::size_t kFlushAt = 64 * 1024;

// Folds ASCII letters only, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Decodes one UTF-8 sequence at s[i]; 0 when it is malformed, overlong or a surrogate.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which reads len - 1 bytes after the first.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The gaps are deliberate: 0xD7 and 0xF7, the multiplication and division signs, lie between
// letters but may not appear in a name.
bool nameStart(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(char32_t c) {
  return nameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

[[noreturn]] void badChar(char32_t cp) {
  char hex[16];
  auto r = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(cp), 16);
  throw EXmlWriteError("Character U+" + std::string(hex, r.ptr) + " is not allowed in XML");
}

}  // namespace

// An ASCII name is settled in the first loop. At the first byte of 0x80 or more, the second loop
// starts again from index 0 with full decoding, so malformed UTF-8 also gives false.
bool XmlWriter::IsName(std::string_view n) noexcept {
  if (n.empty()) return false;
  // Most names are ASCII: letters, digits, '_', ':', '-', '.'.
  auto asciiStart = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  };
  auto asciiChar = [&](unsigned char c) {
    return asciiStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  std::size_t k = 0;
  while (k < n.size() && static_cast<unsigned char>(n[k]) < 0x80) {
    if (!(k == 0 ? asciiStart(static_cast<unsigned char>(n[k]))
                 : asciiChar(static_cast<unsigned char>(n[k]))))
      return false;
    ++k;
  }
  if (k == n.size()) return true;
  std::size_t i = 0;
  bool first = true;
  while (i < n.size()) {
    char32_t cp = 0;
    std::size_t len = decodeUtf8(n, i, cp);
    if (!len || !(first ? nameStart(cp) : nameChar(cp))) return false;
    first = false;
    i += len;
  }
  return true;
}

// Keeps only the address of the stream, which must outlive the writer.
XmlWriter::XmlWriter(TStream& out, const WriterOptions& options) : stream_(&out) {
  begin(options);
}

XmlWriter::XmlWriter(std::string& out, const WriterOptions& options) : string_(&out) {
  begin(options);
}

// Writes nothing: bytes still in the buffer are dropped unless Finish() was called.
XmlWriter::~XmlWriter() = default;

void XmlWriter::begin(const WriterOptions& o) {
  // Room for a small document and a few levels of names: one allocation instead of a series.
  buf_.reserve(1024);
  openNames_.reserve(256);
  openStarts_.reserve(16);
  if (iequals(o.encoding, "UTF-8"))
    enc_ = Enc::Utf8;
  else if (iequals(o.encoding, "UTF-16"))
    enc_ = Enc::Utf16;
  else if (iequals(o.encoding, "ISO-8859-1"))
    enc_ = Enc::Latin1;
  else if (iequals(o.encoding, "US-ASCII"))
    enc_ = Enc::Ascii;
  else
    throw EXmlWriteError("Unsupported encoding: " + o.encoding);
  // Appended as raw bytes, because markup() would put a zero after each of them in UTF-16.
  if (o.byteOrderMark) {
    if (enc_ == Enc::Utf8) buf_ += "\xEF\xBB\xBF";
    if (enc_ == Enc::Utf16) buf_ += "\xFF\xFE";
  }
  if (o.declaration) {
    for (char c : o.encoding)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.'))
        throw EXmlWriteError("Unsupported encoding: " + o.encoding);
    markup("<?xml version=\"1.0\" encoding=\"");
    markup(o.encoding);
    markup("\" standalone=\"yes\"?>");
  }
}

// Takes ASCII only: for UTF-16 each byte is widened with a zero high byte, so "<" becomes 3C 00.
void XmlWriter::markup(std::string_view ascii) {
  if (enc_ != Enc::Utf16) {
    buf_ += ascii;
    return;
  }
  for (char c : ascii) {
    buf_ += c;
    buf_ += '\0';
  }
}

// Appends nothing for UTF-8, so callers must copy the source bytes themselves in that case.
void XmlWriter::codepoint(char32_t cp) {
  switch (enc_) {
    case Enc::Utf8:
      break;  // copied as runs by escaped()
    case Enc::Utf16: {
      auto unit = [&](char32_t u) {
        buf_ += static_cast<char>(u & 0xFF);
        buf_ += static_cast<char>((u >> 8) & 0xFF);
      };
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D and DE00,
      // stored as 3D D8 00 DE.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        unit(0xD800 + (cp >> 10));
        unit(0xDC00 + (cp & 0x3FF));
      } else {
        unit(cp);
      }
      break;
    }
    case Enc::Latin1:
    case Enc::Ascii:
      if (cp < (enc_ == Enc::Latin1 ? 0x100u : 0x80u)) {
        buf_ += static_cast<char>(cp);
      } else {
        // U+20AC becomes "&#8364;". A reference means this only in text and attribute values, so
        // names and instructions must be range-checked before coming here.
        char num[16];
        auto r = std::to_chars(num, num + sizeof num, static_cast<std::uint32_t>(cp));
        buf_ += "&#";
        buf_.append(num, r.ptr);
        buf_ += ';';
      }
      break;
  }
}

// In UTF-8, stretches that need no escape are copied whole: run marks where the pending stretch
// begins. For "a<b", "a" is copied at the "<", then "&lt;" is added and "b" follows after the
// loop. Other encodings go character by character and leave run unused for output.
void XmlWriter::escaped(std::string_view s, Ctx ctx) {
  const bool utf8 = enc_ == Enc::Utf8;
  std::size_t run = 0, i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      const char* rep = nullptr;
      switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        // Escaping this also keeps "]]>" out of text, where XML forbids it.
        case '>': rep = "&gt;"; break;
        // A parser turns a raw CR into LF, so only a reference brings it back unchanged. TAB and
        // LF in attribute values would likewise be read as spaces.
        case '\r': rep = "&#13;"; break;
        case '"': rep = ctx == Ctx::Attr ? "&quot;" : nullptr; break;
        case '\t': rep = ctx == Ctx::Attr ? "&#9;" : nullptr; break;
        case '\n': rep = ctx == Ctx::Attr ? "&#10;" : nullptr; break;
        default:
          if (c < 0x20) badChar(c);
      }
      if (rep) {
        if (utf8) buf_.append(s.data() + run, i - run);
        markup(rep);
        run = ++i;
        continue;
      }
      if (!utf8) codepoint(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = decodeUtf8(s, i, cp);
    if (!len) throw EXmlWriteError("Text is not valid UTF-8");
    if (cp == 0xFFFE || cp == 0xFFFF) badChar(cp);
    if (!utf8) codepoint(cp);
    i += len;
  }
  if (utf8) buf_.append(s.data() + run, s.size() - run);
}

void XmlWriter::name(std::string_view n) {
  if (!IsName(n)) throw EXmlWriteError("Invalid XML name: \"" + std::string(n) + "\"");
  putName(n, true);
}

// A name StartElement has already checked.
void XmlWriter::endName(std::string_view n) { putName(n, false); }

void XmlWriter::putName(std::string_view n, bool checkRange) {
  if (enc_ == Enc::Utf8) {
    buf_ += n;
    return;
  }
  for (std::size_t i = 0; i < n.size();) {
    char32_t cp = 0;
    std::size_t len = decodeUtf8(n, i, cp);
    // A name cannot contain a character reference, so what the encoding lacks must be an error
    // here.
    if (checkRange && ((enc_ == Enc::Latin1 && cp > 0xFF) || (enc_ == Enc::Ascii && cp > 0x7F)))
      throw EXmlWriteError("Name not representable in the encoding: " + std::string(n));
    codepoint(cp);
    i += len;
  }
}

void XmlWriter::closeStartTag() {
  if (startOpen_) {
    markup(">");
    startOpen_ = false;
  }
}

// Closing the parent's start tag comes first, since this element is its content. The name is
// pushed only after it passed the check.
void XmlWriter::StartElement(std::string_view qname) {
  if (finished_) throw EXmlWriteError("Document already finished");
  if (openStarts_.empty() && rootDone_) throw EXmlWriteError("A document has one root element");
  closeStartTag();
  markup("<");
  name(qname);
  // With "a" and "bc" open, openNames_ is "abc" and openStarts_ holds 0 and 1.
  openStarts_.push_back(openNames_.size());
  openNames_ += qname;
  startOpen_ = true;
}

void XmlWriter::Attribute(std::string_view qname, std::string_view value) {
  if (!startOpen_) throw EXmlWriteError("Attribute outside a start tag");
  markup(" ");
  name(qname);
  markup("=\"");
  escaped(value, Ctx::Attr);
  markup("\"");
}

void XmlWriter::Text(std::string_view text) {
  // Empty text does not count as content, so the element can still end as "/>", and it raises no
  // error outside the root.
  if (text.empty()) return;
  if (openStarts_.empty()) throw EXmlWriteError("Text outside the root element");
  closeStartTag();
  escaped(text, Ctx::Text);
  flushIfBig();
}

void XmlWriter::EndElement() {
  if (openStarts_.empty()) throw EXmlWriteError("No element to end");
  if (startOpen_) {
    markup("/>");
    startOpen_ = false;
  } else {
    markup("</");
    // The innermost name is last, so it runs from its start to the end of openNames_. The view
    // points into that string, which may be shortened only afterwards.
    endName(std::string_view(openNames_).substr(openStarts_.back()));
    markup(">");
  }
  openNames_.resize(openStarts_.back());
  openStarts_.pop_back();
  if (openStarts_.empty()) rootDone_ = true;
  flushIfBig();
}

// Allowed before, inside and after the root. The target "xml" is refused in any letter case, as it
// is reserved for the declaration.
void XmlWriter::ProcessingInstruction(std::string_view target, std::string_view data) {
  if (iequals(target, "xml") || target.find(':') != std::string_view::npos)
    throw EXmlWriteError("Invalid processing instruction target");
  if (data.find("?>") != std::string_view::npos)
    throw EXmlWriteError("Processing instruction data holds \"?>\"");
  closeStartTag();
  markup("<?");
  name(target);
  if (!data.empty()) {
    markup(" ");
    // The data is written as it stands: only the forbidden characters are refused.
    for (std::size_t i = 0; i < data.size();) {
      char32_t cp = 0;
      std::size_t len = decodeUtf8(data, i, cp);
      if (!len) throw EXmlWriteError("Text is not valid UTF-8");
      if ((cp < 0x20 && cp != 9 && cp != 10 && cp != 13) || cp == 0xFFFE || cp == 0xFFFF)
        badChar(cp);
      // References are not recognised inside an instruction, so there is no fallback for such a
      // character.
      if ((enc_ == Enc::Latin1 && cp > 0xFF) || (enc_ == Enc::Ascii && cp > 0x7F))
        throw EXmlWriteError("Processing instruction not representable in the encoding");
      if (enc_ == Enc::Utf8)
        buf_.append(data.data() + i, len);
      else
        codepoint(cp);
      i += len;
    }
  }
  markup("?>");
}

// Does nothing for a string target, which lets flush() rely on stream_ being set.
void XmlWriter::flushIfBig() {
  if (stream_ && buf_.size() >= kFlushAt) flush();
}

void XmlWriter::flush() {
  if (!buf_.empty()) stream_->WriteBuffer(buf_.data(), buf_.size());
  buf_.clear();
}

// A second call has no effect. Elements are ended innermost first, through EndElement().
void XmlWriter::Finish() {
  if (finished_) return;
  while (!openStarts_.empty()) EndElement();
  finished_ = true;
  if (stream_) {
    flush();
    // Cuts off what remains of longer content the stream held before.
    stream_->SetSize(stream_->Position());
  } else {
    *string_ = std::move(buf_);
    buf_.clear();
  }
}

}  // namespace lumo::xml
