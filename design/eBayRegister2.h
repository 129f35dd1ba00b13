#pragma once
// Registration of the second API library's four components on the first library's palette
// page, each with the selection editor that names the units a form needs for it.
#include "design/eBayRegister.h"

namespace lumo {

LUMO_EBAY_SELECTION_EDITOR(ResolutionCaseMgt)
LUMO_EBAY_SELECTION_EDITOR(ReturnMgt)
LUMO_EBAY_SELECTION_EDITOR(BusinessPoliciesMgt)
LUMO_EBAY_SELECTION_EDITOR(RelatedItemsMgt)

namespace eBayRegister2 {
// Run by the host when it loads the design package.
void Register();
}  // namespace eBayRegister2

}  // namespace lumo
