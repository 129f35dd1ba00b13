#pragma once
// Validates XML documents against the real eBay schemas with libxml2's schema validator, so that
// tests can prove what the library writes is what the service accepts.
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

// Validates `document` (the bytes of one XML document) against the XSD at `xsdPath`. Returns the
// error texts, "line N: message" where a line is known, in the order found; empty when valid.
// Nothing is fetched from the network: the schema may import only files of its own folder, and
// the document may load no external DTD or entity. A schema that does not load is an error too.
// Compiled schemas are kept per path for the life of the process; calls are serialised.
std::vector<std::string> ValidateXml(std::string_view document, const std::string& xsdPath);

}  // namespace lumo::test
