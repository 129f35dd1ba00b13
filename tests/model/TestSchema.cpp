/*
 * Describes a small schema as constant tables and registers it, so that objects can be created by
 * class name. Each class gets a Meta that names its parent, factory, child table, code values and
 * element class. A child's place in its table is the index that the header's accessors pass to
 * child(), so tables and accessors must change together. registerTestSchema has to run before an
 * array can create elements.
 */
#include "TestSchema.h"

#include <mutex>

namespace lumo::test {

// List arguments are {} or the name of a table, because the preprocessor would split a longer
// braced list at its commas. First is the index of the first entry of Props, which is the number
// of children inherited from Base.
#define TST_CLASS(Class, Base, Id, Kind, Props, First, Values, Open, Element)              \
  const ClassInfo Class::Meta{{#Class, &Base::Meta, &schemaCreate<Class>}, Id, SchemaKind::Kind, \
                              Props, First, Values, Open, Element, true};

namespace {
// Code values are addressed by position: 0 is USD and 1 is EUR. Reordering a list changes what
// methods such as is_USD mean without a compile error.
const std::string_view kCurrency[] = {"USD", "EUR"};
const std::string_view kAck[] = {"Success", "Failure", "Warning"};
const std::string_view kMeasure[] = {"English", "Metric"};
// The last field is true for a child that is an attribute, here and for ParamID.
const PropInfo kAmount[] = {{"currencyID", &TTst_CurrencyCodeType::Meta, true}};
const PropInfo kErrorParameter[] = {{"Value", &TTst_string::Meta, false},
                                    {"ParamID", &TTst_string::Meta, true}};
const PropInfo kError[] = {{"ShortMessage", &TTst_string::Meta, false},
                           {"ErrorCode", &TTst_string::Meta, false},
                           {"ErrorParameters", &TTst_ErrorParameterType_Array::Meta, false}};
const PropInfo kItem[] = {{"Title", &TTst_string::Meta, false},
                          {"Price", &TTst_AmountType::Meta, false},
                          {"_type", &TTst_string::Meta, false},
                          {"Picture", &TTst_base64Binary::Meta, false},
                          {"Measure", &TTst_MeasurementSystemCodeType::Meta, false}};
const PropInfo kAbstractResponse[] = {{"Ack", &TTst_AckCodeType::Meta, false},
                                      {"Errors", &TTst_ErrorType_Array::Meta, false},
                                      {"Timestamp", &TTst_dateTime::Meta, false}};
// These rows follow three inherited ones, so Item is child 3 and Count is child 4.
const PropInfo kGetItemResponse[] = {{"Item", &TTst_ItemType::Meta, false},
                                     {"Count", &TTst_int::Meta, false}};
}  // namespace

TST_CLASS(TTst_string, TXWSDLString, 0, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_boolean, TXWSDLBoolean, 1, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_int, TXWSDLInt, 2, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_long, TXWSDLLong, 3, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_float, TXWSDLFloat, 4, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_double, TXWSDLDouble, 5, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_dateTime, TXWSDLDateTime, 6, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_duration, TXWSDLDuration, 7, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_base64Binary, TXWSDLBase64Binary, 8, Builtin, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_CurrencyCodeType, TXWSDLEnum, 10, Enum, {}, 0, kCurrency, true, nullptr)
TST_CLASS(TTst_AckCodeType, TXWSDLEnum, 11, Enum, {}, 0, kAck, true, nullptr)
TST_CLASS(TTst_MeasurementSystemCodeType, TXWSDLEnum, 12, Enum, {}, 0, kMeasure, false, nullptr)
TST_CLASS(TTst_BareCodeType, TXWSDLEnum, 13, Enum, {}, 0, {}, false, nullptr)
TST_CLASS(TTst_AmountType, TTst_double, 14, Simple, kAmount, 0, {}, false, nullptr)
TST_CLASS(TTst_ErrorParameterType, TXWSDLClass, 15, Record, kErrorParameter, 0, {}, false, nullptr)
TST_CLASS(TTst_ErrorType, TXWSDLClass, 16, Record, kError, 0, {}, false, nullptr)
TST_CLASS(TTst_ItemType, TXWSDLClass, 17, Record, kItem, 0, {}, false, nullptr)
TST_CLASS(TTst_AbstractResponseType, TXWSDLClass, 18, Record, kAbstractResponse, 0, {}, false, nullptr)
TST_CLASS(TTst_GetItemResponseType, TTst_AbstractResponseType, 19, Record, kGetItemResponse, 3, {},
          false, nullptr)
TST_CLASS(TTst_ErrorParameterType_Array, TXWSDLArrayOf<TTst_ErrorParameterType>, 40, Array, {}, 0,
          {}, false, &TTst_ErrorParameterType::Meta)
TST_CLASS(TTst_ErrorType_Array, TXWSDLArrayOf<TTst_ErrorType>, 41, Array, {}, 0, {}, false,
          &TTst_ErrorType::Meta)

void registerTestSchema() {
  // Many tests may ask for registration, also from several threads, and the list is walked once.
  // If RegisterClass throws, the flag stays unset and the next call starts the list again.
  static std::once_flag once;
  // The list is kept by hand: an element class missing here makes New on its array throw
  // EClassNotFound.
  std::call_once(once, [] {
    for (const ClassInfo* c :
         {&TTst_string::Meta, &TTst_boolean::Meta, &TTst_int::Meta, &TTst_long::Meta,
          &TTst_float::Meta, &TTst_double::Meta, &TTst_dateTime::Meta, &TTst_duration::Meta,
          &TTst_base64Binary::Meta, &TTst_CurrencyCodeType::Meta, &TTst_AckCodeType::Meta,
          &TTst_MeasurementSystemCodeType::Meta, &TTst_BareCodeType::Meta, &TTst_AmountType::Meta,
          &TTst_ErrorParameterType::Meta, &TTst_ErrorType::Meta, &TTst_ItemType::Meta,
          &TTst_AbstractResponseType::Meta, &TTst_GetItemResponseType::Meta,
          &TTst_ErrorParameterType_Array::Meta, &TTst_ErrorType_Array::Meta})
      TXWSDLClass::RegisterClass(*c);
  });
}

}  // namespace lumo::test
