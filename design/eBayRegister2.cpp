/*
 * Gives four further service components their selection editors and a Register function, which
 * LumoDesign2.cpp lists in its units table. Register first puts the components on the palette page
 * shared with the first package, then binds the editors.
 */
#include "design/eBayRegister2.h"

#include "api2/eBayBusinessPoliciesMgt.h"
#include "api2/eBayRelatedItemsMgt.h"
#include "api2/eBayResolutionCaseMgt.h"
#include "api2/eBayReturnMgt.h"

namespace lumo {

// With true, this editor names eBay, eBayResolutionCaseMgt, eBayResolutionCaseMgtIntf,
// eBayResolutionCaseMgtAPI, LUMOAPI and xWSDLIntf, after the base editor's own.
LUMO_EBAY_SELECTION_EDITOR_IMPL(ResolutionCaseMgt, true)
LUMO_EBAY_SELECTION_EDITOR_IMPL(ReturnMgt, true)
LUMO_EBAY_SELECTION_EDITOR_IMPL(BusinessPoliciesMgt, true)
LUMO_EBAY_SELECTION_EDITOR_IMPL(RelatedItemsMgt, true)

namespace eBayRegister2 {

void Register() {
  RegisterComponents(kEBayPalettePage, {&TeBayResolutionCaseMgt::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayReturnMgt::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayBusinessPoliciesMgt::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayRelatedItemsMgt::Meta});

  RegisterSelectionEditor(TeBayResolutionCaseMgt::Meta, TeBayResolutionCaseMgt_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayReturnMgt::Meta, TeBayReturnMgt_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayBusinessPoliciesMgt::Meta, TeBayBusinessPoliciesMgt_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayRelatedItemsMgt::Meta, TeBayRelatedItemsMgt_SelectionEditor::Meta);
}

}  // namespace eBayRegister2

}  // namespace lumo
