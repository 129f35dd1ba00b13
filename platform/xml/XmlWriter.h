#pragma once
// Writes XML text from events, byte-exact: an optional declaration
// (<?xml version="1.0" encoding="..." standalone="yes"?>, no line break after it), no
// indentation, "<X/>" for an element without content, attribute values in double quotes.
// Text escapes & < > and CR; attribute values also " TAB LF. A character that XML 1.0 forbids
// (controls other than TAB, LF, CR; U+FFFE, U+FFFF; text that is not UTF-8) or a name that is
// no XML name makes the write fail with EXmlWriteError.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Export.h"
#include "platform/Streams.h"

namespace lumo::xml {

class LUMO_CORE_API EXmlWriteError : public Exception {
public:
  using Exception::Exception;
  ~EXmlWriteError() override;
};

struct WriterOptions {
  // "UTF-8", "UTF-16" (little-endian), "ISO-8859-1" or "US-ASCII", letter case ignored;
  // the declaration names it as given. Characters the last two cannot hold are written as
  // character references. Any other name raises EXmlWriteError.
  std::string encoding = "UTF-8";
  bool declaration = true;
  bool byteOrderMark = false;  // UTF-8 and UTF-16 only
};

class LUMO_CORE_API XmlWriter {
public:
  // Into `out` at its current position; Finish cuts the stream where the document ends.
  XmlWriter(TStream& out, const WriterOptions& options);
  // Into a byte string (replaced by Finish).
  XmlWriter(std::string& out, const WriterOptions& options);
  ~XmlWriter();
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  void StartElement(std::string_view qname);
  // Only between StartElement and the element's first content.
  void Attribute(std::string_view qname, std::string_view value);
  void Text(std::string_view text);
  void EndElement();
  void ProcessingInstruction(std::string_view target, std::string_view data);
  // Closes every open element and flushes; the document is complete afterwards.
  void Finish();

  // True for an XML 1.0 Name (prefix colons allowed).
  static bool IsName(std::string_view name) noexcept;

private:
  enum class Enc : std::uint8_t { Utf8, Utf16, Latin1, Ascii };
  enum class Ctx : std::uint8_t { Text, Attr };
  void begin(const WriterOptions& options);
  void closeStartTag();
  void name(std::string_view n);
  void endName(std::string_view n);
  void putName(std::string_view n, bool checkRange);
  void markup(std::string_view ascii);
  void escaped(std::string_view text, Ctx ctx);
  void codepoint(char32_t cp);
  void flushIfBig();
  void flush();

  TStream* stream_ = nullptr;
  std::string* string_ = nullptr;
  Enc enc_ = Enc::Utf8;
  std::string buf_;  // encoded bytes not yet handed over
  std::string openNames_;                // names of the open elements, one after the other
  std::vector<std::size_t> openStarts_;  // where each begins
  bool startOpen_ = false;
  bool finished_ = false;
  bool rootDone_ = false;
};

}  // namespace lumo::xml
