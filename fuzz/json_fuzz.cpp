// Feeds arbitrary bytes to the JSON-to-XML conversion of client-alert replies. The only
// exception allowed is EConvertError (a name or character the document cannot hold); every
// document produced must be well-formed, with the one root element. A crash, a sanitizer
// report, another exception or a malformed document is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api1/exchange/uLUMOJson.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/xml/XmlSax.h"

namespace {

class RootCheck : public lumo::xml::SaxHandler {
public:
  void StartElement(std::string_view localName, std::string_view prefix, std::string_view,
                    std::span<const lumo::xml::SaxNamespace>, std::span<const lumo::xml::SaxAttribute> attributes) override {
    if (depth_++ == 0 && (localName != "R" || !prefix.empty())) std::abort();
    if (!attributes.empty() || !prefix.empty()) std::abort();
  }
  void EndElement(std::string_view, std::string_view, std::string_view) override { --depth_; }
  void Characters(std::string_view) override {}

private:
  int depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  constexpr std::string_view kHead = R"(<?xml version="1.0" encoding="UTF-8"?><R>)";
  TMemoryStream in;
  in.WriteBuffer(data, size);
  in.SetPosition(0);
  std::string xml;
  try {
    xml = JsonStreamToUTF8XMLString(in, "R");
  } catch (const EConvertError&) {
    return 0;
  }
  if (!xml.starts_with(kHead) || !xml.ends_with("</R>")) std::abort();
  RootCheck check;
  xml::SaxReader reader(check);
  try {
    reader.Parse(xml);
  } catch (const Exception&) {
    std::abort();  // the conversion passed a malformed document on
  }
  return 0;
}
