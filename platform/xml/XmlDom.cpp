/*
 * Keeps an XML tree of elements, texts and processing instructions, builds it by hand or from a
 * SAX read, and writes it back out. The Document owns the nodes, the shared name strings and the
 * text blocks; nodes link to each other by plain pointers and view text in those blocks, so
 * nothing taken from a tree may outlive its Document. Creating a node does not place it:
 * AppendChild links it in. ParseFragment feeds SaxReader events to FragmentBuilder, and the
 * serializers walk the links recursively into an XmlWriter.
 */
#include "platform/xml/XmlDom.h"

#include <cstring>

#include "platform/xml/XmlSax.h"

namespace lumo::xml {

namespace {
// Shared by nodes without a name or namespace, so name_ and ns_ are never null.
const std::string kEmpty;
}

Document::Document() = default;
Document::~Document() = default;

// Equal names share one string, so a repeated element name costs a pointer. The set must keep its
// elements in place as it grows, since nodes hold their addresses.
const std::string* Document::intern(std::string_view s) {
  if (s.empty()) return &kEmpty;
  auto it = strings_.find(s);
  if (it != strings_.end()) return &*it;
  return &*strings_.emplace(s).first;
}

// Copies text into storage that lives as long as the document and returns a view of the copy.
// Replaced text is not reclaimed.
std::string_view Document::keep(std::string_view s) {
  constexpr std::size_t kBlock = 64 * 1024;
  if (s.empty()) return {};
  if (s.size() > kBlock / 4) {  // large texts get a block of their own
    // Texts over 16384 bytes go in at the front, so the last block remains the one being filled.
    // Only the owning pointers shift; the characters stay put and earlier views remain valid.
    blocks_.insert(blocks_.begin(), std::make_unique_for_overwrite<char[]>(s.size()));
    std::memcpy(blocks_.front().get(), s.data(), s.size());
    return {blocks_.front().get(), s.size()};
  }
  // A text is never split: when the rest of the block is too small, that rest is given up and a
  // new block begun.
  if (blocks_.empty() || blockFree_ < s.size()) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));  // filled as texts come
    blockFree_ = kBlock;
  }
  // Free space is counted down from the end: after 100 bytes blockFree_ is 65436, so the next text
  // starts at offset 100.
  char* at = blocks_.back().get() + (kBlock - blockFree_);
  std::memcpy(at, s.data(), s.size());
  blockFree_ -= s.size();
  return {at, s.size()};
}

// Hands out the node's address, so nodes_ must not move its elements when it grows.
Node* Document::make(NodeType type) {
  Node& n = nodes_.emplace_back();
  n.type_ = type;
  n.doc_ = this;
  n.name_ = &kEmpty;
  n.ns_ = &kEmpty;
  return &n;
}

Node* Document::CreateElement(std::string_view qname, std::string_view nsUri) {
  Node* n = make(NodeType::Element);
  n->name_ = intern(qname);
  std::size_t c = qname.find(':');
  // Holds the prefix length, with 0 for no prefix: "xs:element" gives 2.
  n->colon_ = c == std::string_view::npos ? 0 : static_cast<std::uint32_t>(c);
  n->ns_ = intern(nsUri);
  return n;
}

Node* Document::CreateText(std::string_view text) {
  Node* n = make(NodeType::Text);
  n->value_ = keep(text);
  return n;
}

Node* Document::CreateProcessingInstruction(std::string_view target, std::string_view data) {
  Node* n = make(NodeType::ProcessingInstruction);
  n->name_ = intern(target);
  n->value_ = keep(data);
  return n;
}

// Top-level nodes keep a null parent_ and are chained from top_ in the order they were added. One
// element at most is accepted, and no text.
void Document::AppendChild(Node* child) {
  if (child->doc_ != this || child->parent_ || child == top_ || child->next_)
    throw Exception("Node cannot be appended here");
  if (child->type_ == NodeType::Text) throw Exception("Text cannot stand outside the root");
  if (child->type_ == NodeType::Element && DocumentElement())
    throw Exception("A document has one root element");
  if (topLast_)
    topLast_->next_ = child;
  else
    top_ = child;
  topLast_ = child;
}

// Looks past processing instructions that stand before the root.
Node* Document::DocumentElement() const noexcept {
  for (Node* n = top_; n; n = n->next_)
    if (n->type_ == NodeType::Element) return n;
  return nullptr;
}

// Matches on the full written name, prefix included. A new value for a present name keeps the
// attribute's position.
void Node::SetAttribute(std::string_view qname, std::string_view value) {
  for (auto& a : attrs_)
    if (a.qname == qname) {
      a.value = doc_->keep(value);
      return;
    }
  attrs_.push_back({*doc_->intern(qname), doc_->keep(value)});
}

