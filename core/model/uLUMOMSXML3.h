#pragma once
// The XML binding engine: schema objects to XML documents and back. An engine serves one
// operation at a time on one thread; each operation starts afresh, so one engine may be kept
// for many (the services keep one per thread).
// Text results and arguments are UTF-8 (the library's text type); documents in streams are in
// the encoding asked for.
//
// Target streams: every document is written into its target stream from position 0, and the
// stream is then cut where the document ends (no stale bytes of an earlier, longer content
// remain); the position is left at the end. The attachment stream of a request holds exactly
// the bytes of its one byte-content value, from position 0, or nothing.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLIntf.h"
#include "platform/Export.h"
#include "platform/Streams.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlSax.h"

namespace lumo {

// What the request writers take from the session: read once, by the caller, under the
// session's lock.
struct TLUMORequestCredentials {
  std::string OAuth;
  std::string Token;
};

// How the writer and the reader treat an object: children, text, bytes, or repeated items.
enum class TLUMOObjectKind : std::uint8_t { Record, Value, Bytes, Array };
// Kept per class once met: asking the object's type each time costs more than the rest of
// a small walk.
LUMO_CORE_API TLUMOObjectKind LUMOObjectKind(const TXWSDLClass& obj) noexcept;

// The fifteen XML services, in the order of their request writers.
enum class TLUMOXmlService : std::uint8_t {
  Trading,
  Shopping,
  Finding,
  Product,
  ProductMeta,
  BestMatch,
  Merchandising,
  MerchantData,
  Feedback,
  FileTransfer,
  BulkData,
  RCM,
  ReturnMgt,
  BusinessPoliciesMgt,
  RelatedItemsMgt,
};
inline constexpr int kLUMOXmlServiceCount = 15;

// The namespace URI of a service's request documents.
LUMO_CORE_API std::string_view LUMOXmlServiceNamespace(TLUMOXmlService service) noexcept;

#define LUMO_XML_REQUEST_WRITER(Name)                                                    \
  virtual void Name##XWSDLRequestObjectToXMLRequestStream(                               \
      const TLUMORequestCredentials& eBaySession, const TXWSDLClass& Obj,                \
      std::string_view RequestType, TStream& XMLStream, TStream* MIMEStream,             \
      const std::atomic<bool>* PAbort)

// The engine's operations, in their fixed order.
class LUMO_CORE_API ILUMOXml {
public:
  virtual ~ILUMOXml();

  // Writes the value, attributes and child elements of `Obj` under `Node`, in `NameSpace`;
  // byte content goes to `MIMEStream` when one is given. Raises
  // "XWSDLObjectToXMLDocument : SAX Parsing Exception" on failure, unless aborted.
  virtual void XWSDLObjectToXMLDocument(const TXWSDLClass& Obj, TStream* MIMEStream,
                                        xml::Document& XMLDoc, xml::Node& Node,
                                        std::string_view NameSpace,
                                        const std::atomic<bool>* PAbort) = 0;
  // The object as a document with a declaration: root `RootNode` (the class name when empty)
  // in no namespace, the elements below it in `NameSpace`.
  virtual void XWSDLObjectToXMLStream(const TXWSDLClass& Obj, TStream& Stream,
                                      std::string_view RootNode, std::string_view NameSpace,
                                      std::string_view Encoding, bool BOM) = 0;
  virtual std::string XWSDLObjectToWideString(const TXWSDLClass& Obj, std::string_view RootNode,
                                              bool XMLDeclaration, bool BOM) = 0;
  // Clears `Obj` and fills it from the text; "ObjectFromXMLStream : SAX Parsing Exception".
  virtual void XWSDLObjectFromWideString(TXWSDLClass& Obj, std::string_view UTF16XMLStr) = 0;
  virtual bool XMLDocumentToXMLStream(const xml::Document& XMLDoc, TStream& Stream,
                                      bool XMLDeclaration, std::string_view Encoding,
                                      bool BOM) = 0;
  virtual std::string XMLDocumentToWideString(const xml::Document& XMLDoc, bool XMLDeclaration,
                                              bool BOM) = 0;
  // Clears `Obj` and fills it from the document at the stream's position; returns quietly when
  // the abort flag is or becomes set; else "XMLStreamToXWSDLObject : SAX Parsing Exception".
  virtual void XMLStreamToXWSDLObject(TXWSDLClass& Obj, TStream& Stream,
                                      const std::atomic<bool>* PAbort) = 0;
  // Reads the document in `StreamFrom` from its start and writes it again into `StreamTo`.
  virtual bool XMLStreamToXMLStream(TStream& StreamFrom, TStream& StreamTo, bool XMLDeclaration,
                                    std::string_view Encoding, bool BOM) = 0;
  virtual std::string XMLStreamToWideString(TStream& Stream, bool XMLDeclaration) = 0;

