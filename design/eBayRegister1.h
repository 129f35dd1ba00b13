#pragma once
// Registration of the first API library's twelve components on the palette, each with the
// selection editor that names the units a form needs for it.
#include "design/eBayRegister.h"

namespace lumo {

LUMO_EBAY_SELECTION_EDITOR(Finding)
LUMO_EBAY_SELECTION_EDITOR(Shopping)
LUMO_EBAY_SELECTION_EDITOR(Trading)
LUMO_EBAY_SELECTION_EDITOR(Product)
LUMO_EBAY_SELECTION_EDITOR(ProductMeta)
LUMO_EBAY_SELECTION_EDITOR(BestMatch)
LUMO_EBAY_SELECTION_EDITOR(Merchandising)
LUMO_EBAY_SELECTION_EDITOR(Feedback)
LUMO_EBAY_SELECTION_EDITOR(ClientAlert)
LUMO_EBAY_SELECTION_EDITOR(BulkData)
LUMO_EBAY_SELECTION_EDITOR(FileTransfer)
LUMO_EBAY_SELECTION_EDITOR(MerchantData)

namespace eBayRegister1 {
// Run by the host when it loads the design package.
void Register();
}  // namespace eBayRegister1

}  // namespace lumo
