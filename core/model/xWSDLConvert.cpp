// The conversions of schema objects: copying, XML text, streams, files and zip files. Each
// conversion uses a fresh XML engine for its one step.
#include <memory>

#include "core/model/uLUMOMSXML3.h"
#include "core/model/uLUMOZip.h"
#include "core/model/xWSDLIntf.h"
#include "platform/AnsiText.h"

namespace lumo {

namespace {

// Copies schema objects and moves them to and from XML text, streams, files and zip archives.
// CopyFrom clears its target and lets copyInto recurse through values, array elements and property
// slots; this function tells it beforehand whether the source lies inside the target. The file and
// zip methods only wrap LoadFromStream and SaveToStream, which hand the XML work to a TLUMOXml.
bool holds(const TXWSDLClass& tree, const TXWSDLClass* target) {
  if (&tree == target) return true;
  for (std::size_t i = 0; i < tree.childCount(); ++i)
    if (const TXWSDLClass* c = tree.child(i); c && holds(*c, target)) return true;
  // Array elements sit outside the property slots, so the loop above does not reach them.
  if (const auto* a = dynamic_cast<const TXWSDLArray*>(&tree))
    for (int k = 0; k < a->Count(); ++k)
      if (holds(*a->Get(k), target)) return true;
  return false;
}

// Creates through the runtime class, so a descendant is copied as itself. With a non-null owner
// the caller must release the pointer, or the object would have two owners.
std::unique_ptr<TXWSDLClass> makeLike(const TXWSDLClass& o, TComponent* owner) {
  return std::unique_ptr<TXWSDLClass>(static_cast<TXWSDLClass*>(o.ClassType().Create(owner)));
}

// Copies what `s` carries into `d`, which has been cleared. Objects of different classes share
// the properties of the one that is the other's ancestor.
void copyInto(TXWSDLClass& d, const TXWSDLClass& s) {
  d.SetXmlns(s.Xmlns());
  // TXWSDLStream descends from TXWSDLType, so it must be tested first; otherwise its content would
  // go through the text branch.
  if (const auto* sb = dynamic_cast<const TXWSDLStream*>(&s)) {
    if (auto* db = dynamic_cast<TXWSDLStream*>(&d)) {
      db->Value().Assign(sb->Value().View());
      db->SetFileName(sb->FileName());
      db->SetMimeType(sb->MimeType());
      db->SetValueIsXML(sb->ValueIsXML());
      const auto* s64 = dynamic_cast<const TXWSDLBase64Binary*>(sb);
      if (auto* d64 = dynamic_cast<TXWSDLBase64Binary*>(db); d64 && s64)
        d64->SetEncode(s64->Encode());
    }
  } else if (const auto* sv = dynamic_cast<const TXWSDLType*>(&s)) {
    if (auto* dv = dynamic_cast<TXWSDLType*>(&d)) {
      // GetW3CValue raises on a null value; skipping it leaves `d` null, as Clear left it.
      if (!sv->IsNull()) dv->SetW3CValue(sv->GetW3CValue());
      dv->SetValueIsXML(sv->ValueIsXML());
    }
  } else if (const auto* sa = dynamic_cast<const TXWSDLArray*>(&s)) {
    if (auto* da = dynamic_cast<TXWSDLArray*>(&d)) {
      for (int k = 0; k < sa->Count(); ++k) {
        const TXWSDLClass& item = *sa->Get(k);
        auto copy = makeLike(item, nullptr);
        copyInto(*copy, item);
        // Each element is complete before it goes in, and inserting at Count keeps the source
        // order.
        da->Insert(da->Count(), std::move(copy));
      }
      da->SetIsEmpty(sa->IsEmpty());
    }
  }
  std::size_t n = 0;
  // Ancestors' slots are numbered first, so the shorter class's count covers the shared ones: with
  // 3 slots in `d` and 5 in a descendant `s`, slots 0 to 2 are copied. Unrelated classes share
  // none.
  if (s.ClassType().InheritsFrom(d.ClassType()))
    n = d.childCount();
  else if (d.ClassType().InheritsFrom(s.ClassType()))
    n = s.childCount();
  for (std::size_t i = 0; i < n; ++i) {
    const TXWSDLClass* sc = s.child(i);
    // An empty source slot leaves the child of `d` in place, only cleared.
    if (!sc) continue;
    TXWSDLClass* dc = d.child(i);
    if (!dc) {
      dc = makeLike(*sc, &d).release();  // owned by `d` from here on
      // setChild raises if the class does not fit the property.
      d.setChild(i, dc);
    }
    copyInto(*dc, *sc);
  }
}

}  // namespace

// Takes only a source of the same class name, not a descendant; classes can differ only further
// down, in the children.
void TXWSDLClass::CopyFrom(const TXWSDLClass* FromObject) {
  if (!FromObject || FromObject->ClassName() != ClassName())
    throw Exception("TXWSDLClass.CopyFrom : FromObject must be " + std::string(ClassName()));
  // Must come before Clear, which would empty the source as well.
  if (FromObject == this) return;
  if (holds(*this, FromObject)) {
    // The source lives inside this object, which is cleared first: copy it out before.
    auto copy = makeLike(*FromObject, nullptr);
    copyInto(*copy, *FromObject);
    Clear();
    copyInto(*this, *copy);
    return;
  }
  Clear();
  copyInto(*this, *FromObject);
}

std::string TXWSDLClass::ToUnicodeString(std::string_view RootNode, bool XMLDeclaration,
                                         bool BOM) const {
  TLUMOXml xml;
  return xml.XWSDLObjectToWideString(*this, RootNode, XMLDeclaration, BOM);
}

void TXWSDLClass::FromUnicodeString(std::string_view UTF16XMLStr) {
  TLUMOXml xml;
  xml.XWSDLObjectFromWideString(*this, UTF16XMLStr);
}

void TXWSDLClass::LoadFromStream(TStream& Stream) {
  TLUMOXml xml;
  xml.XMLStreamToXWSDLObject(*this, Stream, nullptr);
}

void TXWSDLClass::SaveToStream(TStream& Stream, std::string_view RootNode,
                               std::string_view NameSpace, std::string_view Encoding,
                               bool BOM) const {
  TLUMOXml xml;
  xml.XWSDLObjectToXMLStream(*this, Stream, RootNode, NameSpace, Encoding, BOM);
}

void TXWSDLClass::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TXWSDLClass::SaveToFile(const std::string& FileName, std::string_view RootNode,
                             std::string_view NameSpace, std::string_view Encoding,
                             bool BOM) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f, RootNode, NameSpace, Encoding, BOM);
}

