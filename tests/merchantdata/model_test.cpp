// Merchant-data documents as generated from the description: registration, arrays, attribute
// lists, the eager trees, and names that carry a leading underscore.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ModelWalk.h"
#include "api1/merchantdata/eBayMerchantDataAPI.h"
#include "core/model/uLUMOMSXML3.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::Make;

// Pins the registry's order as well as its content. The 1242 names are 1042 named classes followed
// by 200 arrays. The named classes stand in the order of their IDs, but the arrays stand in the
// order in which the walk first meets them, which is not the order of their IDs.
TEST(MerchantDataModel, RegistersEveryClassOnceInUnitOrderThenArraysAsFirstMet) {
  const auto names = test::RegisteredNames("TeBayMD_");
  // Stops the test on a wrong count, because the checks below index up to position 1241 and
  // compare ranges without a bound of their own.
  ASSERT_EQ(names.size(), 1242u);
  // A set drops repeats, so equal sizes mean that no name was registered twice.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  // The first 19 names, which by the ID rule below hold the IDs 10000 to 10018: the simple types,
  // then the abstract request and response, then the first of the other classes.
  const std::vector<std::string_view> head = {
      "TeBayMD_string", "TeBayMD_double", "TeBayMD_float", "TeBayMD_int", "TeBayMD_decimal",
      "TeBayMD_boolean", "TeBayMD_long", "TeBayMD_dateTime", "TeBayMD_time", "TeBayMD_date",
      "TeBayMD_duration", "TeBayMD_anyURI", "TeBayMD_token", "TeBayMD_base64Binary",
      "TeBayMD_base64BinaryType", "TeBayMD_positiveInteger", "TeBayMD_AbstractRequestType",
      "TeBayMD_AbstractResponseType", "TeBayMD_AccessRuleCurrentStatusCodeType"};
  // This form of equal takes no end for the second range, so it relies on names being at least as
  // long as head; the size check above has made sure of that.
  EXPECT_TRUE(std::equal(head.begin(), head.end(), names.begin()));
  // Named classes run through their IDs 10000..11041; then the arrays, in walk order.
  for (std::size_t i = 0; i < 1042; ++i)
    EXPECT_EQ(static_cast<const ClassInfo&>(FindClass(names[i])).id, 10000 + i) << names[i];
  // Their IDs in kArrays are 11074, 11071, 11070, 11076 and 11077, so already the first five show
  // that the arrays are not registered by rising ID.
  const std::vector<std::string_view> arraysFirst = {
      "TeBayMD_DetailLevelCodeType_Array", "TeBayMD_string_Array", "TeBayMD_ErrorType_Array",
      "TeBayMD_AccountEntryType_Array", "TeBayMD_AdditionalAccountType_Array"};
  EXPECT_TRUE(std::equal(arraysFirst.begin(), arraysFirst.end(), names.begin() + 1042));
  EXPECT_EQ(names.back(), "TeBayMD_WantItNowPostType_Array");
  // Two counts that sum up the order of all 200 arrays without listing it: same is the number of
  // arrays that stand where their ID would put them, back the number whose ID is lower than that
  // of the array just before.
  int same = 0, back = 0;
  for (std::size_t i = 1042; i < names.size(); ++i) {
    // The cast is not checked at run time, so it relies on each name with this prefix belonging to
    // a class described by a ClassInfo.
    const unsigned id = static_cast<const ClassInfo&>(FindClass(names[i])).id;
    // Position 1042 would need ID 11042 but holds DetailLevelCodeType_Array with 11074, so it adds
    // nothing. The last position, 1241, holds WantItNowPostType_Array with 11241, which is 11042 +
    // 199, so it adds one.
    same += id == 11042 + (i - 1042);
    // The first array is left out, since the entry before it is a named class. Among the first
    // five arrays the ID steps back twice, from 11074 to 11071 and from 11071 to 11070.
    if (i > 1042) back += id < static_cast<const ClassInfo&>(FindClass(names[i - 1])).id;
  }
  // Both totals depend on the order of the walk. Moving an array member in the description, or
  // adding one, can change them although no class is lost, so they have to be worked out again
  // together with arraysFirst.
  EXPECT_EQ(same, 23);
  EXPECT_EQ(back, 14);
  // The two classes must be direct neighbours, the type class first and the class without the
  // suffix right after it.
  EXPECT_EQ(std::find(names.begin(), names.end(), "TeBayMD_ActiveInventoryReportResponseType") + 1,
            std::find(names.begin(), names.end(), "TeBayMD_ActiveInventoryReport"));
  // No enumerator class is registered beside the array, and looking up an unknown name throws
  // instead of giving back an empty result.
  EXPECT_THROW(FindClass("TeBayMD_WantItNowPostType_Enumerator"), EClassNotFound);

  // A second start-up within the same load registers nothing.
  EXPECT_FALSE(InitializeMerchantDataSchema());
  // Nothing is checked on this call itself; the count after it shows that registering again adds
  // no second copy of a name.
  RegisterMerchantDataSchema();
  EXPECT_EQ(test::RegisteredNames("TeBayMD_").size(), 1242u);
}

