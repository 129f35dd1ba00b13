// Builds a bulk-exchange upload file: an envelope of a few AddFixedPriceItem requests, saved as
// the zip archive that a bulk-data upload job takes (and as plain XML beside it, to look at).
//
//   bulk_envelope [<folder>]    writes AddFixedPriceItem.zip and AddFixedPriceItem.xml there
//                               (default: the current folder)
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "api1/merchantdata/eBayMerchantDataAPI.h"

namespace {

constexpr char kNamespace[] = "urn:ebay:apis:eBLBaseComponents";

void addItem(lumo::TeBayMD_BulkDataExchangeRequests& envelope, int n) {
  lumo::TeBayMD_AddFixedPriceItemRequestType* rq = envelope.AddFixedPriceItemRequest()->New();
  rq->MessageID()->SetW3CValue("item-" + std::to_string(n));
  lumo::TeBayMD_ItemType* item = rq->Item();
  item->SKU()->SetW3CValue("SKU-" + std::to_string(1000 + n));
  item->Title()->SetW3CValue("Brass compass no. " + std::to_string(n));
  item->Description()->SetW3CValue("A brass pocket compass in working order.");
  item->Country()->set_US();
  item->Currency()->set_USD();
  item->PrimaryCategory()->CategoryID()->SetW3CValue("1463");
  item->StartPrice()->SetW3CValue(std::to_string(10 + n) + ".00");
  item->StartPrice()->currencyID()->set_USD();
  item->Quantity()->SetW3CValue("5");
  item->ListingDuration()->SetW3CValue("GTC");
  item->ListingType()->set_FixedPriceItem();
  item->DispatchTimeMax()->SetW3CValue("3");
  item->PostalCode()->SetW3CValue("95125");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    lumo::TeBayMD_BulkDataExchangeRequests envelope(nullptr);
    envelope.Header()->SiteID()->SetW3CValue("0");
    envelope.Header()->Version()->SetW3CValue("1255");
    for (int n = 1; n <= 3; ++n) addItem(envelope, n);

    const std::string zip = (folder / "AddFixedPriceItem.zip").string();
    const std::string xml = (folder / "AddFixedPriceItem.xml").string();
    envelope.SaveToZipFile(zip, "BulkDataExchangeRequests", kNamespace);
    envelope.SaveToFile(xml, "BulkDataExchangeRequests", kNamespace);

    // Read back, as the service's answer file would be.
    lumo::TeBayMD_BulkDataExchangeRequests check(nullptr);
    check.LoadFromZipFile(zip);
    std::cout << "wrote " << zip << " (" << std::filesystem::file_size(zip) << " bytes, "
              << check.AddFixedPriceItemRequest()->Count() << " requests) and " << xml << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bulk_envelope: " << e.what() << "\n";
    return 1;
  }
}