void TXWSDLClass::SaveToZipFile(const std::string& FileName, std::string_view RootNode,
                                std::string_view NameSpace, std::string_view Encoding,
                                bool BOM) const {
  // An empty root name, or one of only spaces and control characters, counts as blank. The
  // unsigned cast keeps UTF-8 bytes from 0x80 up from looking negative and so blank.
  bool blankRoot = true;
  for (char c : RootNode)
    if (static_cast<unsigned char>(c) > 0x20) blankRoot = false;
  // The name serves as both root element and entry name: root "Order" is stored as "Order.xml".
  std::string name(blankRoot ? ClassName() : RootNode);
  TMemoryStream doc;
  SaveToStream(doc, name, NameSpace, Encoding, BOM);
  // Writing left the position at the end of the stream.
  doc.SetPosition(0);
  TLUMOZipArchive zip;
  zip.AddFile(Utf8ToAnsi(name + ".xml"), doc, 0);
  zip.SaveToFile(FileName);
}

void TXWSDLClass::LoadFromZipFile(const std::string& FileName) {
  TLUMOZipArchive zip;
  zip.LoadFromFile(FileName);
  TMemoryStream doc;
  // Takes the first entry whatever its name, so archives saved under any root name load back.
  zip.Files().Objects(0)->GetUncompressedStream(doc);
  doc.SetPosition(0);
  LoadFromStream(doc);
}

}  // namespace lumo