// One array class with the ID and the element class it must report. Both names are written without
// the "TeBayMD_" prefix, which the test puts in front.
struct ArrayRow {
  const char* name;
  unsigned id;
  const char* element;
};
// Listed by rising ID, without gaps, from 11042 to 11241. This is not the order of registration:
// DetailLevelCodeType_Array is registered first of the arrays but stands here as the 33rd row,
// since 11074 - 11042 = 32.
const ArrayRow kArrays[] = {
    {"AddFixedPriceItemRequestType_Array", 11042, "AddFixedPriceItemRequestType"},
    {"AddItemRequestType_Array", 11043, "AddItemRequestType"},
    {"EndFixedPriceItemRequestType_Array", 11044, "EndFixedPriceItemRequestType"},
    {"EndItemRequestType_Array", 11045, "EndItemRequestType"},
    {"OrderAckRequestType_Array", 11046, "OrderAckRequestType"},
    {"RelistFixedPriceItemRequestType_Array", 11047, "RelistFixedPriceItemRequestType"},
    {"RelistItemRequestType_Array", 11048, "RelistItemRequestType"},
    {"ReviseFixedPriceItemRequestType_Array", 11049, "ReviseFixedPriceItemRequestType"},
    {"ReviseInventoryStatusRequestType_Array", 11050, "ReviseInventoryStatusRequestType"},
    {"ReviseItemRequestType_Array", 11051, "ReviseItemRequestType"},
    {"SetShipmentTrackingInfoRequestType_Array", 11052, "SetShipmentTrackingInfoRequestType"},
    {"VerifyAddFixedPriceItemRequestType_Array", 11053, "VerifyAddFixedPriceItemRequestType"},
    {"VerifyAddItemRequestType_Array", 11054, "VerifyAddItemRequestType"},
    {"AddFixedPriceItemResponseType_Array", 11055, "AddFixedPriceItemResponseType"},
    {"AddItemResponseType_Array", 11056, "AddItemResponseType"},
    {"EndFixedPriceItemResponseType_Array", 11057, "EndFixedPriceItemResponseType"},
    {"EndItemResponseType_Array", 11058, "EndItemResponseType"},
    {"OrderAckResponseType_Array", 11059, "OrderAckResponseType"},
    {"RelistFixedPriceItemResponseType_Array", 11060, "RelistFixedPriceItemResponseType"},
    {"RelistItemResponseType_Array", 11061, "RelistItemResponseType"},
    {"ReviseFixedPriceItemResponseType_Array", 11062, "ReviseFixedPriceItemResponseType"},
    {"ReviseInventoryStatusResponseType_Array", 11063, "ReviseInventoryStatusResponseType"},
    {"ReviseItemResponseType_Array", 11064, "ReviseItemResponseType"},
    {"SetShipmentTrackingInfoResponseType_Array", 11065, "SetShipmentTrackingInfoResponseType"},
    {"VerifyAddFixedPriceItemResponseType_Array", 11066, "VerifyAddFixedPriceItemResponseType"},
    {"VerifyAddItemResponseType_Array", 11067, "VerifyAddItemResponseType"},
    {"SKUDetailsType_Array", 11068, "SKUDetailsType"},
    {"DiscountReasonCodeType_Array", 11069, "DiscountReasonCodeType"},
    {"ErrorType_Array", 11070, "ErrorType"},
    {"string_Array", 11071, "string"},
    {"InventoryStatusType_Array", 11072, "InventoryStatusType"},
    {"InventoryFeesType_Array", 11073, "InventoryFeesType"},
    {"DetailLevelCodeType_Array", 11074, "DetailLevelCodeType"},
    {"ErrorParameterType_Array", 11075, "ErrorParameterType"},
    {"AccountEntryType_Array", 11076, "AccountEntryType"},
    {"AdditionalAccountType_Array", 11077, "AdditionalAccountType"},
    {"AddressAttributeType_Array", 11078, "AddressAttributeType"},
    {"DeliveryURLDetailType_Array", 11079, "DeliveryURLDetailType"},
    {"AttributeType_Array", 11080, "AttributeType"},
    {"AttributeSetType_Array", 11081, "AttributeSetType"},
    {"ValType_Array", 11082, "ValType"},
    {"AverageRatingDetailsType_Array", 11083, "AverageRatingDetailsType"},
    {"BestOfferType_Array", 11084, "BestOfferType"},
    {"BidGroupType_Array", 11085, "BidGroupType"},
    {"BidGroupItemType_Array", 11086, "BidGroupItemType"},
    {"BidderDetailType_Array", 11087, "BidderDetailType"},
    {"ItemBidDetailsType_Array", 11088, "ItemBidDetailsType"},
    {"BuyerPackageEnclosureType_Array", 11089, "BuyerPackageEnclosureType"},
    {"SellerDashboardAlertType_Array", 11090, "SellerDashboardAlertType"},
    {"TaxIdentifierType_Array", 11091, "TaxIdentifierType"},
    {"BuyingGuideType_Array", 11092, "BuyingGuideType"},
    {"DiscountProfileType_Array", 11093, "DiscountProfileType"},
    {"CancelOfferType_Array", 11094, "CancelOfferType"},
    {"CategoryType_Array", 11095, "CategoryType"},
    {"ListingDurationReferenceType_Array", 11096, "ListingDurationReferenceType"},
    {"BuyerPaymentMethodCodeType_Array", 11097, "BuyerPaymentMethodCodeType"},
    {"ExtendedProductFinderIDType_Array", 11098, "ExtendedProductFinderIDType"},
    {"CharacteristicsSetType_Array", 11099, "CharacteristicsSetType"},
    {"HistogramEntryType_Array", 11100, "HistogramEntryType"},
    {"CharacteristicType_Array", 11101, "CharacteristicType"},
    {"CharityAffiliationDetailType_Array", 11102, "CharityAffiliationDetailType"},
    {"CharityIDType_Array", 11103, "CharityIDType"},
    {"NonProfitAddressType_Array", 11104, "NonProfitAddressType"},
    {"NonProfitSocialAddressType_Array", 11105, "NonProfitSocialAddressType"},
    {"CharityAffiliationType_Array", 11106, "CharityAffiliationType"},
    {"ConditionType_Array", 11107, "ConditionType"},
    {"PromotedItemType_Array", 11108, "PromotedItemType"},
    {"DiscountType_Array", 11109, "DiscountType"},
    {"DisputeType_Array", 11110, "DisputeType"},
    {"DisputeResolutionType_Array", 11111, "DisputeResolutionType"},
    {"DisputeMessageType_Array", 11112, "DisputeMessageType"},
    {"ReturnsRefundMethodCodeType_Array", 11113, "ReturnsRefundMethodCodeType"},
    {"ReturnsAcceptedCodeType_Array", 11114, "ReturnsAcceptedCodeType"},
    {"ReturnsDurationCodeType_Array", 11115, "ReturnsDurationCodeType"},
    {"ReturnsShipmentPayeeCodeType_Array", 11116, "ReturnsShipmentPayeeCodeType"},
    {"PictureURLsType_Array", 11117, "PictureURLsType"},
    {"FeedbackDetailType_Array", 11118, "FeedbackDetailType"},
    {"FeedbackPeriodType_Array", 11119, "FeedbackPeriodType"},
    {"FeeType_Array", 11120, "FeeType"},
    {"RecommendationEngineCodeType_Array", 11121, "RecommendationEngineCodeType"},
    {"SiteCodeType_Array", 11122, "SiteCodeType"},
    {"ItemType_Array", 11123, "ItemType"},
    {"ItemBestOffersType_Array", 11124, "ItemBestOffersType"},
    {"ItemCompatibilityType_Array", 11125, "ItemCompatibilityType"},
    {"NameValueListType_Array", 11126, "NameValueListType"},
    {"ItemRatingDetailsType_Array", 11127, "ItemRatingDetailsType"},
    {"ItemTransactionIDType_Array", 11128, "ItemTransactionIDType"},
    {"ListingEnhancementsCodeType_Array", 11129, "ListingEnhancementsCodeType"},
    {"token_Array", 11130, "token"},
    {"ListingDurationDefinitionType_Array", 11131, "ListingDurationDefinitionType"},
    {"ListingTipType_Array", 11132, "ListingTipType"},
    {"LookupAttributeType_Array", 11133, "LookupAttributeType"},
    {"MarkUpMarkDownEventType_Array", 11134, "MarkUpMarkDownEventType"},
    {"PolicyViolationDurationDetailsType_Array", 11135, "PolicyViolationDurationDetailsType"},
    {"int_Array", 11136, "int"},
    {"MaximumUnpaidItemStrikesDurationDetailsType_Array", 11137, "MaximumUnpaidItemStrikesDurationDetailsType"},
    {"MemberMessageExchangeType_Array", 11138, "MemberMessageExchangeType"},
    {"MessageMediaType_Array", 11139, "MessageMediaType"},
    {"MembershipDetailType_Array", 11140, "MembershipDetailType"},
    {"MerchantDataVariationType_Array", 11141, "MerchantDataVariationType"},
    {"ModifyNameType_Array", 11142, "ModifyNameType"},
    {"MyMessagesAlertType_Array", 11143, "MyMessagesAlertType"},
    {"MyMessagesAlertIDType_Array", 11144, "MyMessagesAlertIDType"},
    {"MyMessagesExternalMessageIDType_Array", 11145, "MyMessagesExternalMessageIDType"},
    {"MyMessagesMessageType_Array", 11146, "MyMessagesMessageType"},
    {"MyMessagesMessageIDType_Array", 11147, "MyMessagesMessageIDType"},
    {"MyMessagesFolderSummaryType_Array", 11148, "MyMessagesFolderSummaryType"},
    {"MyeBayFavoriteSearchType_Array", 11149, "MyeBayFavoriteSearchType"},
    {"SearchFlagCodeType_Array", 11150, "SearchFlagCodeType"},
    {"MyeBayFavoriteSellerType_Array", 11151, "MyeBayFavoriteSellerType"},
    {"NotificationDetailsType_Array", 11152, "NotificationDetailsType"},
    {"NotificationEnableType_Array", 11153, "NotificationEnableType"},
    {"SummaryEventScheduleType_Array", 11154, "SummaryEventScheduleType"},
    {"OfferType_Array", 11155, "OfferType"},
    {"OrderType_Array", 11156, "OrderType"},
    {"OrderIDType_Array", 11157, "OrderIDType"},
    {"OrderTransactionType_Array", 11158, "OrderTransactionType"},
    {"ExternalTransactionType_Array", 11159, "ExternalTransactionType"},
    {"CancelDetailType_Array", 11160, "CancelDetailType"},
    {"PaymentTransactionCodeType_Array", 11161, "PaymentTransactionCodeType"},
    {"PaymentTransactionType_Array", 11162, "PaymentTransactionType"},
    {"TransactionReferenceType_Array", 11163, "TransactionReferenceType"},
    {"PickupOptionsType_Array", 11164, "PickupOptionsType"},
    {"anyURI_Array", 11165, "anyURI"},
    {"PictureManagerFolderType_Array", 11166, "PictureManagerFolderType"},
    {"PictureManagerPictureType_Array", 11167, "PictureManagerPictureType"},
    {"PictureManagerPictureDisplayType_Array", 11168, "PictureManagerPictureDisplayType"},
    {"VariationSpecificPictureSetType_Array", 11169, "VariationSpecificPictureSetType"},
    {"ProductType_Array", 11170, "ProductType"},
    {"ProductInfoType_Array", 11171, "ProductInfoType"},
    {"DataElementSetType_Array", 11172, "DataElementSetType"},
    {"ResponseAttributeSetType_Array", 11173, "ResponseAttributeSetType"},
    {"SearchAttributesType_Array", 11174, "SearchAttributesType"},
    {"ProductSuggestionType_Array", 11175, "ProductSuggestionType"},
    {"PromotionDetailsType_Array", 11176, "PromotionDetailsType"},
    {"PromotionRuleType_Array", 11177, "PromotionRuleType"},
    {"RefundType_Array", 11178, "RefundType"},
    {"RefundFundingSourceType_Array", 11179, "RefundFundingSourceType"},
    {"RefundTransactionInfoType_Array", 11180, "RefundTransactionInfoType"},
    {"RefundLineType_Array", 11181, "RefundLineType"},
    {"RefundTransactionType_Array", 11182, "RefundTransactionType"},
    {"RequiredSellerActionCodeType_Array", 11183, "RequiredSellerActionCodeType"},
    {"ProductFamilyType_Array", 11184, "ProductFamilyType"},
    {"ProductFinderConstraintType_Array", 11185, "ProductFinderConstraintType"},
    {"RefundDetailsType_Array", 11186, "RefundDetailsType"},
    {"ReturnsWithinDetailsType_Array", 11187, "ReturnsWithinDetailsType"},
    {"ReturnsAcceptedDetailsType_Array", 11188, "ReturnsAcceptedDetailsType"},
    {"WarrantyOfferedDetailsType_Array", 11189, "WarrantyOfferedDetailsType"},
    {"WarrantyTypeDetailsType_Array", 11190, "WarrantyTypeDetailsType"},
    {"WarrantyDurationDetailsType_Array", 11191, "WarrantyDurationDetailsType"},
    {"ShippingCostPaidByDetailsType_Array", 11192, "ShippingCostPaidByDetailsType"},
    {"RestockingFeeValueDetailsType_Array", 11193, "RestockingFeeValueDetailsType"},
    {"ReviewType_Array", 11194, "ReviewType"},
    {"SKUType_Array", 11195, "SKUType"},
    {"SellerDiscountType_Array", 11196, "SellerDiscountType"},
    {"ItemIDType_Array", 11197, "ItemIDType"},
    {"AverageRatingSummaryType_Array", 11198, "AverageRatingSummaryType"},
    {"UserAgreementInfoType_Array", 11199, "UserAgreementInfoType"},
    {"LineItemType_Array", 11200, "LineItemType"},
    {"ShippingFeatureCodeType_Array", 11201, "ShippingFeatureCodeType"},
    {"ShipmentTrackingDetailsType_Array", 11202, "ShipmentTrackingDetailsType"},
    {"ShippingServiceOptionsType_Array", 11203, "ShippingServiceOptionsType"},
    {"InternationalShippingServiceOptionsType_Array", 11204, "InternationalShippingServiceOptionsType"},
    {"FlatRateInsuranceRangeCostType_Array", 11205, "FlatRateInsuranceRangeCostType"},
    {"ShippingServiceCostOverrideType_Array", 11206, "ShippingServiceCostOverrideType"},
    {"ShippingTypeCodeType_Array", 11207, "ShippingTypeCodeType"},
    {"ShippingPackageCodeType_Array", 11208, "ShippingPackageCodeType"},
    {"ShippingCarrierCodeType_Array", 11209, "ShippingCarrierCodeType"},
    {"AnnouncementMessageType_Array", 11210, "AnnouncementMessageType"},
    {"ShippingServicePackageDetailsType_Array", 11211, "ShippingServicePackageDetailsType"},
    {"ShippingPackageInfoType_Array", 11212, "ShippingPackageInfoType"},
    {"PictureSetMemberType_Array", 11213, "PictureSetMemberType"},
    {"StoreColorSchemeType_Array", 11214, "StoreColorSchemeType"},
    {"StoreCustomCategoryType_Array", 11215, "StoreCustomCategoryType"},
    {"StoreCustomListingHeaderLinkType_Array", 11216, "StoreCustomListingHeaderLinkType"},
    {"StoreCustomPageType_Array", 11217, "StoreCustomPageType"},
    {"StoreLogoType_Array", 11218, "StoreLogoType"},
    {"StoreSubscriptionType_Array", 11219, "StoreSubscriptionType"},
    {"StoreThemeType_Array", 11220, "StoreThemeType"},
    {"AmountType_Array", 11221, "AmountType"},
    {"SuggestedCategoryType_Array", 11222, "SuggestedCategoryType"},
    {"NotificationEventTypeCodeType_Array", 11223, "NotificationEventTypeCodeType"},
    {"SupportedSellerProfileType_Array", 11224, "SupportedSellerProfileType"},
    {"TaxIdentifierAttributeType_Array", 11225, "TaxIdentifierAttributeType"},
    {"TaxJurisdictionType_Array", 11226, "TaxJurisdictionType"},
    {"TaxDetailsType_Array", 11227, "TaxDetailsType"},
    {"TopRatedProgramCodeType_Array", 11228, "TopRatedProgramCodeType"},
    {"TransactionType_Array", 11229, "TransactionType"},
    {"UnitOfMeasurementType_Array", 11230, "UnitOfMeasurementType"},
    {"UserIDType_Array", 11231, "UserIDType"},
    {"EBaySubscriptionTypeCodeType_Array", 11232, "EBaySubscriptionTypeCodeType"},
    {"VariationType_Array", 11233, "VariationType"},
    {"PicturesType_Array", 11234, "PicturesType"},
    {"VeROSiteDetailType_Array", 11235, "VeROSiteDetailType"},
    {"ShippingRegionCodeType_Array", 11236, "ShippingRegionCodeType"},
    {"CountryCodeType_Array", 11237, "CountryCodeType"},
    {"VeROReportItemType_Array", 11238, "VeROReportItemType"},
    {"VeROReportedItemType_Array", 11239, "VeROReportedItemType"},
    {"ReasonCodeDetailType_Array", 11240, "ReasonCodeDetailType"},
    {"WantItNowPostType_Array", 11241, "WantItNowPostType"},
};