  // The request writers: root RequestType + "Request" in the service's namespace.
  LUMO_XML_REQUEST_WRITER(Trading) = 0;
  LUMO_XML_REQUEST_WRITER(Shopping) = 0;
  LUMO_XML_REQUEST_WRITER(Finding) = 0;
  LUMO_XML_REQUEST_WRITER(Product) = 0;
  LUMO_XML_REQUEST_WRITER(ProductMeta) = 0;
  LUMO_XML_REQUEST_WRITER(BestMatch) = 0;
  LUMO_XML_REQUEST_WRITER(Merchandising) = 0;
  LUMO_XML_REQUEST_WRITER(MerchantData) = 0;
  LUMO_XML_REQUEST_WRITER(Feedback) = 0;
  LUMO_XML_REQUEST_WRITER(FileTransfer) = 0;
  LUMO_XML_REQUEST_WRITER(BulkData) = 0;
  LUMO_XML_REQUEST_WRITER(RCM) = 0;
  LUMO_XML_REQUEST_WRITER(ReturnMgt) = 0;
  LUMO_XML_REQUEST_WRITER(BusinessPoliciesMgt) = 0;
  LUMO_XML_REQUEST_WRITER(RelatedItemsMgt) = 0;
};

class LUMO_CORE_API TLUMOXml final : public ILUMOXml, private xml::SaxHandler {
public:
  TLUMOXml();
  ~TLUMOXml() override;
  TLUMOXml(const TLUMOXml&) = delete;
  TLUMOXml& operator=(const TLUMOXml&) = delete;

  void XWSDLObjectToXMLDocument(const TXWSDLClass& Obj, TStream* MIMEStream,
                                xml::Document& XMLDoc, xml::Node& Node,
                                std::string_view NameSpace,
                                const std::atomic<bool>* PAbort) override;
  void XWSDLObjectToXMLStream(const TXWSDLClass& Obj, TStream& Stream, std::string_view RootNode,
                              std::string_view NameSpace, std::string_view Encoding,
                              bool BOM) override;
  std::string XWSDLObjectToWideString(const TXWSDLClass& Obj, std::string_view RootNode,
                                      bool XMLDeclaration, bool BOM) override;
  void XWSDLObjectFromWideString(TXWSDLClass& Obj, std::string_view UTF16XMLStr) override;
  bool XMLDocumentToXMLStream(const xml::Document& XMLDoc, TStream& Stream, bool XMLDeclaration,
                              std::string_view Encoding, bool BOM) override;
  std::string XMLDocumentToWideString(const xml::Document& XMLDoc, bool XMLDeclaration,
                                      bool BOM) override;
  void XMLStreamToXWSDLObject(TXWSDLClass& Obj, TStream& Stream,
                              const std::atomic<bool>* PAbort) override;
  bool XMLStreamToXMLStream(TStream& StreamFrom, TStream& StreamTo, bool XMLDeclaration,
                            std::string_view Encoding, bool BOM) override;
  std::string XMLStreamToWideString(TStream& Stream, bool XMLDeclaration) override;

