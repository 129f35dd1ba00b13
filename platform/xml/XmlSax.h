#pragma once
// A streaming XML reader for documents that come from outside: replies, notifications, files.
// It refuses every DOCTYPE (so no entity is ever declared, expanded or fetched), never opens a
// file or the network, and caps nesting depth, name and text sizes and the attributes of a
// start tag, so that a read costs time in proportion to the document. Each refusal ends the
// read with EXmlError.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/Export.h"
#include "platform/Streams.h"

namespace lumo::xml {

// A document that is not well-formed, or that the reader refuses.
class LUMO_CORE_API EXmlError : public Exception {
public:
  EXmlError(const std::string& message, int line) : Exception(message), line_(line) {}
  ~EXmlError() override;
  int Line() const noexcept { return line_; }  // 0 when unknown

private:
  int line_;
};

// One attribute of a start tag; the value has its references replaced. All texts are UTF-8.
struct SaxAttribute {
  std::string_view localName;
  std::string_view prefix;  // empty when unprefixed
  std::string_view uri;     // empty when in no namespace
  std::string_view value;
};

// One namespace declaration of a start tag; an empty prefix declares the default namespace.
struct SaxNamespace {
  std::string_view prefix;
  std::string_view uri;
};

// Receives the events of one read. An exception thrown by a handler stops the read; Parse then
// throws it again. Names, prefixes and namespace URIs come from the parser's name table: during
// one read an equal name usually arrives at the same address, and the text at an address does
// not change until the read ends, so a handler may keep answers per address.
class LUMO_CORE_API SaxHandler {
public:
  virtual ~SaxHandler();
  virtual void StartDocument() {}
  virtual void EndDocument() {}
  virtual void StartElement(std::string_view localName, std::string_view prefix,
                            std::string_view uri, std::span<const SaxNamespace> namespaces,
                            std::span<const SaxAttribute> attributes) = 0;
  virtual void EndElement(std::string_view localName, std::string_view prefix,
                          std::string_view uri) = 0;
  // Text, CDATA sections included; one text may arrive in several pieces.
  virtual void Characters(std::string_view text) = 0;
  virtual void IgnorableWhitespace(std::string_view) {}
  virtual void ProcessingInstruction(std::string_view /*target*/, std::string_view /*data*/) {}
};

struct SaxLimits {
  std::size_t maxDepth = 1024;                 // open elements at once
  std::size_t maxNameLength = 50000;           // bytes of one name or prefix
  std::size_t maxAttributeLength = 10000000;   // bytes of one attribute value
  // Attributes of one start tag, namespace declarations included; no eBay schema comes near.
  // A tag past it is refused before the parser reads it.
  std::size_t maxAttributes = 256;
  // Bytes of text between two tags; 0: the limit of a reply (http::ReplyLimit()), so that a
  // document holding any content the library accepts over the wire, or writes, reads back.
  std::size_t maxTextLength = 0;
};

enum class SaxResult : std::uint8_t {
  Completed,  // the whole document was read
  Aborted,    // the abort flag was set before the read or at a start tag
};

class LUMO_CORE_API SaxReader {
public:
  explicit SaxReader(SaxHandler& handler);
  ~SaxReader();
  SaxReader(const SaxReader&) = delete;
  SaxReader& operator=(const SaxReader&) = delete;

  // Checked before the read, between stream chunks and at every start tag.
  void SetAbortFlag(const std::atomic<bool>* abort) noexcept { abort_ = abort; }
  void SetLimits(const SaxLimits& limits) noexcept { limits_ = limits; }
  // For text that is UTF-8 whatever its declaration names (the library's text type).
  void SetIgnoreDeclaredEncoding(bool on) noexcept { ignoreEncoding_ = on; }

  // The encoding is taken from the byte-order mark or the first bytes (UTF-16, UCS-4, EBCDIC)
  // and the declaration (UTF-8 when neither names one); a UTF-16 or UCS-4 document whose
  // declaration names another encoding is refused.
  // Throws EXmlError for a document that is not well-formed or is refused, and whatever a
  // handler threw.
  SaxResult Parse(std::string_view bytes);
  // Reads `stream` from its current position to its end, in chunks.
  SaxResult Parse(TStream& stream);

  struct Impl;

private:
  SaxHandler& handler_;
  const std::atomic<bool>* abort_ = nullptr;
  SaxLimits limits_;
  bool ignoreEncoding_ = false;
};

// Initialises the XML library once per process; every reader calls it, start-up may too.
LUMO_CORE_API void Startup();

}  // namespace lumo::xml