// Makes each array through its class name alone, as a reader of documents without the static type
// would, and checks the ID, the element name it reports and the item it really makes.
TEST(MerchantDataModel, EveryArrayHasItsIdAndElementClass) {
  // Guards the table itself: a row lost in an edit would otherwise only mean one array less
  // checked, with the test still passing.
  EXPECT_EQ(std::size(kArrays), 200u);
  for (const ArrayRow& r : kArrays) {
    const std::string name = std::string("TeBayMD_") + r.name;
    SCOPED_TRACE(name);
    auto a = Make(name);
    // Gives null when the name belongs to a class that is not an array. The check below then ends
    // the whole test, so the later rows are not tried in that run.
    auto* array = dynamic_cast<TXWSDLArray*>(a.get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getRTTIID(), r.id);
    // Only the name the array reports. The item made below must have the same class, so a right
    // name with a wrong or unregistered class behind it is still caught.
    EXPECT_EQ(array->GetElementClassName(), std::string("TeBayMD_") + r.element);
    TXWSDLClass* item = array->New();  // made by name, so the element class is registered
    EXPECT_EQ(item->ClassName(), std::string("TeBayMD_") + r.element);
    // New also puts the item it returns into the array, so one call on a fresh array leaves a
    // count of exactly 1.
    EXPECT_EQ(array->Count(), 1);
  }
}

