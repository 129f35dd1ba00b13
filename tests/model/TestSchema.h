/*
 * Puts typed C++ accessors over a schema of scalar values, code lists, records and arrays. A
 * record accessor casts child(i) to the type that the class's table states for that index, and a
 * code list method compares or sets a value index. The tables behind Meta therefore decide what
 * the indexes here mean. Call registerTestSchema before creating elements through an array's New.
 */
#pragma once
// A small hand-written schema, laid out the way generated classes are: records with
// attributes, a derived record, simple content with an attribute, open and closed code lists,
// arrays and byte content.
#include "core/model/xWSDLIntf.h"

namespace lumo::test {

class TTst_string : public TXWSDLString { LUMO_SCHEMA_CLASS(TTst_string, TXWSDLString) };
class TTst_boolean : public TXWSDLBoolean { LUMO_SCHEMA_CLASS(TTst_boolean, TXWSDLBoolean) };
class TTst_int : public TXWSDLInt { LUMO_SCHEMA_CLASS(TTst_int, TXWSDLInt) };
class TTst_long : public TXWSDLLong { LUMO_SCHEMA_CLASS(TTst_long, TXWSDLLong) };
class TTst_float : public TXWSDLFloat { LUMO_SCHEMA_CLASS(TTst_float, TXWSDLFloat) };
class TTst_double : public TXWSDLDouble { LUMO_SCHEMA_CLASS(TTst_double, TXWSDLDouble) };
class TTst_dateTime : public TXWSDLDateTime { LUMO_SCHEMA_CLASS(TTst_dateTime, TXWSDLDateTime) };
class TTst_duration : public TXWSDLDuration { LUMO_SCHEMA_CLASS(TTst_duration, TXWSDLDuration) };
class TTst_base64Binary : public TXWSDLBase64Binary {
  LUMO_SCHEMA_CLASS(TTst_base64Binary, TXWSDLBase64Binary)
};

class TTst_CurrencyCodeType : public TXWSDLEnum {
  // Members written after the macro are public without a label, because the macro leaves that
  // access in force. Keep it first in the class body.
  LUMO_SCHEMA_CLASS(TTst_CurrencyCodeType, TXWSDLEnum)
  bool is_USD() const { return isValue(0); }
  void set_USD() { setValue(0); }
  bool is_EUR() const { return isValue(1); }
  void set_EUR() { setValue(1); }
};
// Indexes follow kAck: Success 0, Failure 1, Warning 2. Add a new value at the end of that table,
// so that the existing numbers keep their meaning.
class TTst_AckCodeType : public TXWSDLEnum {
  LUMO_SCHEMA_CLASS(TTst_AckCodeType, TXWSDLEnum)
  bool is_Success() const { return isValue(0); }
  void set_Success() { setValue(0); }
  bool is_Failure() const { return isValue(1); }
  void set_Failure() { setValue(1); }
  bool is_Warning() const { return isValue(2); }
  void set_Warning() { setValue(2); }
};
// This list is closed, while the two above are open: its Meta passes false for Open.
class TTst_MeasurementSystemCodeType : public TXWSDLEnum {
  LUMO_SCHEMA_CLASS(TTst_MeasurementSystemCodeType, TXWSDLEnum)
  bool is_English() const { return isValue(0); }
  void set_English() { setValue(0); }
  bool is_Metric() const { return isValue(1); }
  void set_Metric() { setValue(1); }
};
// A code list bound to no values at all.
class TTst_BareCodeType : public TXWSDLEnum { LUMO_SCHEMA_CLASS(TTst_BareCodeType, TXWSDLEnum) };

// Simple content with an attribute.
class TTst_AmountType : public TTst_double {
  // The object itself is the number, and the currency is a child beside it. TTst_double has no
  // children, so currencyID is child 0.
  LUMO_SCHEMA_CLASS(TTst_AmountType, TTst_double)
  TTst_CurrencyCodeType* currencyID() const;
};

class TTst_ErrorParameterType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TTst_ErrorParameterType, TXWSDLClass)
  TTst_string* Value() const;
  TTst_string* ParamID() const;  // attribute
};
// The element class is stated twice, here for the typed methods and in Meta for creation at run
// time. Both must name the same class.
class TTst_ErrorParameterType_Array : public TXWSDLArrayOf<TTst_ErrorParameterType> {
  LUMO_SCHEMA_CLASS(TTst_ErrorParameterType_Array, TXWSDLArrayOf<TTst_ErrorParameterType>)
};

