// Feeds arbitrary bytes to the XML reader, as a stream and as text, into a small schema object,
// then writes what was read and reads that back, and re-encodes the bytes. Only the library's own exceptions may come
// out; a crash, a sanitizer report or any other exception is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/uLUMOMSXML3.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/xml/XmlSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  xtest::registerXmlSchema();
  SetLUMODebugOutput([](std::string_view) {});
  TMemoryStream in;
  in.WriteBuffer(data, size);
  in.SetPosition(0);
  xtest::TX_GetItemRequestType obj(nullptr);
  try {
    TLUMOXml().XMLStreamToXWSDLObject(obj, in, nullptr);
  } catch (const Exception&) {
  }
  try {
    TLUMOXml().XWSDLObjectFromWideString(
        obj, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Exception&) {
  }
  // Writing what was read, and reading that again.
  try {
    xtest::TX_GetItemRequestType again(nullptr);
    again.FromUnicodeString(obj.ToUnicodeString("", true, false));
  } catch (const Exception&) {
  }
  TMemoryStream out;
  try {
    TLUMOXml().XMLStreamToXMLStream(in, out, true, "UTF-16", true);
  } catch (const Exception&) {
  }
  return 0;
}