// A class name without its prefix and the attribute names in the order a new object lists them.
// Names such as "_type" are given as the object holds them, with the underscore that the written
// XML does not have.
struct AttributeRow {
  const char* name;
  std::vector<std::string> attributes;
};
// Every class that declares attributes, with the list a new object has (inherited ones first).
const AttributeRow kAttributes[] = {
    {"AddressAttributeType", {"_type"}},
    {"AmountType", {"currencyID"}},
    {"AttributeSetType", {"attributeSetID", "attributeSetVersion"}},
    {"AttributeType", {"attributeID", "attributeLabel"}},
    {"BasicAmountType", {"currencyID"}},
    {"BuyerPackageEnclosureType", {"_type"}},
    {"CategoryMappingType", {"oldID", "id"}},
    {"CharityAffiliationType", {"id", "_type"}},
    {"CharityIDType", {"_type"}},
    {"CharityInfoType", {"id"}},
    {"DataElementSetType", {"attributeSetID"}},
    {"eBayTaxReferenceValue", {"_name"}},
    {"ErrorParameterType", {"ParamID"}},
    {"FeedbackRequirementsType", {"minimum"}},
    {"HistogramEntryType", {"id", "_name"}},
    {"LabelType", {"visible"}},
    {"ListingDurationDefinitionsType", {"Version"}},
    {"ListingDurationDefinitionType", {"durationSetID"}},
    {"ListingDurationReferenceType", {"_type"}},
    {"MeasureType", {"_unit", "measurementSystem"}},
    {"ProductFamilyType", {"hasMoreChildren"}},
    {"ProductInfoType", {"productInfoID"}},
    {"ProductType", {"productID", "stockPhotoURL", "title"}},
    {"QuantityType", {"_unit"}},
    {"ReasonCodeDetailType", {"codeID"}},
    {"RefundLineType", {"currencyID", "_type"}},
    {"TaxIdentifierAttributeType", {"_name"}},
    {"TransactionReferenceType", {"_type"}},
    {"UserIdentityType", {"_type"}},
};