// Detached children are not freed; with their links cleared they can be appended again elsewhere.
// An empty text leaves the element without children.
void Node::SetText(std::string_view text) {
  for (Node* c = first_; c;) {
    // Read before the link is cleared, or the walk would end after the first child.
    Node* next = c->next_;
    c->parent_ = nullptr;
    c->next_ = nullptr;
    c = next;
  }
  first_ = last_ = nullptr;
  if (!text.empty()) AppendChild(doc_->CreateText(text));
}

void Node::AppendChild(Node* child) {
  if (type_ != NodeType::Element || child->doc_ != doc_ || child->parent_ || child->next_ ||
      child == doc_->top_)
    throw Exception("Node cannot be appended here");
  // Climbs from this node to its topmost ancestor, because adding one of those as a child would
  // close a loop and tree walks would never end.
  for (Node* a = this; a; a = a->parent_)
    if (a == child) throw Exception("Node cannot be appended to itself");
  child->parent_ = this;
  if (last_)
    last_->next_ = child;
  else
    first_ = child;
  last_ = child;
}

namespace {

// Builds nodes from a strict read; only the document element and what is inside it is kept.
class FragmentBuilder final : public SaxHandler {
public:
  explicit FragmentBuilder(Document& doc) : doc_(doc) {}
  Node* root = nullptr;

  void StartElement(std::string_view local, std::string_view prefix, std::string_view uri,
                    std::span<const SaxNamespace> nss,
                    std::span<const SaxAttribute> attrs) override {
    std::string qname = prefix.empty() ? std::string(local) : std::string(prefix) + ":" +
                                                                  std::string(local);
    Node* e = doc_.CreateElement(qname, uri);
    // Prefixed declarations are kept as ordinary attributes so that they are written out again. A
    // default declaration is left out, since write derives it from each element's namespace.
    for (const auto& ns : nss)
      if (!ns.prefix.empty()) e->SetAttribute("xmlns:" + std::string(ns.prefix), ns.uri);
    for (const auto& a : attrs) {
      if (a.prefix.empty())
        e->SetAttribute(a.localName, a.value);
      else
        e->SetAttribute(std::string(a.prefix) + ":" + std::string(a.localName), a.value);
    }
    if (cur_)
      cur_->AppendChild(e);
    else
      root = e;
    cur_ = e;
  }
  void EndElement(std::string_view, std::string_view, std::string_view) override {
    cur_ = cur_->Parent();
  }
  void Characters(std::string_view text) override {
    if (!cur_) return;
    cur_->AppendChild(doc_.CreateText(text));
  }
  // Kept as text, so indentation inside the element survives a read and a write.
  void IgnorableWhitespace(std::string_view text) override { Characters(text); }
  void ProcessingInstruction(std::string_view target, std::string_view data) override {
    if (cur_) cur_->AppendChild(doc_.CreateProcessingInstruction(target, data));
  }

private:
  Document& doc_;
  Node* cur_ = nullptr;
};

// `defaultNs` is the default namespace in force around the node. It is passed by value, so a
// change made for one element reaches its descendants but not its siblings.
void write(const Node* n, XmlWriter& w, std::string_view defaultNs) {
  switch (n->Type()) {
    case NodeType::Text:
      w.Text(n->Value());
      return;
    case NodeType::ProcessingInstruction:
      w.ProcessingInstruction(n->QName(), n->Value());
      return;
    case NodeType::Element:
      break;
  }
  w.StartElement(n->QName());
  // An unprefixed element declares its namespace only where it differs: inside "urn:a", a child in
  // "urn:a" writes nothing, while a child in no namespace writes an empty xmlns.
  if (n->Prefix().empty() && n->NamespaceURI() != defaultNs) {
    defaultNs = n->NamespaceURI();
    w.Attribute("xmlns", defaultNs);
  }
  for (const auto& a : n->Attributes()) w.Attribute(a.qname, a.value);
  for (const Node* c = n->FirstChild(); c; c = c->NextSibling()) write(c, w, defaultNs);
  w.EndElement();
}

}  // namespace

// The returned element belongs to this document but is not yet attached; the caller places it with
// AppendChild.
Node* Document::ParseFragment(std::string_view xml) {
  FragmentBuilder b(*this);
  SaxReader reader(b);
  reader.Parse(xml);
  return b.root;
}

// `defaultNs` must be the default namespace already in force where the writer stands. The writer
// is not finished, so the caller can write on.
void SerializeNode(const Node& node, XmlWriter& writer, std::string_view defaultNs) {
  write(&node, writer, defaultNs);
}

// Begins with no default namespace, writes the top-level nodes in order and then finishes the
// writer.
void Serialize(const Document& doc, XmlWriter& writer) {
  for (const Node* n = doc.FirstChild(); n; n = n->NextSibling()) write(n, writer, {});
  writer.Finish();
}

}  // namespace lumo::xml
