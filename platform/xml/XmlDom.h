#pragma once
// The small document tree that requests are built in before they are written: elements with
// a namespace and attributes, text and processing instructions. Nodes belong to their document
// and live as long as it does.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/Export.h"
#include "platform/xml/XmlWriter.h"

namespace lumo::xml {

enum class NodeType : std::uint8_t { Element, Text, ProcessingInstruction };

struct DomAttribute {
  std::string_view qname;  // declarations of prefixed namespaces are kept as "xmlns:p" attributes
  std::string_view value;  // both held by the document
};

class Document;

class LUMO_CORE_API Node {
public:
  NodeType Type() const noexcept { return type_; }
  Node* Parent() const noexcept { return parent_; }
  Node* FirstChild() const noexcept { return first_; }
  Node* NextSibling() const noexcept { return next_; }

  // Elements: qualified name, its prefix and local part, the namespace ("" for none).
  std::string_view QName() const noexcept { return *name_; }
  std::string_view Prefix() const noexcept { return QName().substr(0, colon_); }
  std::string_view LocalName() const noexcept {
    return colon_ ? QName().substr(colon_ + 1) : QName();
  }
  std::string_view NamespaceURI() const noexcept { return *ns_; }
  const std::vector<DomAttribute>& Attributes() const noexcept { return attrs_; }
  // Adds an attribute, or replaces the value of the one of the same name.
  void SetAttribute(std::string_view qname, std::string_view value);
  // Replaces the element's children with one text node (none for an empty text).
  void SetText(std::string_view text);
  // Appends a node of the same document that has no parent yet.
  void AppendChild(Node* child);

  // Text nodes: the text; processing instructions: target (QName) and data.
  std::string_view Value() const noexcept { return value_; }

private:
  friend class Document;
  NodeType type_ = NodeType::Element;
  std::uint32_t colon_ = 0;  // length of the prefix, 0 without one
  Document* doc_ = nullptr;
  const std::string* name_ = nullptr;
  const std::string* ns_ = nullptr;
  std::string_view value_;  // held by the document
  std::vector<DomAttribute> attrs_;
  Node* parent_ = nullptr;
  Node* first_ = nullptr;
  Node* last_ = nullptr;
  Node* next_ = nullptr;
};

class LUMO_CORE_API Document {
public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // An element named `qname` (a prefix is taken from it) in namespace `nsUri`.
  Node* CreateElement(std::string_view qname, std::string_view nsUri);
  Node* CreateText(std::string_view text);
  Node* CreateProcessingInstruction(std::string_view target, std::string_view data);
  // Appends to the document itself: processing instructions and the one document element.
  void AppendChild(Node* child);
  Node* FirstChild() const noexcept { return top_; }
  Node* DocumentElement() const noexcept;

  // Parses `xml` as a whole document, as strictly as every read (no DOCTYPE, no entities,
  // well-formed), and answers its document element as a new node of this document without a
  // parent; what stands around that element is dropped. Throws EXmlError.
  Node* ParseFragment(std::string_view xml);

private:
  friend class Node;
  Node* make(NodeType type);
  const std::string* intern(std::string_view s);
  std::string_view keep(std::string_view s);  // a copy that lives as long as the document

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  std::deque<Node> nodes_;
  std::unordered_set<std::string, Hash, std::equal_to<>> strings_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockFree_ = 0;
  Node* top_ = nullptr;
  Node* topLast_ = nullptr;
};

// Writes the document's nodes. An unprefixed element whose namespace differs from the default
// namespace in force at its parent declares it (xmlns="..." or xmlns="").
LUMO_CORE_API void Serialize(const Document& doc, XmlWriter& writer);
// Writes one node and what is inside it as Serialize does where `defaultNs` is the default
// namespace in force; the writer is not finished.
LUMO_CORE_API void SerializeNode(const Node& node, XmlWriter& writer, std::string_view defaultNs);

}  // namespace lumo::xml