// Compares whole lists, so a missing, an added or a moved attribute fails alike. RefundLineType
// must give "currencyID" before "_type"; the same two the other way round would not pass.
TEST(MerchantDataModel, AttributeListsOfANewObject) {
  // As with the arrays, the fixed count keeps a dropped row from going unnoticed.
  EXPECT_EQ(std::size(kAttributes), 29u);
  for (const AttributeRow& r : kAttributes) {
    SCOPED_TRACE(r.name);
    auto o = Make(std::string("TeBayMD_") + r.name);
    const auto names = o->AttributeNames();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), r.attributes);
  }
  // The opposite case: a class without attributes must give an empty list. It is easily confused
  // with AddressAttributeType in the table, which does have one.
  EXPECT_TRUE(Make("TeBayMD_AddressType")->AttributeNames().empty());
}

// A new object already holds the objects of its members, so making one builds a whole tree. The
// totals are exact: a member added to a class deep inside a tree changes the number of each listed
// class that contains it, and those rows must then be counted again.
TEST(MerchantDataModel, EagerTreesHaveTheirSizes) {
  struct Row {
    const char* name;
    std::size_t objects;
  };
  // Each element names its type because a list of bare braces gives the compiler nothing to deduce
  // the element type from.
  for (const Row& r : {Row{"ItemType", 1071}, Row{"BidGroupItemType", 1075},
                       Row{"OrderTransactionType", 2480}, Row{"TransactionType", 2202},
                       Row{"MemberMessageExchangeType", 1091}, Row{"MemberMessageType", 14},
                       Row{"MultiLegShippingDetailsType", 77}, Row{"OfferType", 254},
                       Row{"UserType", 230}, Row{"PaymentTransactionType", 14}}) {
    SCOPED_TRACE(r.name);
    // The object is a temporary that lives until the end of this statement, long enough for the
    // count to walk its tree, and is then released before the next and possibly larger one is
    // made.
    EXPECT_EQ(test::CountObjects(*Make(std::string("TeBayMD_") + r.name)), r.objects);
  }
}

