/*
 * Sets up the general service engine for merchant data by handing TeBayService one constant row.
 */
#include "api1/merchantdata/eBayMerchantDataIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayMerchantData, TeBayService)

namespace {
// Constant-initialized, so a component constructed during static initialization already finds the
// row filled in.
constinit const TeBayServiceRow kMerchantDataRow{
    TLUMOXmlService::MerchantData,      TeBayHeaderSet::MerchantData,
    "1255",                             &TeBaySession::getMerchantDataUrl,
    snAppID,                            TeBayErrorStyle::Errors,
    &TeBayMD_AbstractRequestType::Meta, &TeBayMD_AbstractResponseType::Meta};
}  // namespace

TCustomeBayMerchantData::TCustomeBayMerchantData(TComponent* owner)
    : TeBayService(owner, kMerchantDataRow) {}

}  // namespace lumo
