/*
 * Defines the selection editors of twelve service components and the Register function that puts
 * those components on the palette page and binds an editor to each. Every macro line expands to a
 * RequiresUnits body that runs the base editor first and then hands unit names to Proc through
 * RequireServiceUnits. Register is reached through the units table in LumoApi1Design.cpp. A
 * further component needs its editor declared in the header, defined by the macro here and bound
 * in Register.
 */
#include "design/eBayRegister1.h"

#include "api1/exchange/eBayBulkData.h"
#include "api1/exchange/eBayClientAlert.h"
#include "api1/exchange/eBayFileTransfer.h"
#include "api1/merchantdata/eBayMerchantData.h"
#include "api1/services/eBayBestMatch.h"
#include "api1/services/eBayFeedback.h"
#include "api1/services/eBayFinding.h"
#include "api1/services/eBayMerchandising.h"
#include "api1/services/eBayProduct.h"
#include "api1/services/eBayProductMeta.h"
#include "api1/services/eBayShopping.h"
#include "api1/trading/eBayTrading.h"

namespace lumo {

// The second argument: whether the form needs LUMOAPI as well.
LUMO_EBAY_SELECTION_EDITOR_IMPL(Finding, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(Shopping, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(Trading, true)
LUMO_EBAY_SELECTION_EDITOR_IMPL(Product, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(ProductMeta, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(BestMatch, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(Merchandising, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(Feedback, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(ClientAlert, false)
LUMO_EBAY_SELECTION_EDITOR_IMPL(BulkData, true)
LUMO_EBAY_SELECTION_EDITOR_IMPL(FileTransfer, true)
LUMO_EBAY_SELECTION_EDITOR_IMPL(MerchantData, true)

namespace eBayRegister1 {

void Register() {
  // The list holds a pointer to the class's static Meta, while the editor calls further down name
  // Meta itself.
  RegisterComponents(kEBayPalettePage, {&TeBayFinding::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayShopping::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayTrading::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayProduct::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayProductMeta::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayBestMatch::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayMerchandising::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayFeedback::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayClientAlert::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayBulkData::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayFileTransfer::Meta});
  RegisterComponents(kEBayPalettePage, {&TeBayMerchantData::Meta});

  // The editors bind in an order of their own.
  RegisterSelectionEditor(TeBayFinding::Meta, TeBayFinding_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayShopping::Meta, TeBayShopping_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayBestMatch::Meta, TeBayBestMatch_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayMerchandising::Meta, TeBayMerchandising_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayFeedback::Meta, TeBayFeedback_SelectionEditor::Meta);
  // The two Meta arguments make the pair, so both must name the same service. With LumoApi true,
  // this editor passes on eBay, eBayTrading, eBayTradingIntf, eBayTradingAPI, LUMOAPI and
  // xWSDLIntf, in that order; the Finding editor, built with false, leaves out LUMOAPI.
  RegisterSelectionEditor(TeBayTrading::Meta, TeBayTrading_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayProduct::Meta, TeBayProduct_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayProductMeta::Meta, TeBayProductMeta_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayClientAlert::Meta, TeBayClientAlert_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayFileTransfer::Meta, TeBayFileTransfer_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayBulkData::Meta, TeBayBulkData_SelectionEditor::Meta);
  RegisterSelectionEditor(TeBayMerchantData::Meta, TeBayMerchantData_SelectionEditor::Meta);
}

}  // namespace eBayRegister1

}  // namespace lumo
