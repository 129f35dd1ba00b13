/*
 * Defines the metadata of a small schema of test classes and enters it in the class registry.
 * Property tables list each class's members by name and type, and one TX_CLASS line per class ties
 * its table to a base, an id and a kind. The tables refer to other classes by the address of their
 * Meta, so they can stand above those definitions. registerXmlSchema then hands every Meta to the
 * registry, and has to run before a class is looked up there.
 */
#include "XmlSchema.h"

#include <mutex>

namespace lumo::xtest {

// The registered name is the class's own identifier turned into text, so renaming a class also
// renames it in the registry.
#define TX_CLASS(Class, Base, Id, Kind, Props, Values, Open, Element)                      \
  const ClassInfo Class::Meta{{#Class, &Base::Meta, &schemaCreate<Class>}, Id, SchemaKind::Kind, \
                              Props, 0, Values, Open, Element};

namespace {
const std::string_view kMeasure[] = {"Metric", "English"};
const PropInfo kAmount[] = {{"currencyID", &TX_string::Meta, true}};
const PropInfo kPart[] = {{"Value", &TX_string::Meta, false}, {"id", &TX_string::Meta, true}};
// ItemID is an array here but a single string in kRequest, so a member's type depends on the class
// that holds it, not on its name alone.
const PropInfo kItem[] = {{"Title", &TX_string::Meta, false},
                          {"ItemID", &TX_string_Array::Meta, false},
                          {"Price", &TX_AmountType::Meta, false},
                          {"_type", &TX_string::Meta, false},
                          {"_Name", &TX_string::Meta, false},
                          {"__x", &TX_string::Meta, false},
                          {"Measure", &TX_MeasureCodeType::Meta, false},
                          {"Picture", &TX_base64Binary::Meta, false},
                          {"Part", &TX_PartType::Meta, false},
                          {"Parts", &TX_PartType_Array::Meta, false},
                          {"lang", &TX_string::Meta, true},
                          {"Files", &TX_base64Binary_Array::Meta, false}};
const PropInfo kRequest[] = {{"version", &TX_string::Meta, true},
                             {"ItemID", &TX_string::Meta, false},
                             {"Item", &TX_ItemType::Meta, false}};
}  // namespace

// Each id is used once: 100 to 107 for single values and records, 150 to 152 for arrays. An array
// names its element class twice, as template argument and as last argument, and the two must
// agree.
TX_CLASS(TX_string, TXWSDLString, 100, Builtin, {}, {}, false, nullptr)
TX_CLASS(TX_int, TXWSDLInt, 101, Builtin, {}, {}, false, nullptr)
TX_CLASS(TX_base64Binary, TXWSDLBase64Binary, 102, Builtin, {}, {}, false, nullptr)
TX_CLASS(TX_MeasureCodeType, TXWSDLEnum, 103, Enum, {}, kMeasure, false, nullptr)
TX_CLASS(TX_AmountType, TXWSDLDouble, 104, Simple, kAmount, {}, false, nullptr)
TX_CLASS(TX_PartType, TXWSDLClass, 105, Record, kPart, {}, false, nullptr)
TX_CLASS(TX_ItemType, TXWSDLClass, 106, Record, kItem, {}, false, nullptr)
TX_CLASS(TX_GetItemRequestType, TXWSDLClass, 107, Record, kRequest, {}, false, nullptr)
TX_CLASS(TX_string_Array, TXWSDLArrayOf<TX_string>, 150, Array, {}, {}, false, &TX_string::Meta)
TX_CLASS(TX_base64Binary_Array, TXWSDLArrayOf<TX_base64Binary>, 152, Array, {}, {}, false,
         &TX_base64Binary::Meta)
TX_CLASS(TX_PartType_Array, TXWSDLArrayOf<TX_PartType>, 151, Array, {}, {}, false,
         &TX_PartType::Meta)

void registerXmlSchema() {
  static std::once_flag once;
  // Lets any number of tests call this, even from several threads, while each class is registered
  // once. A class added above must also be added to this list.
  std::call_once(once, [] {
    for (const ClassInfo* c :
         {&TX_string::Meta, &TX_int::Meta, &TX_base64Binary::Meta, &TX_MeasureCodeType::Meta,
          &TX_AmountType::Meta, &TX_PartType::Meta, &TX_ItemType::Meta,
          &TX_GetItemRequestType::Meta, &TX_string_Array::Meta, &TX_PartType_Array::Meta, &TX_base64Binary_Array::Meta})
      TXWSDLClass::RegisterClass(*c);
  });
}

}  // namespace lumo::xtest