  LUMO_XML_REQUEST_WRITER(Trading) override;
  LUMO_XML_REQUEST_WRITER(Shopping) override;
  LUMO_XML_REQUEST_WRITER(Finding) override;
  LUMO_XML_REQUEST_WRITER(Product) override;
  LUMO_XML_REQUEST_WRITER(ProductMeta) override;
  LUMO_XML_REQUEST_WRITER(BestMatch) override;
  LUMO_XML_REQUEST_WRITER(Merchandising) override;
  LUMO_XML_REQUEST_WRITER(MerchantData) override;
  LUMO_XML_REQUEST_WRITER(Feedback) override;
  LUMO_XML_REQUEST_WRITER(FileTransfer) override;
  LUMO_XML_REQUEST_WRITER(BulkData) override;
  LUMO_XML_REQUEST_WRITER(RCM) override;
  LUMO_XML_REQUEST_WRITER(ReturnMgt) override;
  LUMO_XML_REQUEST_WRITER(BusinessPoliciesMgt) override;
  LUMO_XML_REQUEST_WRITER(RelatedItemsMgt) override;

  // The one writer behind the fifteen: declaration (UTF-8, no byte-order mark), root
  // RequestType + "Request" in `NameSpace`, RequesterCredentials/eBayAuthToken first when
  // OAuth is blank and Token is not, then the content of `Obj`.
  void GenericRequestObjectToXMLRequestStream(std::string_view NameSpace,
                                              const TLUMORequestCredentials& eBaySession,
                                              const TXWSDLClass& Obj,
                                              std::string_view RequestType, TStream& XMLStream,
                                              TStream* MIMEStream,
                                              const std::atomic<bool>* PAbort);

  // The XML name of a property: one leading '_' removed.
  static std::string_view propNameToNodeName(std::string_view name) noexcept;
  // The property name for an XML name: '_' put in front of tag, type, name, label, unit, in and
  // program (any letter case).
  static std::string nodeNametopropName(std::string_view name);

private:
  // Reading: the content handler of the SAX reader.
  void StartDocument() override;
  void StartElement(std::string_view localName, std::string_view prefix, std::string_view uri,
                    std::span<const xml::SaxNamespace> namespaces,
                    std::span<const xml::SaxAttribute> attributes) override;
  void EndElement(std::string_view localName, std::string_view prefix,
                  std::string_view uri) override;
  void Characters(std::string_view text) override;

  void ObjectToXMLDocumentInternal(const TXWSDLClass& Obj, TStream* MIMEStream,
                                   xml::Document& XMLDoc, xml::Node& Node,
                                   std::string_view NameSpace);
  void read(TXWSDLClass& Obj, const std::function<xml::SaxResult(xml::SaxReader&)>& parse);
  bool aborted() const noexcept { return FPAbort && FPAbort->load(); }
  void SetError() noexcept { FHasError = true; }

  // The reflection entry and kind of each class met during one read or write, entered once
  // and left when the operation ends, instead of once per element. Entries keep their address
  // for the whole operation.
  using TKind = TLUMOObjectKind;
  struct TClassEntry;
  // The property an element or attribute name binds in a class: -1 when none, or when the
  // property is not schema-typed. Names come from the SAX reader's name table, where an address
  // keeps its text for the whole read: the answer is kept per (class, address, length).
  struct TNameSlot {
    const char* key = nullptr;  // nullptr: unused
    std::size_t size = 0;
    std::int32_t prop = -1;
    // The class of the child last met through this property, its entry and that entry's kind:
    // the kind read here spares loading the entry of a child that has no children itself.
    TKind childKind = TKind::Record;
    const ClassInfo* childCls = nullptr;
    TClassEntry* childEntry = nullptr;
  };
  struct TClassEntry {
    PLUMORTTIInfo info = nullptr;
    TKind kind = TKind::Record;
    // Arrays: the class of the item New made last, and its entry.
    const ClassInfo* itemCls = nullptr;
    TClassEntry* itemEntry = nullptr;
    // The names met in this class, by address: a class's own table stays small and warm while
    // its elements are read, where one table over all classes spread them over all of it.
    std::vector<TNameSlot> names;
    std::size_t nameCount = 0;
  };
  TClassEntry& entry(const TXWSDLClass& obj);
  // The entry of `obj` when its class is `*cls`; else looked up, and remembered in the pair.
  TClassEntry& entryOf(const TXWSDLClass& obj, const ClassInfo*& cls, TClassEntry*& e);
  // The same for the child met through `b`, remembered in `b`.
  TClassEntry& childEntryOf(const TXWSDLClass& obj, TNameSlot& b);
  void leaveEntries() noexcept;
  struct TEntered;  // keeps the entries for one operation

