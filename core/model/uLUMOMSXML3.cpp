/*
 * Turns reflected schema objects into XML and XML back into objects. Writing walks an object's
 * properties and either builds an xml::Document or, for record requests, sends the elements
 * straight to an XmlWriter, with the document route as fallback. Reading runs on SAX events: a
 * start tag finds the property and steps into its object, an end tag stores the collected text and
 * steps back to the parent. Both directions share a per-operation table of class entries, released
 * when the operation ends, so pointers into it must not outlive it. Abort flag, error flag and
 * buffers are members, so one engine handles one operation at a time.
 */
#include "core/model/uLUMOMSXML3.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/model/uLUMORTTI.h"
#include "platform/xml/XmlWriter.h"

namespace lumo {

namespace {

// eBay's public web host; the paths below are fixed by the services.
#define LUMO_EBAY_NS_HOST "http://www.ebay.com"
// LUMOXmlServiceNamespace uses the enum's numeric value as the index, so the order here has to
// follow TLUMOXmlService. An entry left out would shift the later services and leave an empty view
// at the end.
constexpr std::string_view kNamespaces[kLUMOXmlServiceCount] = {
    "urn:ebay:apis:eBLBaseComponents",                             // Trading
    "urn:ebay:apis:eBLBaseComponents",                             // Shopping
    LUMO_EBAY_NS_HOST "/marketplace/search/v1/services",           // Finding
    LUMO_EBAY_NS_HOST "/marketplace/marketplacecatalog/v1/services",  // Product
    LUMO_EBAY_NS_HOST "/marketplace/marketplacecatalog/v1/services",  // ProductMeta
    LUMO_EBAY_NS_HOST "/marketplace/search/v1/services",           // BestMatch
    LUMO_EBAY_NS_HOST "/marketplace/services",                     // Merchandising
    "urn:ebay:apis:eBLBaseComponents",                             // MerchantData
    LUMO_EBAY_NS_HOST "/marketplace/services",                     // Feedback
    LUMO_EBAY_NS_HOST "/marketplace/services",                     // FileTransfer
    LUMO_EBAY_NS_HOST "/marketplace/services",                     // BulkData
    LUMO_EBAY_NS_HOST "/marketplace/resolution/v1/services",       // ResolutionCaseMgt
    LUMO_EBAY_NS_HOST "/marketplace/returns/v1/services",          // ReturnMgt
    LUMO_EBAY_NS_HOST "/marketplace/selling/v1/services",          // BusinessPoliciesMgt
    LUMO_EBAY_NS_HOST "/marketplace/sellerinventory/v1/services",  // RelatedItemsMgt
};
#undef LUMO_EBAY_NS_HOST

constexpr char kWriteFailed[] = "XWSDLObjectToXMLDocument : SAX Parsing Exception";
constexpr char kStreamReadFailed[] = "XMLStreamToXWSDLObject : SAX Parsing Exception";
constexpr char kTextReadFailed[] = "ObjectFromXMLStream : SAX Parsing Exception";
constexpr char kTagInvalid[] = "LUMO: XML TAG Invalid : ";
// Text forms are UTF-8 strings and say so in their declaration.
constexpr char kTextEncoding[] = "UTF-8";
constexpr std::size_t kMaxReportedName = 256;
constexpr std::size_t kKeptText = 4096;
// Classes and name slots an engine keeps room for between operations.
constexpr std::size_t kKeptEntries = 64;
constexpr std::size_t kKeptNames = 64;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Folds ASCII letters alone, independent of the locale; bytes of multi-byte characters have to
// match exactly.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The names that clash with reserved words and inherited members in the schema classes.
bool takesUnderscore(std::string_view n) {
  // The length picks the few candidates, so most names are turned down without comparing a
  // character. The match ignores case: both "Type" and "type" take the underscore.
  switch (n.size()) {
    case 2: return iequals(n, "in");
    case 3: return iequals(n, "tag");
    case 4: return iequals(n, "type") || iequals(n, "name") || iequals(n, "unit");
    case 5: return iequals(n, "label");
    case 7: return iequals(n, "program");
    default: return false;
  }
}

// The platform's trim: characters up to and including the blank go at both ends.
bool blank(std::string_view s) {
  // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
  // for blanks without the cast.
  for (char c : s)
    if (static_cast<unsigned char>(c) > 0x20) return false;
  return true;
}

// A function-local static is built on first use, so output from another file's static initialiser
// already finds a working mutex; the sink below follows the same pattern.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}

xml::WriterOptions writerOptions(std::string_view encoding, bool declaration, bool bom) {
  xml::WriterOptions o;
  o.encoding = std::string(encoding);
  o.declaration = declaration;
  o.byteOrderMark = bom;
  return o;
}

TLUMOObjectKind kindOfType(const TXWSDLClass& obj) noexcept {
  // The order matters: the writers handle Bytes through TXWSDLType as well, so testing for that
  // type first would report a stream as a plain Value.
  if (dynamic_cast<const TXWSDLStream*>(&obj)) return TLUMOObjectKind::Bytes;
  if (dynamic_cast<const TXWSDLType*>(&obj)) return TLUMOObjectKind::Value;
  if (dynamic_cast<const TXWSDLArray*>(&obj)) return TLUMOObjectKind::Array;
  return TLUMOObjectKind::Record;
}

// One word per class ID: the class's description, its kind in the low bits. Two classes
// that share an ID only cost each other the type look-up.
static_assert(alignof(ClassInfo) >= 4);
// An alignment of at least 4 leaves the two low bits of an address zero, which is room for a kind
// value from 0 to 3. A slot still at zero matches no class, because no ClassInfo lies at the null
// address.
std::atomic<std::uintptr_t> gKinds[kRTTISlots];

}  // namespace

TLUMOObjectKind LUMOObjectKind(const TXWSDLClass& obj) noexcept {
  const ClassInfo& cls = obj.classInfo();
  // An ID beyond the table is answered by the casts on each call and is not remembered.
  if (cls.id >= kRTTISlots) return kindOfType(obj);
  const auto at = reinterpret_cast<std::uintptr_t>(&cls);
  std::atomic<std::uintptr_t>& slot = gKinds[cls.id];
  // Relaxed order is enough because address and kind travel in one word. A thread that misses
  // another's store works out the same kind again and writes it itself.
  const std::uintptr_t known = slot.load(std::memory_order_relaxed);
  if ((known & ~std::uintptr_t{3}) == at) return static_cast<TLUMOObjectKind>(known & 3);
  const TLUMOObjectKind kind = kindOfType(obj);
  slot.store(at | static_cast<std::uintptr_t>(kind), std::memory_order_relaxed);
  return kind;
}

std::string_view LUMOXmlServiceNamespace(TLUMOXmlService service) noexcept {
  auto i = static_cast<std::size_t>(service);
  // A value outside the enum's range gives an empty view instead of reading past the table.
  return i < kLUMOXmlServiceCount ? kNamespaces[i] : std::string_view();
}

void SetLUMODebugOutput(std::function<void(std::string_view)> s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink() = std::move(s);
}

void LUMODebugOutput(std::string_view text) {
  // The lock stays held while the sink runs, so sinks are called one at a time and cannot be
  // replaced in the middle of a call. A sink must not call this function or SetLUMODebugOutput,
  // since the mutex is not recursive.
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (sink()) {
    sink()(text);
  } else if (std::getenv("LUMO_DEBUG")) {
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

ILUMOXml::~ILUMOXml() = default;

// The engine registers itself as the reader's handler: a Parse on FXMLSAX calls back into
// StartDocument, StartElement, Characters and EndElement below.
TLUMOXml::TLUMOXml() : FXMLSAX(*this) {}
TLUMOXml::~TLUMOXml() = default;

// One leading underscore goes: "_Type" becomes "Type", and "Type" stays as it is.
std::string_view TLUMOXml::propNameToNodeName(std::string_view name) noexcept {
  return !name.empty() && name[0] == '_' ? name.substr(1) : name;
}

std::string TLUMOXml::nodeNametopropName(std::string_view name) {
  std::string prop;
  prop.reserve(name.size() + 1);
  if (takesUnderscore(name)) prop += '_';
  prop += name;
  return prop;
}

// ---- reflection entries ----------------------------------------------------------------------

TLUMOXml::TClassEntry& TLUMOXml::entry(const TXWSDLClass& obj) {
  const ClassInfo* cls = &obj.classInfo();
  // The slot is found with a mask, so the table size must stay a power of two: 64 at first, then
  // doubled.
  if (FEntries.empty()) FEntries.resize(64);
  std::size_t mask = FEntries.size() - 1;
  // The multiplier is odd, so IDs that differ in the bits under the mask start at different slots;
  // other collisions move on to the next slot.
  std::size_t pos = (cls->id * 2654435761u) & mask;
  for (;; pos = (pos + 1) & mask) {
    if (FEntries[pos].cls == cls) return *FEntries[pos].e;
    // The table is at most half full, so the probe is certain to meet an empty slot. pos then
    // marks where the new class goes, unless the table grows first.
    if (!FEntries[pos].cls) break;
  }
  // With 64 slots, 32 classes fit; the 33rd gives 2 * 33 = 66 > 64 and doubles the table to 128.
  if (2 * (FEntryCount + 1) > FEntries.size()) {
    std::vector<TEntrySlot> old(FEntries.size() * 2);
    // After the swap, old holds the filled table and FEntries the empty, larger one. Slots only
    // point at their entries, so moving them leaves entry addresses unchanged.
    old.swap(FEntries);
    mask = FEntries.size() - 1;
    for (const TEntrySlot& o : old) {
      if (!o.cls) continue;
      std::size_t p = (o.cls->id * 2654435761u) & mask;
      while (FEntries[p].cls) p = (p + 1) & mask;
      FEntries[p] = o;
    }
    pos = (cls->id * 2654435761u) & mask;
    while (FEntries[pos].cls) pos = (pos + 1) & mask;
  }
  const TKind kind = LUMOObjectKind(obj);
  // Room first, so that an entered entry is always recorded and left. The entries of earlier
  // operations are taken again, with the room of their name tables.
  if (FEntryCount == FEntryStore.size()) FEntryStore.emplace_back();
  // Slots, name bindings and callers further up a recursion keep pointers to entries, so
  // FEntryStore must not move its elements when it grows.
  TClassEntry& e = FEntryStore[FEntryCount];
  e.info = LUMORTTICache->enterRTTI(&obj, obj.getRTTIID());
  e.kind = kind;
  e.itemCls = nullptr;
  e.itemEntry = nullptr;
  e.names.clear();
  e.nameCount = 0;
  // Slot and count are set after enterRTTI has returned. If it throws, no slot names the class,
  // and leaveEntries does not release something that was not entered.
  FEntries[pos] = TEntrySlot{cls, &e};
  ++FEntryCount;
  return e;
}

inline TLUMOXml::TClassEntry& TLUMOXml::entryOf(const TXWSDLClass& obj, const ClassInfo*& cls,
                                                TClassEntry*& e) {
  // The caller owns this one-class memory. An array's entry uses it for its items, so a run of
  // items of one class costs one pointer comparison each instead of a table probe.
  const ClassInfo* c = &obj.classInfo();
  if (c == cls) return *e;
  TClassEntry& found = entry(obj);
  cls = c;
  e = &found;
  return found;
}

inline TLUMOXml::TClassEntry& TLUMOXml::childEntryOf(const TXWSDLClass& obj, TNameSlot& b) {
  const ClassInfo* c = &obj.classInfo();
  // The object's actual class is compared, not the property, so a property that holds another
  // class the next time is looked up again. Entering a class leaves the name tables in use alone,
  // and b stays valid.
  if (c == b.childCls) return *b.childEntry;
  TClassEntry& found = entry(obj);
  b.childCls = c;
  b.childEntry = &found;
  b.childKind = found.kind;
  return found;
}

void TLUMOXml::leaveEntries() noexcept {
  // This has to come before FEntryCount is reset, because the count tells which entries have names
  // to drop. Later operations must not find old bindings either: the reader may give a known
  // address to another name.
  forgetBindings();
  for (TEntrySlot& slot : FEntries) {
    // Each occupied slot stands for one enterRTTI, so the two calls stay paired however often a
    // class was met.
    if (slot.cls) LUMORTTICache->leaveRTTI(slot.cls->id);
    slot = TEntrySlot{};
  }
  // What a large document needed is not kept for the next one.
  if (FEntries.size() > kKeptEntries) FEntries.clear();
  if (FEntryStore.size() > kKeptEntries) {
    FEntryStore.clear();
  } else {
    // clear() keeps a vector's capacity, so a table that grew past the limit is swapped with an
    // empty one to give its memory back.
    for (TClassEntry& e : FEntryStore)
      if (e.names.capacity() > kKeptNames) std::vector<TNameSlot>().swap(e.names);
  }
  FEntryCount = 0;
}

namespace {

// A class's table starts with room for a few names and doubles when it needs more.
constexpr std::size_t kFirstNames = 16;
// A reader that handed out a new address for every name would fill the tables without end.
constexpr std::size_t kMaxBindings = 1 << 14;

// The reader's name table stores names one after the other as it first meets them, and a
// class's elements come in the order of its properties: by address, the names of one class
// lie close together and in order, and so do their slots, which keeps the slots a record's
// elements look up in few cache lines.
std::size_t nameHash(const char* key) noexcept {
  // Dropping four bits gives names within the same 16 bytes one starting slot: 0x1230 and 0x1238
  // both yield 0x123, slot 3 of 16, and the second is placed by probing.
  return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(key) >> 4);
}

}  // namespace

// Binding and growing stay out of line.
inline TLUMOXml::TNameSlot& TLUMOXml::bindingOf(TClassEntry& owner, std::string_view name) {
  // For an empty table the subtraction wraps to the largest size_t, so mask + 1 is 0 and the
  // search is skipped.
  const std::size_t mask = owner.names.size() - 1;
  if (mask + 1 != 0) {
    for (std::size_t pos = nameHash(name.data()) & mask;; pos = (pos + 1) & mask) {
      TNameSlot& slot = owner.names[pos];
      if (!slot.key) break;
      // Address and length are compared, not the text, which makes this cheap. It relies on the
      // reader keeping a name at its address, unchanged, for the whole read. The same text at a
      // second address just gets a slot of its own.
      if (slot.key == name.data()) {
        if (slot.size == name.size()) return slot;
        break;
      }
    }
  }
  return bind(owner, name);
}

__attribute__((noinline)) TLUMOXml::TNameSlot& TLUMOXml::bind(TClassEntry& owner,
                                                              std::string_view name) {
  std::vector<TNameSlot>& names = owner.names;
  if (names.empty()) names.resize(kFirstNames);
  std::size_t mask = names.size() - 1;
  std::size_t pos = nameHash(name.data()) & mask;
  for (;; pos = (pos + 1) & mask) {
    const TNameSlot& slot = names[pos];
    if (!slot.key) break;
    if (slot.key == name.data()) {
      if (slot.size == name.size()) return names[pos];
      break;  // the same address with another length: bind it again in this slot
    }
  }
  // An address nothing else can hold would never be found again: it is answered, not kept.
  const bool keep = name.data() != nullptr;
  // False when an address came back with another length. That slot is overwritten in place, so
  // neither the table nor the counts grow.
  const bool fresh = !names[pos].key;
  if (fresh && keep) {
    if (FBindingCount >= kMaxBindings) {
      // This empties the name tables of all classes, owner's included, so owner needs its first
      // slots again. TNameSlot references obtained earlier are dead from here on; class entries
      // and the open-element stack are not affected.
      forgetBindings();
      names.resize(kFirstNames);
    } else if (2 * (owner.nameCount + 1) > names.size()) {
      std::vector<TNameSlot> old(names.size() * 2);
      old.swap(names);
      for (TNameSlot& o : old) {
        if (!o.key) continue;
        std::size_t p = nameHash(o.key) & (names.size() - 1);
        while (names[p].key) p = (p + 1) & (names.size() - 1);
        names[p] = o;
      }
    }
    // Either branch may have changed the size, so the mask and the slot are worked out afresh.
    mask = names.size() - 1;
    pos = nameHash(name.data()) & mask;
    while (names[pos].key) pos = (pos + 1) & mask;
  }
  TNameSlot& slot = keep ? names[pos] : FNoName;
  std::string_view prop = name;
  // XML has the bare name and the class the one with the underscore, so "type" is looked up as
  // "_type". The member string is reused to save an allocation per name.
  if (takesUnderscore(name)) {
    FPropName = '_';
    FPropName += name;
    prop = FPropName;
  }
  int i = TLUMORTTICache::ByName(owner.info, prop);
  // Only schema-typed properties bind; anything else is skipped like an unknown name.
  if (i >= 0 && !TLUMORTTICache::ClassType(owner.info, i)) i = -1;
  slot.key = name.data();
  slot.size = name.size();
  // A miss is stored too, as a negative index, so an unknown name that keeps coming back costs one
  // property look-up and not one per element.
  slot.prop = i;
  // A null class makes the first childEntryOf on this slot look the child's class up.
  slot.childCls = nullptr;
  slot.childEntry = nullptr;
  if (fresh && keep) {
    ++owner.nameCount;
    ++FBindingCount;
  }
  return slot;
}

void TLUMOXml::forgetBindings() noexcept {
  for (std::size_t i = 0; i < FEntryCount; ++i) {
    // The capacity stays, so names bound later go into memory the table already has.
    FEntryStore[i].names.clear();
    FEntryStore[i].nameCount = 0;
  }
  FBindingCount = 0;
}

struct TLUMOXml::TEntered {
  TLUMOXml& xml;
  // Runs on return and on exception alike, so the entered classes are released on each way out.
  ~TEntered() { xml.leaveEntries(); }
};

// ---- writing -------------------------------------------------------------------------------

template <class Visit>
void TLUMOXml::forEachChild(const TXWSDLClass& Obj, PLUMORTTIInfo R, std::string_view NameSpace,
                            Visit visit) {
  // Children come in property order, which sets the order of elements in the output. Properties
  // without an object are passed over here; objects that are null as values are left to the
  // visitor.
  for (int i = 0; i < R->PropCnt; ++i) {
    TXWSDLClass* child = TLUMORTTICache::AsObject(R, i, &Obj);
    if (!child) continue;
    const std::string_view name = TLUMORTTICache::Name(R, i);
    // A child's own namespace wins over the inherited one, and the visitors pass the result on, so
    // it holds for the whole subtree until another object overrides it.
    const std::string_view ns = child->Xmlns().empty() ? NameSpace : std::string_view(child->Xmlns());
    // The kind alone: entering the class of a child that is null or an attribute buys nothing.
    visit(TChild{child, name, propNameToNodeName(name), ns, LUMOObjectKind(*child)});
  }
}

// A failed read before must not silence a write, and each write starts its attachment anew.
void TLUMOXml::startWrite(TStream* MIMEStream) {
  FHasError = false;
  FMIMEWritten = false;
  if (MIMEStream) {
    // Emptied up front, so a request without an attachment does not leave an earlier one in the
    // stream.
    MIMEStream->SetSize(0);
    MIMEStream->SetPosition(0);
  }
}

void TLUMOXml::saveAttachment(const TXWSDLStream& Bytes, TStream& MIMEStream) {
  // The body carries one attachment part: a second one would overwrite the first.
  if (Bytes.IsNull()) return;
  // Null streams have returned above and do not count. In a record request this exception first
  // ends the direct route; the document route then meets the same second attachment, and the
  // caller sees kWriteFailed instead of this text.
  if (FMIMEWritten) throw Exception("More than one attachment in one request");
  FMIMEWritten = true;
  MIMEStream.SetPosition(0);
  Bytes.SaveBinaryToStream(MIMEStream, 0);
  // Cuts the stream where the bytes end.
  MIMEStream.SetSize(MIMEStream.Position());
}

void TLUMOXml::ObjectToXMLDocumentInternal(const TXWSDLClass& Obj, TStream* MIMEStream,
                                           xml::Document& XMLDoc, xml::Node& Node,
                                           std::string_view NameSpace) {
  // Checked once per object, so an abort stops the walk at the next one and leaves the nodes built
  // so far in place.
  if (FHasError || aborted()) return;
  const TClassEntry& ce = entry(Obj);

  if (ce.kind == TKind::Value || ce.kind == TKind::Bytes) {
    const auto* value = static_cast<const TXWSDLType*>(&Obj);
    if (MIMEStream && ce.kind == TKind::Bytes) {
      // The bytes travel in the attachment stream, and the element stays in the XML without text.
      Node.SetText({});
      saveAttachment(static_cast<const TXWSDLStream&>(Obj), *MIMEStream);
    } else if (value->ValueIsXML()) {
      Node.AppendChild(XMLDoc.ParseFragment(value->GetW3CValue()));
    } else {
      Node.SetText(value->GetW3CValue());
    }
  }

  // The element is attached before its content is filled in, and its namespace becomes the default
  // for the children below it.
  auto element = [&](const TXWSDLClass& o, const TChild& c) {
    xml::Node* e = XMLDoc.CreateElement(c.xmlName, c.ns);
    Node.AppendChild(e);
    ObjectToXMLDocumentInternal(o, MIMEStream, XMLDoc, *e, c.ns);
  };
  forEachChild(Obj, ce.info, NameSpace, [&](const TChild& c) {
    if (c.kind == TKind::Value || c.kind == TKind::Bytes) {
      auto* value = static_cast<TXWSDLType*>(c.obj);
      if (value->IsNull()) return;
      if (Obj.PropertyIsAttribute(c.name))
        Node.SetAttribute(c.xmlName, value->GetW3CValue());
      else
        element(*value, c);
    } else if (c.kind == TKind::Array) {
      auto* array = static_cast<TXWSDLArray*>(c.obj);
      // An empty array still writes one empty element, whereas a null value or record writes
      // nothing. A filled array has no element of its own: three items give three sibling elements
      // named after the property.
      if (array->IsEmpty()) {
        Node.AppendChild(XMLDoc.CreateElement(c.xmlName, c.ns));
      } else {
        for (int k = 0; k < array->Count(); ++k) element(*array->Get(k), c);
      }
    } else if (!c.obj->IsNull()) {
      element(*c.obj, c);
    }
  });
}

void TLUMOXml::XWSDLObjectToXMLDocument(const TXWSDLClass& Obj, TStream* MIMEStream,
                                        xml::Document& XMLDoc, xml::Node& Node,
                                        std::string_view NameSpace,
                                        const std::atomic<bool>* PAbort) {
  FPAbort = PAbort;
  TEntered entered{*this};
  try {
    startWrite(MIMEStream);
    ObjectToXMLDocumentInternal(Obj, MIMEStream, XMLDoc, Node, NameSpace);
  } catch (...) {
    // An abort returns quietly with the document half built, so the caller has to look at its own
    // flag. Other exceptions are replaced by one fixed message.
    if (aborted()) return;
    throw Exception(kWriteFailed);
  }
}

void TLUMOXml::XWSDLObjectToXMLStream(const TXWSDLClass& Obj, TStream& Stream,
                                      std::string_view RootNode, std::string_view NameSpace,
                                      std::string_view Encoding, bool BOM) {
  xml::Document doc;
  xml::Node* root = doc.CreateElement(RootNode.empty() ? Obj.ClassName() : RootNode, {});
  doc.AppendChild(root);
  XWSDLObjectToXMLDocument(Obj, nullptr, doc, *root, NameSpace, nullptr);
  XMLDocumentToXMLStream(doc, Stream, true, Encoding, BOM);
}

std::string TLUMOXml::XWSDLObjectToWideString(const TXWSDLClass& Obj, std::string_view RootNode,
                                              bool XMLDeclaration, bool BOM) {
  xml::Document doc;
  xml::Node* root = doc.CreateElement(RootNode.empty() ? Obj.ClassName() : RootNode, {});
  doc.AppendChild(root);
  XWSDLObjectToXMLDocument(Obj, nullptr, doc, *root, {}, nullptr);
  return XMLDocumentToWideString(doc, XMLDeclaration, BOM);
}

bool TLUMOXml::XMLDocumentToXMLStream(const xml::Document& XMLDoc, TStream& Stream,
                                      bool XMLDeclaration, std::string_view Encoding, bool BOM) {
  Stream.SetPosition(0);
  xml::XmlWriter w(Stream, writerOptions(Encoding, XMLDeclaration, BOM));
  xml::Serialize(XMLDoc, w);
  return true;
}

std::string TLUMOXml::XMLDocumentToWideString(const xml::Document& XMLDoc, bool XMLDeclaration,
                                              bool BOM) {
  std::string out;
  xml::XmlWriter w(out, writerOptions(kTextEncoding, XMLDeclaration, BOM));
  xml::Serialize(XMLDoc, w);
  return out;
}

namespace {

// Replays a read document into a writer, names, namespace declarations and attributes as
// they stood; comments are dropped, CDATA becomes text.
class Replay final : public xml::SaxHandler {
public:
  explicit Replay(xml::XmlWriter& w) : w_(w) {}
  void StartElement(std::string_view local, std::string_view prefix, std::string_view,
                    std::span<const xml::SaxNamespace> nss,
                    std::span<const xml::SaxAttribute> attrs) override {
    w_.StartElement(qname(prefix, local));
    // A default declaration has no prefix and is written as "xmlns"; for the prefix "a" it becomes
    // "xmlns:a".
    for (const auto& n : nss) w_.Attribute(n.prefix.empty() ? "xmlns" : qname("xmlns", n.prefix), n.uri);
    for (const auto& a : attrs) w_.Attribute(qname(a.prefix, a.localName), a.value);
  }
  void EndElement(std::string_view, std::string_view, std::string_view) override {
    w_.EndElement();
  }
  void Characters(std::string_view text) override { w_.Text(text); }
  void IgnorableWhitespace(std::string_view text) override { w_.Text(text); }
  void ProcessingInstruction(std::string_view target, std::string_view data) override {
    w_.ProcessingInstruction(target, data);
  }

private:
  // With a prefix the view points into buf_ and lasts until the next prefixed call, so a result
  // has to be used up before another name is built.
  std::string_view qname(std::string_view prefix, std::string_view local) {
    if (prefix.empty()) return local;
    buf_.assign(prefix).append(":").append(local);
    return buf_;
  }
  xml::XmlWriter& w_;
  std::string buf_;
};

void replay(TStream& from, xml::XmlWriter& w) {
  Replay r(w);
  xml::SaxReader reader(r);
  from.SetPosition(0);
  reader.Parse(from);
  w.Finish();
}

}  // namespace

bool TLUMOXml::XMLStreamToXMLStream(TStream& StreamFrom, TStream& StreamTo, bool XMLDeclaration,
                                    std::string_view Encoding, bool BOM) {
  if (&StreamFrom == &StreamTo) {
    // Read all of it before the first byte is written over.
    TMemoryStream copy;
    copy.LoadFromStream(StreamFrom);
    // The copy is a different object, so this calls itself once and no deeper.
    return XMLStreamToXMLStream(copy, StreamTo, XMLDeclaration, Encoding, BOM);
  }
  StreamTo.SetPosition(0);
  xml::XmlWriter w(StreamTo, writerOptions(Encoding, XMLDeclaration, BOM));
  replay(StreamFrom, w);
  return true;
}

std::string TLUMOXml::XMLStreamToWideString(TStream& Stream, bool XMLDeclaration) {
  std::string out;
  xml::XmlWriter w(out, writerOptions(kTextEncoding, XMLDeclaration, false));
  replay(Stream, w);
  return out;
}

// ---- requests, written straight to the writer ------------------------------------------------
//
// The walk of ObjectToXMLDocumentInternal without the document: each element goes to the writer
// as it is met. A start tag takes its attributes before any content, so they are gathered first.

namespace {

// Declares the element's namespace where a document's serialiser would (an unprefixed element
// whose namespace differs from the default in force), and answers the default inside it.
std::string_view declareNamespace(xml::XmlWriter& w, std::string_view qname, std::string_view ns,
                                  std::string_view defaultNs) {
  // A prefixed name leaves the default as it was. Under the default "urn:a", an unprefixed child
  // in "urn:a" writes nothing, while one without a namespace writes xmlns="" to leave it. Call
  // this right after StartElement, while the tag still takes attributes.
  const std::size_t colon = qname.find(':');
  if ((colon != std::string_view::npos && colon != 0) || ns == defaultNs) return defaultNs;
  w.Attribute("xmlns", ns);
  return ns;
}

}  // namespace

void TLUMOXml::writeElement(const TXWSDLClass& Obj, std::string_view QName,
                            std::string_view NameSpace, TStream* MIMEStream, xml::XmlWriter& W,
                            std::string_view DefaultNs) {
  W.StartElement(QName);
  const std::string_view inside = declareNamespace(W, QName, NameSpace, DefaultNs);
  // After an abort or error the element is left empty but still closed, so start and end tags stay
  // balanced.
  if (!FHasError && !aborted()) {
    const TClassEntry& ce = entry(Obj);
    writeAttributes(Obj, ce.info, W);
    // NameSpace is what children inherit, inside is the default already declared. They differ for
    // a prefixed element, which hands on its namespace without making it the default.
    writeContent(Obj, ce, MIMEStream, W, NameSpace, inside);
  }
  W.EndElement();
}

// A name met twice keeps its first place and takes the last value, as a document's attribute.
void TLUMOXml::writeAttributes(const TXWSDLClass& Obj, PLUMORTTIInfo R, xml::XmlWriter& W) {
  // One list serves all elements. That works because it is written out at the end of this method,
  // before writeContent descends into a child that fills it again.
  FAttrs.clear();
  forEachChild(Obj, R, {}, [&](const TChild& c) {
    if (c.kind != TKind::Value && c.kind != TKind::Bytes) return;
    const auto* value = static_cast<const TXWSDLType*>(c.obj);
    if (value->IsNull() || !Obj.PropertyIsAttribute(c.name)) return;
    for (TAttrRef& a : FAttrs)
      if (a.name == c.xmlName) {
        a.value = value;
        return;
      }
    FAttrs.push_back({c.xmlName, value});
  });
  for (const TAttrRef& a : FAttrs) W.Attribute(a.name, a.value->GetW3CValue());
}

void TLUMOXml::writeContent(const TXWSDLClass& Obj, const TClassEntry& CE, TStream* MIMEStream,
                            xml::XmlWriter& W, std::string_view NameSpace,
                            std::string_view DefaultNs) {
  if (CE.kind == TKind::Value || CE.kind == TKind::Bytes) {
    const auto* value = static_cast<const TXWSDLType*>(&Obj);
    if (MIMEStream && CE.kind == TKind::Bytes) {
      saveAttachment(static_cast<const TXWSDLStream&>(Obj), *MIMEStream);
    } else if (value->ValueIsXML()) {
      // The fragment gets a document of its own that lives just for this block, and a fragment
      // without a root node writes nothing.
      xml::Document fragment;
      const xml::Node* root = fragment.ParseFragment(value->GetW3CValue());
      if (root) xml::SerializeNode(*root, W, DefaultNs);
    } else {
      W.Text(value->GetW3CValue());
    }
  }

  // Mirrors the child walk of ObjectToXMLDocumentInternal. Either route may produce a request, so
  // a change to the rules for null values, empty arrays or attributes belongs in both.
  forEachChild(Obj, CE.info, NameSpace, [&](const TChild& c) {
    if (c.kind == TKind::Value || c.kind == TKind::Bytes) {
      auto* value = static_cast<TXWSDLType*>(c.obj);
      // Attributes are already in the start tag, written by writeAttributes.
      if (value->IsNull() || Obj.PropertyIsAttribute(c.name)) return;
      writeElement(*value, c.xmlName, c.ns, MIMEStream, W, DefaultNs);
    } else if (c.kind == TKind::Array) {
      auto* array = static_cast<TXWSDLArray*>(c.obj);
      if (array->IsEmpty()) {
        W.StartElement(c.xmlName);
        declareNamespace(W, c.xmlName, c.ns, DefaultNs);
        W.EndElement();
      } else {
        for (int k = 0; k < array->Count(); ++k)
          writeElement(*array->Get(k), c.xmlName, c.ns, MIMEStream, W, DefaultNs);
      }
    } else if (!c.obj->IsNull()) {
      writeElement(*c.obj, c.xmlName, c.ns, MIMEStream, W, DefaultNs);
    }
  });
}

bool TLUMOXml::writeRequestDirect(std::string_view NameSpace,
                                  const TLUMORequestCredentials& eBaySession,
                                  const TXWSDLClass& Obj, std::string_view Root, std::string& Out,
                                  TStream* MIMEStream) {
  TEntered entered{*this};
  try {
    startWrite(MIMEStream);
    // The text is collected in Out, so a failure halfway has not touched the caller's stream.
    xml::XmlWriter w(Out, writerOptions("UTF-8", true, false));
    w.StartElement(Root);
    const std::string_view inside = declareNamespace(w, Root, NameSpace, {});
    // The walk's own check, made once for the root's attributes and its content.
    const bool live = !FHasError && !aborted();
    const TClassEntry* ce = live ? &entry(Obj) : nullptr;
    if (ce) writeAttributes(Obj, ce->info, w);
    // The credentials stand between the two halves: the root's attributes must precede any child,
    // and these elements come before the object's own. The token is written only if it has visible
    // text and OAuth is blank.
    if (blank(eBaySession.OAuth) && !blank(eBaySession.Token)) {
      w.StartElement("RequesterCredentials");
      const std::string_view creds = declareNamespace(w, "RequesterCredentials", NameSpace, inside);
      w.StartElement("eBayAuthToken");
      declareNamespace(w, "eBayAuthToken", NameSpace, creds);
      w.Text(eBaySession.Token);
      w.EndElement();
      w.EndElement();
    }
    if (ce) writeContent(Obj, *ce, MIMEStream, w, NameSpace, inside);
    // The root has no EndElement of its own; closing it is left to Finish.
    w.Finish();
  } catch (...) {
    // The reason is dropped here, because the caller repeats the work on the document route, which
    // reports a failure that persists.
    return false;
  }
  return true;
}

void TLUMOXml::GenericRequestObjectToXMLRequestStream(
    std::string_view NameSpace, const TLUMORequestCredentials& eBaySession, const TXWSDLClass& Obj,
    std::string_view RequestType, TStream& XMLStream, TStream* MIMEStream,
    const std::atomic<bool>* PAbort) {
  const std::string rootName = std::string(RequestType) + "Request";
  // A value as the request would have its text replace the credentials in a document: only
  // records take the direct route.
  if (LUMOObjectKind(Obj) == TLUMOObjectKind::Record) {
    // writeRequestDirect has no abort parameter and reads the member; the document route below
    // sets it by itself.
    FPAbort = PAbort;
    std::string out;
    if (writeRequestDirect(NameSpace, eBaySession, Obj, rootName, out, MIMEStream)) {
      XMLStream.SetPosition(0);
      if (!out.empty()) XMLStream.WriteBuffer(out.data(), out.size());
      // Cuts off the tail that a longer earlier content would leave behind the new request.
      XMLStream.SetSize(XMLStream.Position());
      return;
    }
  }
  // Reached for objects that are not records, and for records whose direct write failed. The walk
  // starts over with startWrite, so a partly written attachment is emptied first.
  xml::Document doc;
  xml::Node* root = doc.CreateElement(rootName, NameSpace);
  doc.AppendChild(root);
  if (blank(eBaySession.OAuth) && !blank(eBaySession.Token)) {
    xml::Node* creds = doc.CreateElement("RequesterCredentials", NameSpace);
    root->AppendChild(creds);
    xml::Node* token = doc.CreateElement("eBayAuthToken", NameSpace);
    creds->AppendChild(token);
    token->SetText(eBaySession.Token);
  }
  XWSDLObjectToXMLDocument(Obj, MIMEStream, doc, *root, NameSpace, PAbort);
  XMLDocumentToXMLStream(doc, XMLStream, true, "UTF-8", false);
}

// The argument is used twice, pasted in front of the method name and as the enumerator, so it must
// be spelled as in TLUMOXmlService.
#define LUMO_XML_REQUEST_WRITER_IMPL(Name)                                                \
  void TLUMOXml::Name##XWSDLRequestObjectToXMLRequestStream(                              \
      const TLUMORequestCredentials& eBaySession, const TXWSDLClass& Obj,                 \
      std::string_view RequestType, TStream& XMLStream, TStream* MIMEStream,              \
      const std::atomic<bool>* PAbort) {                                                  \
    GenericRequestObjectToXMLRequestStream(LUMOXmlServiceNamespace(TLUMOXmlService::Name), \
                                           eBaySession, Obj, RequestType, XMLStream,      \
                                           MIMEStream, PAbort);                           \
  }
LUMO_XML_REQUEST_WRITER_IMPL(Trading)
LUMO_XML_REQUEST_WRITER_IMPL(Shopping)
LUMO_XML_REQUEST_WRITER_IMPL(Finding)
LUMO_XML_REQUEST_WRITER_IMPL(Product)
LUMO_XML_REQUEST_WRITER_IMPL(ProductMeta)
LUMO_XML_REQUEST_WRITER_IMPL(BestMatch)
LUMO_XML_REQUEST_WRITER_IMPL(Merchandising)
LUMO_XML_REQUEST_WRITER_IMPL(MerchantData)
LUMO_XML_REQUEST_WRITER_IMPL(Feedback)
LUMO_XML_REQUEST_WRITER_IMPL(FileTransfer)
LUMO_XML_REQUEST_WRITER_IMPL(BulkData)
LUMO_XML_REQUEST_WRITER_IMPL(RCM)
LUMO_XML_REQUEST_WRITER_IMPL(ReturnMgt)
LUMO_XML_REQUEST_WRITER_IMPL(BusinessPoliciesMgt)
LUMO_XML_REQUEST_WRITER_IMPL(RelatedItemsMgt)
#undef LUMO_XML_REQUEST_WRITER_IMPL

// ---- reading -------------------------------------------------------------------------------

void TLUMOXml::read(TXWSDLClass& Obj,
                    const std::function<xml::SaxResult(xml::SaxReader&)>& parse) {
  // Entries live for the whole parse, since FCurrEntry, FOpen and the bindings point at them.
  // After the return those pointers are stale until StartDocument resets them for the next read.
  TEntered entered{*this};
  // An engine kept for later reads must not keep a long text's room.
  struct Drop {
    std::string& s;
    ~Drop() {
      if (s.capacity() > kKeptText) std::string().swap(s);
      else s.clear();
    }
  } drop{FChrStm};
  try {
    // Clearing inside the try turns a failure here into the same error flag as a failed parse. The
    // callers test the flag and throw their own message.
    Obj.Clear();
    if (aborted()) return;
    FXMLSAX.SetAbortFlag(FPAbort);
    if (parse(FXMLSAX) == xml::SaxResult::Aborted) SetError();
  } catch (...) {
    SetError();
  }
}

void TLUMOXml::XMLStreamToXWSDLObject(TXWSDLClass& Obj, TStream& Stream,
                                      const std::atomic<bool>* PAbort) {
  FHasError = false;
  FBaseObj = &Obj;
  FPAbort = PAbort;
  // If the flag is already set, Obj is not even cleared and keeps its old content.
  if (!aborted()) {
    FXMLSAX.SetIgnoreDeclaredEncoding(false);
    read(Obj, [&](xml::SaxReader& r) { return r.Parse(Stream); });
  }
  // An aborted read does not throw, and Obj may be partly filled, so the caller has to check its
  // flag before using the result.
  if (!aborted() && FHasError) throw Exception(kStreamReadFailed);
}

void TLUMOXml::XWSDLObjectFromWideString(TXWSDLClass& Obj, std::string_view UTF16XMLStr) {
  FHasError = false;
  FBaseObj = &Obj;
  // This read has no abort flag; an earlier one's must not linger.
  FPAbort = nullptr;
  // The text is already UTF-8 in memory, so a declaration that names another encoding, left from
  // an earlier form of the document, must not steer the decoding.
  FXMLSAX.SetIgnoreDeclaredEncoding(true);
  read(Obj, [&](xml::SaxReader& r) { return r.Parse(UTF16XMLStr); });
  if (FHasError) throw Exception(kTextReadFailed);
}

void TLUMOXml::StartDocument() {
  FCurrObj = nullptr;
  FCurrEntry = nullptr;
  FCurrKind = TKind::Record;
  FOpen.clear();
  FHasError = false;
  FChrStm.clear();
  // A read that failed inside a skipped element must not leave the next one skipping.
  FFailedTag = TFailedTagRec{};
}

void TLUMOXml::StartElement(std::string_view localName, std::string_view, std::string_view,
                            std::span<const xml::SaxNamespace>,
                            std::span<const xml::SaxAttribute> attributes) {
  // Text ahead of a child's start tag is dropped: from <a>x<b/>z</a>, only z can reach a.
  FChrStm.clear();
  if (!FCurrObj) {
    // The first element stands for the base object whatever its name is. Its null parent is what
    // brings EndElement back to no current object at the closing root tag.
    FBaseObj->SetParentClass(nullptr);
    FCurrEntry = &entry(*FBaseObj);
    FCurrKind = FCurrEntry->kind;
    FCurrObj = FBaseObj;
    FOpen.reserve(64);
    // The root's record holds a null object, which matches its null parent in EndElement.
    FOpen.push_back({nullptr, nullptr, TKind::Record});
    FFailedTag.Valid = true;
  } else {
    if (FFailedTag.Cpt > 0) {
      FFailedTag.Valid = false;
      // Only elements with the skipped one's name are counted, which is enough to find its end: in
      // <x><y/><x/></x> the count goes 1, 2, 1, 0.
      if (localName == FFailedTag.Name) ++FFailedTag.Cpt;
      return;
    }
    TNameSlot& b = bindingOf(*FCurrEntry, localName);
    FFailedTag.Valid = b.prop >= 0;
    if (!FFailedTag.Valid) {
      FFailedTag.Cpt = 1;
      FFailedTag.Name = localName;
      std::string msg = kTagInvalid;
      // The name comes from the input, so a very long one is shortened before it is logged.
      msg.append(localName.substr(0, kMaxReportedName));
      LUMODebugOutput(msg);
      return;
    }
    TXWSDLClass* child = FCurrObj->child(static_cast<std::size_t>(b.prop));
    if (!child) throw Exception("No object for property " + nodeNametopropName(localName));
    child->SetParentClass(FCurrObj);
    TClassEntry& ce = childEntryOf(*child, b);
    // Saves the enclosing object's state before it is replaced, so that EndElement can restore it
    // without a look-up.
    FOpen.push_back({FCurrObj, FCurrEntry, FCurrKind});
    if (b.childKind == TKind::Array) {
      // Each occurrence of the element adds one item: the array property maps to repeated
      // elements, not to an element around them.
      TXWSDLClass* item = static_cast<TXWSDLArray*>(child)->New();
      // The parent is the record that owns the array, not the array, so the item's end tag leads
      // straight back to the record, ready for the next sibling.
      item->SetParentClass(FCurrObj);
      FCurrEntry = &entryOf(*item, ce.itemCls, ce.itemEntry);
      FCurrKind = FCurrEntry->kind;
      FCurrObj = item;
    } else {
      FCurrEntry = &ce;
      FCurrKind = b.childKind;
      FCurrObj = child;
    }
  }
  // The current object is the one just entered, for an array the new item, so attributes land
  // there before any text arrives.
  for (const auto& a : attributes) {
    if (a.localName.empty()) continue;
    TNameSlot& b = bindingOf(*FCurrEntry, a.localName);
    // Unknown attributes are passed over without a log line and do not start skipping, unlike
    // unknown elements.
    if (b.prop < 0) continue;
    // An attribute naming a record or an array has no text to take: it is ignored.
    TXWSDLClass* target = FCurrObj->child(static_cast<std::size_t>(b.prop));
    if (!target) continue;
    childEntryOf(*target, b);
    const TKind kind = b.childKind;
    if (kind != TKind::Record && kind != TKind::Array)
      static_cast<TXWSDLType*>(target)->SetW3CValue(a.value);
  }
}

void TLUMOXml::EndElement(std::string_view localName, std::string_view, std::string_view) {
  if (FFailedTag.Cpt > 0) {
    if (localName == FFailedTag.Name && --FFailedTag.Cpt == 0) {
      // Text counts again for the enclosing element once the skipped one is closed.
      FFailedTag.Valid = true;
      FFailedTag.Name.clear();
    }
    return;
  }
  if (!FCurrObj) return;
  // An element without text does not call SetW3CValue, so the value stays as Clear, New or an
  // attribute left it.
  if (!FChrStm.empty() && (FCurrKind == TKind::Value || FCurrKind == TKind::Bytes)) {
    // The buffer is emptied even if SetW3CValue throws.
    struct Reset {
      std::string& s;
      ~Reset() { s.clear(); }
    } reset{FChrStm};
    static_cast<TXWSDLType*>(FCurrObj)->SetW3CValue(FChrStm);
  }
  TXWSDLClass* parent = FCurrObj->ParentClass();
  TOpen up{nullptr, nullptr, TKind::Record};
  if (!FOpen.empty()) {
    up = FOpen.back();
    FOpen.pop_back();
  }
  // Normally the saved record belongs to the parent and its entry is taken as it is. If the parent
  // link leads elsewhere, the entry is looked up from the object itself.
  if (up.obj == parent) {
    FCurrEntry = up.entry;
    FCurrKind = up.kind;
  } else {
    FCurrEntry = parent ? &entry(*parent) : nullptr;
    FCurrKind = FCurrEntry ? FCurrEntry->kind : TKind::Record;
  }
  FCurrObj = parent;
}

void TLUMOXml::Characters(std::string_view text) {
  // Parsers may deliver one text in several pieces, so they are joined here and used at the end
  // tag. Inside a skipped element Valid is false and the text is dropped.
  if (FFailedTag.Valid) FChrStm.append(text);
}

}  // namespace lumo