class TTst_ErrorType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TTst_ErrorType, TXWSDLClass)
  TTst_string* ShortMessage() const;
  // The one child with a replacing setter; the others are changed through the object that the
  // getter returns.
  void ShortMessage(TTst_string* v);
  TTst_string* ErrorCode() const;
  TTst_ErrorParameterType_Array* ErrorParameters() const;
};
class TTst_ErrorType_Array : public TXWSDLArrayOf<TTst_ErrorType> {
  LUMO_SCHEMA_CLASS(TTst_ErrorType_Array, TXWSDLArrayOf<TTst_ErrorType>)
};
using TTst_ErrorType_Enumerator = TXWSDLArrayEnumeratorOf<TTst_ErrorType>;

// The order in kItem counts, not the order here: a row inserted in the middle of that table shifts
// the index of each child after it.
class TTst_ItemType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TTst_ItemType, TXWSDLClass)
  TTst_string* Title() const;
  TTst_AmountType* Price() const;
  TTst_string* _type() const;
  TTst_base64Binary* Picture() const;
  TTst_MeasurementSystemCodeType* Measure() const;
};

class TTst_AbstractResponseType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TTst_AbstractResponseType, TXWSDLClass)
  TTst_AckCodeType* Ack() const;
  TTst_ErrorType_Array* Errors() const;
  TTst_dateTime* Timestamp() const;
};

// Inherited children come first. Ack, Errors and Timestamp keep indexes 0 to 2, so the base class
// accessors work unchanged on this class.
class TTst_GetItemResponseType : public TTst_AbstractResponseType {
  LUMO_SCHEMA_CLASS(TTst_GetItemResponseType, TTst_AbstractResponseType)
  TTst_ItemType* Item() const;
  TTst_int* Count() const;
};

// Registers the classes above by name (once).
void registerTestSchema();

// static_cast makes no run-time check: if the table row and the cast disagree, the pointer has the
// wrong type and using it is undefined behaviour.
inline TTst_CurrencyCodeType* TTst_AmountType::currencyID() const {
  return static_cast<TTst_CurrencyCodeType*>(child(0));
}
inline TTst_string* TTst_ErrorParameterType::Value() const { return static_cast<TTst_string*>(child(0)); }
inline TTst_string* TTst_ErrorParameterType::ParamID() const { return static_cast<TTst_string*>(child(1)); }
inline TTst_string* TTst_ErrorType::ShortMessage() const { return static_cast<TTst_string*>(child(0)); }
inline void TTst_ErrorType::ShortMessage(TTst_string* v) { setChild(0, v); }
inline TTst_string* TTst_ErrorType::ErrorCode() const { return static_cast<TTst_string*>(child(1)); }
inline TTst_ErrorParameterType_Array* TTst_ErrorType::ErrorParameters() const {
  return static_cast<TTst_ErrorParameterType_Array*>(child(2));
}
inline TTst_string* TTst_ItemType::Title() const { return static_cast<TTst_string*>(child(0)); }
inline TTst_AmountType* TTst_ItemType::Price() const { return static_cast<TTst_AmountType*>(child(1)); }
inline TTst_string* TTst_ItemType::_type() const { return static_cast<TTst_string*>(child(2)); }
inline TTst_base64Binary* TTst_ItemType::Picture() const { return static_cast<TTst_base64Binary*>(child(3)); }
inline TTst_MeasurementSystemCodeType* TTst_ItemType::Measure() const {
  return static_cast<TTst_MeasurementSystemCodeType*>(child(4));
}
inline TTst_AckCodeType* TTst_AbstractResponseType::Ack() const { return static_cast<TTst_AckCodeType*>(child(0)); }
inline TTst_ErrorType_Array* TTst_AbstractResponseType::Errors() const {
  return static_cast<TTst_ErrorType_Array*>(child(1));
}
inline TTst_dateTime* TTst_AbstractResponseType::Timestamp() const { return static_cast<TTst_dateTime*>(child(2)); }
// Three inherited children plus row 0 of kGetItemResponse gives index 3; row 1 gives 4 for Count.
inline TTst_ItemType* TTst_GetItemResponseType::Item() const { return static_cast<TTst_ItemType*>(child(3)); }
inline TTst_int* TTst_GetItemResponseType::Count() const { return static_cast<TTst_int*>(child(4)); }

}  // namespace lumo::test