  // Requests written straight to the writer, byte for byte what the document route writes;
  // false when anything failed, which that route then repeats to raise what it raises.
  bool writeRequestDirect(std::string_view NameSpace, const TLUMORequestCredentials& eBaySession,
                          const TXWSDLClass& Obj, std::string_view Root, std::string& Out,
                          TStream* MIMEStream);
  // Both routes walk an object alike: the children in slot order, each under its XML name, in
  // its own namespace or the one it is met in, with its kind.
  struct TChild {
    TXWSDLClass* obj;
    std::string_view name, xmlName, ns;
    TKind kind;
  };
  template <class Visit>
  void forEachChild(const TXWSDLClass& Obj, PLUMORTTIInfo R, std::string_view NameSpace, Visit visit);
  void startWrite(TStream* MIMEStream);
  // A value's bytes as the request's one attachment.
  void saveAttachment(const TXWSDLStream& Bytes, TStream& MIMEStream);
  void writeElement(const TXWSDLClass& Obj, std::string_view QName, std::string_view NameSpace,
                    TStream* MIMEStream, xml::XmlWriter& W, std::string_view DefaultNs);
  void writeAttributes(const TXWSDLClass& Obj, PLUMORTTIInfo R, xml::XmlWriter& W);
  void writeContent(const TXWSDLClass& Obj, const TClassEntry& CE, TStream* MIMEStream,
                    xml::XmlWriter& W, std::string_view NameSpace, std::string_view DefaultNs);

  // The binding of `name` in the class of `owner`.
  TNameSlot& bindingOf(TClassEntry& owner, std::string_view name);
  TNameSlot& bind(TClassEntry& owner, std::string_view name);  // bindingOf's slow path
  void forgetBindings() noexcept;

  struct TFailedTagRec {
    bool Valid = false;
    std::string Name;
    int Cpt = 0;
  };

  std::string FChrStm;  // text of the element being read
  bool FHasError = false;
  const std::atomic<bool>* FPAbort = nullptr;
  TXWSDLClass* FBaseObj = nullptr;
  TXWSDLClass* FCurrObj = nullptr;
  TClassEntry* FCurrEntry = nullptr;  // the entry of FCurrObj
  TKind FCurrKind = TKind::Record;    // and its kind
  // The bound elements that are open, below the current one, with their entries.
  struct TOpen {
    TXWSDLClass* obj;
    TClassEntry* entry;
    TKind kind;
  };
  std::vector<TOpen> FOpen;
  xml::SaxReader FXMLSAX;
  TFailedTagRec FFailedTag;
  bool FMIMEWritten = false;  // a byte-content value went to the attachment stream
  std::string FPropName;      // scratch for nodeNametopropName
  struct TAttrRef {
    std::string_view name;
    const TXWSDLType* value;
  };
  std::vector<TAttrRef> FAttrs;  // scratch for writeAttributes
  // Open addressing over classes: a look-up per element must cost next to nothing.
  struct TEntrySlot {
    const ClassInfo* cls = nullptr;
    TClassEntry* e = nullptr;
  };
  std::vector<TEntrySlot> FEntries;
  std::size_t FEntryCount = 0;
  std::deque<TClassEntry> FEntryStore;
  std::size_t FBindingCount = 0;  // names bound in all classes
  TNameSlot FNoName;              // the answer for a name without an address
};

#undef LUMO_XML_REQUEST_WRITER

// Where diagnostics go ("LUMO: XML TAG Invalid : <name>"); by default nowhere, or standard
// error when the environment sets LUMO_DEBUG. An empty function restores the default.
LUMO_CORE_API void SetLUMODebugOutput(std::function<void(std::string_view)> sink);
LUMO_CORE_API void LUMODebugOutput(std::string_view text);

}  // namespace lumo
