#pragma once
// A small schema in the generated layout, shaped to exercise the XML engine: values and
// attributes, underscored names, arrays of values and records, a closed code list, byte
// content, simple content with an attribute.
#include "core/model/xWSDLIntf.h"

namespace lumo::xtest {

class TX_string : public TXWSDLString { LUMO_SCHEMA_CLASS(TX_string, TXWSDLString) };
class TX_int : public TXWSDLInt { LUMO_SCHEMA_CLASS(TX_int, TXWSDLInt) };
class TX_base64Binary : public TXWSDLBase64Binary {
  LUMO_SCHEMA_CLASS(TX_base64Binary, TXWSDLBase64Binary)
};
class TX_string_Array : public TXWSDLArrayOf<TX_string> {
  LUMO_SCHEMA_CLASS(TX_string_Array, TXWSDLArrayOf<TX_string>)
};
class TX_base64Binary_Array : public TXWSDLArrayOf<TX_base64Binary> {
  LUMO_SCHEMA_CLASS(TX_base64Binary_Array, TXWSDLArrayOf<TX_base64Binary>)
};
// Closed: only "Metric" and "English".
class TX_MeasureCodeType : public TXWSDLEnum { LUMO_SCHEMA_CLASS(TX_MeasureCodeType, TXWSDLEnum) };

// Simple content with an attribute.
class TX_AmountType : public TXWSDLDouble {
  LUMO_SCHEMA_CLASS(TX_AmountType, TXWSDLDouble)
  TX_string* currencyID() const { return static_cast<TX_string*>(child(0)); }
};

// A record with one element and one attribute.
class TX_PartType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TX_PartType, TXWSDLClass)
  TX_string* Value() const { return static_cast<TX_string*>(child(0)); }
  TX_string* id() const { return static_cast<TX_string*>(child(1)); }
};
class TX_PartType_Array : public TXWSDLArrayOf<TX_PartType> {
  LUMO_SCHEMA_CLASS(TX_PartType_Array, TXWSDLArrayOf<TX_PartType>)
};

class TX_ItemType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TX_ItemType, TXWSDLClass)
  TX_string* Title() const { return s(0); }
  TX_string_Array* ItemID() const { return static_cast<TX_string_Array*>(child(1)); }
  TX_AmountType* Price() const { return static_cast<TX_AmountType*>(child(2)); }
  TX_string* _type() const { return s(3); }
  TX_string* _Name() const { return s(4); }
  TX_string* __x() const { return s(5); }
  TX_MeasureCodeType* Measure() const { return static_cast<TX_MeasureCodeType*>(child(6)); }
  TX_base64Binary* Picture() const { return static_cast<TX_base64Binary*>(child(7)); }
  TX_PartType* Part() const { return static_cast<TX_PartType*>(child(8)); }
  TX_PartType_Array* Parts() const { return static_cast<TX_PartType_Array*>(child(9)); }
  TX_string* lang() const { return s(10); }  // attribute
  TX_base64Binary_Array* Files() const { return static_cast<TX_base64Binary_Array*>(child(11)); }

private:
  TX_string* s(std::size_t i) const { return static_cast<TX_string*>(child(i)); }
};

// A request: an attribute on the root, then elements.
class TX_GetItemRequestType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TX_GetItemRequestType, TXWSDLClass)
  TX_string* version() const { return static_cast<TX_string*>(child(0)); }  // attribute
  TX_string* ItemID() const { return static_cast<TX_string*>(child(1)); }
  TX_ItemType* Item() const { return static_cast<TX_ItemType*>(child(2)); }
};

// Registers the classes above by name (once).
void registerXmlSchema();

}  // namespace lumo::xtest