// "_type", "_unit" and "_name" travel without their underscore and come back to the same slot.
TEST(MerchantDataModel, UnderscoreNamesRoundTrip) {
  // One value of each kind: the element's own text, an attribute whose name carries the
  // underscore, and an attribute with a closed list of values whose name is the same in the object
  // and in the XML.
  TeBayMD_MeasureType weight(nullptr);
  weight.SetW3CValue("2.5");
  weight._unit()->SetW3CValue("lbs");
  weight.measurementSystem()->set_English();
  TLUMOXml xml;
  // The object is written under the name "Weight", which is not its class name, so reading it back
  // below cannot depend on the root being called after the class.
  const std::string text = xml.XWSDLObjectToWideString(weight, "Weight", false, false);
  // This search alone is not enough: _unit="lbs" contains unit="lbs", so it would succeed with the
  // underscore still there. The next check, that "_unit" does not occur anywhere in the text,
  // closes that gap.
  EXPECT_NE(text.find("unit=\"lbs\""), std::string::npos) << text;
  EXPECT_EQ(text.find("_unit"), std::string::npos) << text;
  // A separate, new object, so whatever it holds after the read can only have come from the text.
  TeBayMD_MeasureType back(nullptr);
  xml.XWSDLObjectFromWideString(back, text);
  EXPECT_EQ(back.GetW3CValue(), "2.5");
  // The way back: the XML says "unit", and the value must arrive in the slot named with the
  // underscore.
  EXPECT_EQ(back._unit()->GetW3CValue(), "lbs");
  EXPECT_TRUE(back.measurementSystem()->is_English());
  // Compares the two objects as a whole, to catch a difference outside the three values checked
  // one by one above.
  EXPECT_EQ(test::Dump(back), test::Dump(weight));
}

}  // namespace
}  // namespace lumo
