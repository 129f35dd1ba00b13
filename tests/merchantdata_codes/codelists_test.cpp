// Merchant-data code lists: the pattern every list follows, every list's table, the lists that
// differ from their Trading namesakes, and the unit's start-up and shut-down counter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "api1/merchantdata/eBayMerchantDataAPI.h"
#include "api1/trading/eBayTradingAPI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::MakeEnum;
using test::ThrownText;

// Looks a class up by its full name and views the result as ClassInfo, the type that carries the
// value table. The static_cast is not checked at run time, so pass only names of classes whose
// metadata really is a ClassInfo; here these are the code lists. The returned reference points at
// the metadata, not at the name, which is why callers may pass a temporary string and keep the
// reference after that string is gone.
const ClassInfo& InfoOf(std::string_view name) {
  return static_cast<const ClassInfo&>(FindClass(name));
}

// One expected list, written by hand so that the test compares the generated metadata with an
// independent record. A row pins the ID, the open flag, the size of the table and both of its
// ends. The values between the ends are covered by the count alone, so swapping two middle entries
// would not show up here.
struct ListRow {
  // Kept without the prefix because the test builds the full class name itself; the same short
  // name can then be compared by eye with the Trading list of that name.
  const char* name;  // without the TeBayMD_ prefix
  // Checked twice per row: against the class metadata and against what an instance reports about
  // itself.
  unsigned id;
  // True when the list also takes text that is not in its table; false when such text is refused
  // with an exception. The test NullOpenAndClosedRules shows both behaviours.
  bool open;
  // Number of entries in the list's table. It is at least 1 in each row, which lets the test read
  // the front and back entries once the size has matched.
  std::size_t values;
  // First entry in table order, which is not alphabetical order: the country list runs from AF to
  // ME and the currency list from AFA to ATS. A list with a single value, such as
  // AddressAttributeCodeType, has the same text here and in last.
  std::string_view first;
  // Last entry in table order. Together with the count it catches a table that was cut short or
  // had a value appended.
  std::string_view last;
};

// Every code list of the unit, in class-ID order.
const ListRow kLists[] = {
    {"AccessRuleCurrentStatusCodeType", 10018, true, 7, "NotSet", "PeriodicSoftLimitExceeded"},
    {"AccessRuleStatusCodeType", 10019, true, 3, "RuleOff", "ApplicationBlocked"},
    {"AccountDetailEntryCodeType", 10020, true, 349, "Unknown", "DepositProcessingFixedFeeCredit"},
    {"AccountEntrySortTypeCodeType", 10022, true, 7, "None", "AccountEntryFeeTypeDescending"},
    {"AccountHistorySelectionCodeType", 10024, true, 4, "LastInvoice", "OrderId"},
    {"AccountStateCodeType", 10025, true, 3, "Active", "Inactive"},
    {"AckCodeType", 10027, true, 4, "Success", "PartialFailure"},
    {"AddressAttributeCodeType", 10046, true, 1, "ReferenceNumber", "ReferenceNumber"},
    {"AddressOwnerCodeType", 10048, true, 2, "PayPal", "eBay"},
    {"AddressRecordTypeCodeType", 10049, true, 2, "Residential", "Business"},
    {"AddressStatusCodeType", 10050, true, 3, "None", "Unconfirmed"},
    {"AddressTypeCodeType", 10052, true, 2, "Contact", "Registered"},
    {"AddressUsageCodeType", 10053, true, 3, "DefaultShipping", "Invalid"},
    {"AdFormatEnabledCodeType", 10054, true, 6, "Disabled", "LocalMarketBestOfferOnly"},
    {"AdFormatLeadStatusCodeType", 10056, true, 2, "New", "Responded"},
    {"AnnouncementMessageCodeType", 10060, true, 4, "None", "DeprecationAndMapping"},
    {"ApplicationDeviceTypeCodeType", 10064, true, 4, "Browser", "SetTopTVBox"},
    {"AttributeConversionEnabledCodeType", 10067, true, 3, "NotApplicable", "Disabled"},
    {"AuthTokenTypeCodeType", 10074, true, 1, "ClientAlertsToken", "ClientAlertsToken"},
    {"BalanceCodeType", 10078, true, 1, "Other", "Other"},
    {"BestOfferActionCodeType", 10081, true, 3, "Accept", "Counter"},
    {"BestOfferStatusCodeType", 10089, true, 11, "Pending", "PendingBuyerConfirmation"},
    {"BestOfferTypeCodeType", 10091, true, 3, "BuyerBestOffer", "SellerCounterOffer"},
    {"BidActionCodeType", 10092, true, 14, "Unknown", "Decline"},
    {"BidderStatusCodeType", 10100, true, 3, "Approved", "Pending"},
    {"BidderTypeCodeType", 10101, true, 2, "AllBidder", "HighBidder"},
    {"BidGroupItemStatusCodeType", 10105, true, 7, "CurrentBid", "GroupClosed"},
    {"BidGroupStatusCodeType", 10107, true, 2, "Open", "Closed"},
    {"BoldTitleCodeType", 10109, true, 2, "Enabled", "Disabled"},
    {"BorderCodeType", 10110, true, 2, "Enabled", "Disabled"},
    {"BulkCatalogListerStatusCodeType", 10115, true, 6, "Preapproved", "WatchWarn"},
    {"BulkSellingFlowCodeType", 10120, true, 7, "BulkSIFToCore", "EditTemplate"},
    {"BusinessRoleType", 10121, false, 2, "Shopper", "FullMarketPlaceParticipant"},
    {"BuyerPaymentInstrumentCodeType", 10126, true, 18, "None", "PayUponInvoice"},
    {"BuyerPaymentMethodCodeType", 10127, true, 37, "None", "PayPalCredit"},
    {"BuyerProtectionCodeType", 10128, true, 5, "ItemIneligible", "NoCoverage"},
    {"BuyerProtectionSourceCodeType", 10130, true, 2, "eBay", "PayPal"},
    {"BuyerSatisfactionStatusCodeType", 10134, true, 6, "Excellent", "Unacceptable"},
    {"CalculatedShippingChargeOptionCodeType", 10140, true, 2, "ChargeEachItem", "ChargeEntireOrder"},
    {"CalculatedShippingRateOptionCodeType", 10143, true, 2, "CombinedItemWeight", "IndividualItemWeight"},
    {"CancelInitiatorCodeType", 10146, true, 5, "Unknown", "System"},
    {"CancelReasonCodeType", 10149, true, 13, "OutOfStock", "OutOfStockOrCannotFulfill"},
    {"CancelStatusCodeType", 10150, true, 11, "Invalid", "CancelFailed"},
    {"CategoryFeatureDetailLevelCodeType", 10154, true, 2, "ReturnAll", "ReturnFeatureDefinitions"},
    {"CharacteristicsSearchCodeType", 10160, true, 2, "Single", "Multi"},
    {"CharityAffiliationTypeCodeType", 10168, true, 3, "Community", "Remove"},
    {"CharitySellerStatusCodeType", 10171, true, 11, "Suspended", "RegisteredNoPaymentMethod"},
    {"CharityStatusCodeType", 10173, true, 2, "Valid", "NoLongerValid"},
    {"CheckoutMethodCodeType", 10175, true, 2, "Other", "ThirdPartyCheckout"},
    {"CheckoutStatusCodeType", 10177, true, 4, "CheckoutComplete", "SellerResponded"},
    {"ClassifiedAdBestOfferEnabledCodeType", 10181, true, 3, "Disabled", "Required"},
    {"ClassifiedAdPaymentMethodEnabledCodeType", 10188, true, 3, "EnabledWithCheckout", "NotSupported"},
    {"CollectionMethodCodeType", 10194, false, 2, "INVOICE", "NET"},
    {"CombinedPaymentOptionCodeType", 10196, true, 3, "NoCombinedPayment", "SpecifyDiscountLater"},
    {"CombinedPaymentPeriodCodeType", 10197, true, 6, "Days_3", "Ineligible"},
    {"CommentTypeCodeType", 10199, true, 5, "Positive", "IndependentlyWithdrawn"},
    {"CompleteStatusCodeType", 10201, true, 3, "Incomplete", "Pending"},
    {"ConditionEnabledCodeType", 10202, true, 3, "Disabled", "Required"},
    {"CostGroupFlatCodeType", 10209, true, 3, "Group1MaxFlatShippingCost", "Group3MaxFlatShippingCost"},
    {"CountryCodeType", 10210, true, 249, "AF", "ME"},
    {"CurrencyCodeType", 10217, true, 175, "AFA", "ATS"},
    {"DateSpecifierCodeType", 10222, true, 3, "M", "Y"},
    {"DaysCodeType", 10224, true, 4, "None", "Weekends"},
    {"DeliveryMethodCodeType", 10226, true, 1, "Email", "Email"},
    {"DeliveryStatusEmailCodeType", 10227, true, 1, "Notified", "Notified"},
    {"DepositTypeCodeType", 10231, true, 3, "None", "FastDeposit"},
    {"DescriptionReviseModeCodeType", 10232, true, 3, "Replace", "Append"},
    {"DescriptionTemplateCodeType", 10233, true, 2, "Layout", "Theme"},
    {"DetailLevelCodeType", 10235, false, 7, "ReturnAll", "ReturnMessages"},
    {"DetailNameCodeType", 10236, true, 25, "CountryDetails", "ProductDetails"},
    {"DeviceTypeCodeType", 10237, true, 3, "Platform", "ClientAlerts"},
    {"DigitalStatusCodeType", 10242, true, 4, "Inactive", "Deactivated"},
    {"DiscountNameCodeType", 10244, true, 9, "EachAdditionalAmount", "MaximumShippingCostPerOrder"},
    {"DiscountReasonCodeType", 10247, true, 2, "SpecialOffer", "Promotion"},
    {"DisplayPayNowButtonCodeType", 10251, true, 2, "ShowPayNowButtonForAllPaymentMethods", "ShowPayNowButtonForPayPalOnly"},
    {"DisputeActivityCodeType", 10252, true, 9, "SellerAddInformation", "SellerPaymentNotReceived"},
    {"DisputeCreditEligibilityCodeType", 10254, true, 2, "InEligible", "Eligible"},
    {"DisputeExplanationCodeType", 10255, true, 19, "BuyerHasNotResponded", "SellerRanOutOfStock"},
    {"DisputeFilterTypeCodeType", 10257, true, 7, "AllInvolvedDisputes", "ItemNotReceivedDisputes"},
    {"DisputeMessageSourceCodeType", 10259, true, 3, "Buyer", "eBay"},
    {"DisputeReasonCodeType", 10261, true, 6, "BuyerHasNotPaid", "ReturnPolicyUnpaidItem"},
    {"DisputeRecordTypeCodeType", 10262, true, 3, "UnpaidItem", "HalfDispute"},
    {"DisputeResolutionReasonCodeType", 10263, true, 13, "Unresolved", "ClaimPaid"},
    {"DisputeResolutionRecordTypeCodeType", 10264, true, 21, "StrikeBuyer", "ReverseFeatureFeeCredit"},
    {"DisputeSortTypeCodeType", 10266, true, 7, "None", "DisputeCreditEligibilityDescending"},
    {"DisputeStateCodeType", 10267, true, 28, "Locked", "UPIAssistanceDisabledBySeller"},
    {"DisputeStatusCodeType", 10268, true, 20, "Closed", "UnpaidItemOpened"},
    {"EBaySubscriptionTypeCodeType", 10299, true, 20, "SellerAssistant", "LocalMarketPremium"},
    {"EnableCodeType", 10301, true, 2, "Enable", "Disable"},
    {"EndOfAuctionLogoTypeCodeType", 10313, true, 4, "WinningBidderNotice", "None"},
    {"EndReasonCodeType", 10314, true, 7, "LostOrBroken", "ProductDeleted"},
    {"ErrorClassificationCodeType", 10316, true, 2, "RequestError", "SystemError"},
    {"ErrorHandlingCodeType", 10317, false, 4, "Legacy", "FailOnError"},
    {"EscrowCodeType", 10320, true, 3, "ByBuyer", "None"},
    {"ExternalProductCodeType", 10331, true, 6, "ISBN", "MPN"},
    {"FeaturedFirstCodeType", 10335, true, 4, "Enabled", "TopRatedSellerOnly"},
    {"FeaturedPlusCodeType", 10336, true, 4, "Enabled", "TopRatedSellerOnly"},
    {"FeatureIDCodeType", 10338, true, 139, "ListingDurations", "ReturnPolicyDescriptionEnabled"},
    {"FedExRateOptionCodeType", 10339, true, 3, "FedExStandardList", "FedExDiscounted"},
    {"FeedbackRatingDetailCodeType", 10345, true, 4, "ItemAsDescribed", "ShippingAndHandlingCharges"},
    {"FeedbackRatingStarCodeType", 10346, true, 13, "None", "SilverShooting"},
    {"FeedbackResponseCodeType", 10348, true, 2, "Reply", "FollowUp"},
    {"FeedbackSummaryPeriodCodeType", 10349, true, 2, "ThirtyDays", "FiftyTwoWeeks"},
    {"FeedbackTypeCodeType", 10351, true, 4, "FeedbackReceivedAsSeller", "FeedbackLeft"},
    {"FeenettingStatusCodeType", 10352, false, 3, "Enabled", "Exempted"},
    {"FlatRateInsuranceRangeCodeType", 10359, true, 6, "FlatRateInsuranceRange1", "FlatRateInsuranceRange6"},
    {"FlatShippingRateOptionCodeType", 10363, true, 3, "ChargeAmountForEachAdditionalItem", "ShipAdditionalItemsFree"},
    {"GallerySortFilterCodeType", 10367, true, 3, "ShowAnyItems", "ShowOnlyItemsWithGalleryImages"},
    {"GalleryStatusCodeType", 10368, true, 10, "Success", "ImageProcessingError"},
    {"GalleryTypeCodeType", 10369, true, 4, "None", "Plus"},
    {"GeographicExposureCodeType", 10370, true, 3, "National", "LocalOptional"},
    {"GetAllBiddersModeCodeType", 10371, true, 3, "ViewAll", "SecondChanceEligibleEndedListing"},
    {"GiftIconCodeType", 10374, true, 2, "Enabled", "Disabled"},
    {"GranularityLevelCodeType", 10377, true, 3, "Coarse", "Medium"},
    {"HandlingNameCodeType", 10381, true, 5, "EachAdditionalAmount", "CombinedHandlingFee"},
    {"HighlightCodeType", 10383, true, 2, "Enabled", "Disabled"},
    {"HitCounterCodeType", 10385, true, 7, "NoHitCounter", "HiddenStyle"},
    {"HomePageFeaturedCodeType", 10386, true, 2, "Enabled", "Disabled"},
    {"INEscrowWorkflowTimelineCodeType", 10388, true, 3, "Default", "WorkflowB"},
    {"InquiryStatusCodeType", 10390, true, 11, "Invalid", "TrackInquiryEscalatedClosedNoRefund"},
    {"InsuranceOptionCodeType", 10392, true, 5, "Optional", "NotOfferedOnSite"},
    {"InsuranceSelectedCodeType", 10393, true, 5, "NotOffered", "IncludedInShippingHandling"},
    {"InventoryTrackingMethodCodeType", 10406, true, 2, "ItemID", "SKU"},
    {"InvocationStatusType", 10407, true, 3, "InProgress", "Failure"},
    {"ItemArrivedWithinEDDCodeType", 10411, true, 4, "EddQuestionWasNotAsked", "BuyerIndicatedItemNotArrivedWithinEDDRange"},
    {"ItemCompatibilityEnabledCodeType", 10415, true, 3, "Disabled", "BySpecification"},
    {"ItemConditionCodeType", 10419, true, 2, "New", "Used"},
    {"ItemFormatSortFilterCodeType", 10420, true, 4, "ShowAnyItems", "ShowOnlyStoreItems"},
    {"ItemSortFilterCodeType", 10426, true, 6, "EndingLast", "RandomlySelected"},
    {"ItemSortTypeCodeType", 10427, true, 76, "ItemID", "ClassifiedAdPayPerLeadFeeDescending"},
    {"ItemSpecificsEnabledCodeType", 10429, true, 2, "Disabled", "Enabled"},
    {"ItemSpecificSourceCodeType", 10431, true, 3, "ItemSpecific", "Product"},
    {"ItemTypeCodeType", 10436, true, 10, "AuctionItemsOnly", "AdFormat"},
    {"ListingDurationCodeType", 10443, true, 12, "Days_1", "GTC"},
    {"ListingEnhancementDurationCodeType", 10447, true, 51, "Days_1", "Lifetime"},
    {"ListingEnhancementsCodeType", 10450, true, 9, "Border", "ProPackPlusBundle"},
    {"ListingFlowCodeType", 10452, true, 3, "AddItem", "RelistItem"},
    {"ListingStatusCodeType", 10454, true, 4, "Active", "Custom"},
    {"ListingSubtypeCodeType", 10455, true, 2, "ClassifiedAd", "LocalMarketBestOfferOnly"},
    {"ListingSubtypeEnum", 10456, false, 2, "ClassifiedAd", "LocalMarketBestOfferOnly"},
    {"ListingTypeCodeType", 10461, true, 13, "Unknown", "Shopping"},
    {"LogisticsPlanCodeType", 10484, true, 2, "PickUpDropOff", "DigitalDelivery"},
    {"LogoTypeCodeType", 10485, true, 3, "WinningBidderNotice", "Custom"},
    {"MailOptionsTypeCodeType", 10488, true, 3, "DoNotSendEmail", "HideSenderEmailAddress"},
    {"MarkUpMarkDownEventTypeCodeType", 10490, true, 2, "MarkUp", "MarkDown"},
    {"MeasurementSystemCodeType", 10504, false, 2, "English", "Metric"},
    {"MerchandizingPrefCodeType", 10511, true, 2, "OptIn", "OptOut"},
    {"MerchDisplayCodeType", 10515, true, 2, "DefaultTheme", "StoreTheme"},
    {"MessageStatusTypeCodeType", 10517, true, 2, "Answered", "Unanswered"},
    {"MessageTypeCodeType", 10518, true, 11, "AskSellerQuestion", "ClassifiedsBestOffer"},
    {"MinimumAdvertisedPriceExposureCodeType", 10519, true, 3, "PreCheckout", "None"},
    {"MismatchTypeCodeType", 10523, true, 2, "OverPayment", "UnderPayment"},
    {"ModifyActionCodeType", 10524, true, 3, "Add", "Update"},
    {"MyMessagesAlertResolutionStatusCode", 10541, true, 3, "Unresolved", "ResolvedByUser"},
    {"MyMessagesFolderOperationCodeType", 10545, true, 3, "Display", "Remove"},
    {"NotificationDeliveryStatusCodeType", 10561, true, 4, "Delivered", "MarkedDown"},
    {"NotificationEventPropertyNameCodeType", 10566, true, 1, "TimeLeft", "TimeLeft"},
    {"NotificationEventStateCodeType", 10568, true, 10, "New", "Canceled"},
    {"NotificationEventTypeCodeType", 10569, true, 107, "None", "M2MMessageStatusChange"},
    {"NotificationPayloadTypeCodeType", 10572, true, 1, "eBLSchemaSOAP", "eBLSchemaSOAP"},
    {"NotificationRoleCodeType", 10573, true, 4, "Application", "Event"},
    {"OrderRoleCodeType", 10591, true, 2, "Buyer", "Seller"},
    {"OrderStatusCodeType", 10592, true, 11, "Active", "CancelPending"},
    {"OrderStatusFilterCodeType", 10593, true, 4, "All", "PaidAndShipped"},
    {"PaidStatusCodeType", 10602, true, 19, "NotPaid", "PayUponInvoice"},
    {"PaymentHoldReasonCodeType", 10606, true, 10, "NewSeller", "None"},
    {"PaymentHoldStatusCodeType", 10607, true, 9, "PaymentReview", "ReleaseFailed"},
    {"PaymentInstructionCodeType", 10610, true, 1, "PaymentInstruction", "PaymentInstruction"},
    {"PaymentMethodSearchCodeType", 10612, true, 4, "PayPal", "PaisaPayEscrowEMI"},
    {"PaymentOptionsGroupEnabledCodeType", 10614, true, 3, "eBayPaymentProcessEnabled", "eBayPaymentProcessExcluded"},
    {"PaymentStatusCodeType", 10618, true, 6, "NoPaymentFailure", "PaymentInProcess"},
    {"PaymentTransactionStatusCodeType", 10620, true, 3, "Failed", "Pending"},
    {"PaymentTypeCodeType", 10622, true, 7, "Sale", "RentalBuyout"},
    {"PayoutMethodType", 10623, false, 3, "PAYPAL", "MONEYBOOKERS"},
    {"PayPalAccountLevelCodeType", 10624, true, 7, "Unverified", "Invalid"},
    {"PayPalAccountStatusCodeType", 10625, true, 8, "Active", "Invalid"},
    {"PayPalAccountTypeCodeType", 10626, true, 5, "Personal", "Invalid"},
    {"PerformanceStatusCodeType", 10631, true, 4, "TopRated", "BelowStandard"},
    {"PeriodCodeType", 10632, true, 5, "Days_1", "Days_540"},
    {"PhotoDisplayCodeType", 10633, true, 7, "None", "SuperSizePictureShow"},
    {"PickupMethodCodeType", 10637, true, 2, "InStorePickup", "PickUpDropOff"},
    {"PickupStatusCodeType", 10640, true, 9, "Invalid", "PickupCancelled"},
    {"PictureFormatCodeType", 10642, true, 3, "JPG", "PNG"},
    {"PictureManagerActionCodeType", 10643, true, 5, "Add", "Change"},
    {"PictureManagerDetailLevelCodeType", 10644, true, 3, "ReturnAll", "ReturnPicture"},
    {"PictureManagerPictureDisplayTypeCodeType", 10648, true, 6, "Thumbnail", "Original"},
    {"PictureManagerSubscriptionLevelCodeType", 10650, true, 5, "Free", "Level4"},
    {"PictureSetCodeType", 10652, true, 3, "Standard", "Large"},
    {"PictureSourceCodeType", 10654, true, 3, "EPS", "Vendor"},
    {"PictureUploadPolicyCodeType", 10656, true, 2, "Add", "ClearAndAdd"},
    {"PictureWatermarkCodeType", 10658, true, 2, "User", "Icon"},
    {"PolicyComplianceStatusCodeType", 10660, true, 4, "Good", "Failing"},
    {"PreferredLocationCodeType", 10663, true, 5, "ListedInCurrencyImplied", "BelgiumListing"},
    {"PricingTreatmentCodeType", 10666, true, 4, "STP", "MFO"},
    {"ProductCreationEnabledCodeType", 10667, true, 3, "Disabled", "Required"},
    {"ProductIdentiferEnabledCodeType", 10672, true, 3, "Disabled", "Required"},
    {"ProductRequiredEnabledCodeType", 10676, true, 2, "Disabled", "Enabled"},
    {"ProductSortCodeType", 10681, true, 10, "PopularityAsc", "TitleDesc"},
    {"ProductStateCodeType", 10682, true, 5, "Update", "Delete"},
    {"ProductUseCaseCodeType", 10686, true, 3, "AddItem", "RelistItem"},
    {"ProfileCategoryGroupCodeType", 10687, false, 4, "Inherit", "MOTORS_VEHICLE"},
    {"PromotionItemPriceTypeCodeType", 10693, true, 4, "AuctionPrice", "ClassifiedAdPrice"},
    {"PromotionItemSelectionCodeType", 10694, true, 2, "Manual", "Automatic"},
    {"PromotionMethodCodeType", 10695, true, 2, "CrossSell", "UpSell"},
    {"PromotionSchemeCodeType", 10698, true, 9, "ItemToItem", "DefaultCrossSellLogic"},
    {"ProPackCodeType", 10699, true, 4, "Enabled", "TopRatedSellerOnly"},
    {"PurchasePurposeTypeCodeType", 10704, true, 8, "Other", "eBayBilling"},
    {"QuantityAvailableHintCodeType", 10706, true, 2, "Limited", "MoreThan"},
    {"QuantityOperatorCodeType", 10708, true, 5, "LessThan", "GreaterThanOrEqual"},
    {"QuestionTypeCodeType", 10711, true, 6, "General", "None"},
    {"RangeCodeType", 10712, true, 2, "High", "Low"},
    {"ReasonHideFromSearchCodeType", 10715, false, 2, "DuplicateListing", "OutOfStock"},
    {"RecipientRelationCodeType", 10716, true, 4, "1", "4"},
    {"RecommendationEngineCodeType", 10717, true, 5, "ListingAnalyzer", "ItemSpecifics"},
    {"RefundFailureCodeType", 10723, true, 2, "PaypalBillingAgreementCanceled", "PaypalRiskDeclinesTransaction"},
    {"RefundingSourceTypeCodeType", 10728, true, 3, "ScheduledPayout", "BankAccount"},
    {"RefundLineTypeCodeType", 10731, true, 3, "PurchasePrice", "Additional"},
    {"RefundOptionsCodeType", 10732, true, 5, "MoneyBack", "MoneyBackOrReplacement"},
    {"RefundReasonCodeType", 10733, true, 6, "CannotShipProduct", "Other"},
    {"RefundSourceTypeCodeType", 10734, true, 2, "StoreCredit", "PaymentRefund"},
    {"RefundStatusCodeType", 10735, true, 3, "Successful", "Failed"},
    {"RefundTypeCodeType", 10740, true, 3, "Full", "CustomOrPartial"},
    {"RelistUseCaseCodeType", 10752, true, 2, "Relist", "SellSimilar"},
    {"RequiredSellerActionCodeType", 10757, true, 11, "ResolveeBPCase", "ResolveReturn"},
    {"RestockingFeeCodeType", 10759, true, 5, "NoRestockingFee", "Percent_25"},
    {"ReturnsAcceptedCodeType", 10765, false, 2, "ReturnsAccepted", "ReturnsNotAccepted"},
    {"ReturnsAcceptedOptionsCodeType", 10767, true, 2, "ReturnsAccepted", "ReturnsNotAccepted"},
    {"ReturnsDurationCodeType", 10768, false, 3, "Days_14", "Days_60"},
    {"ReturnsRefundMethodCodeType", 10769, false, 2, "MoneyBack", "MoneyBackorReplacement"},
    {"ReturnsShipmentPayeeCodeType", 10770, false, 2, "Buyer", "Seller"},
    {"ReturnStatusCodeType", 10771, true, 19, "Invalid", "ReturnRequestClosedNoRefund"},
    {"ReturnsWithinOptionsCodeType", 10773, true, 7, "Days_3", "Months_1"},
    {"SearchFlagCodeType", 10797, true, 12, "Charity", "DigitalDelivery"},
    {"SearchStandingStatusCodeType", 10799, true, 3, "Raised", "Lowered"},
    {"SecondChanceOfferDurationCodeType", 10800, true, 4, "Days_1", "Days_7"},
    {"SellerAccountStatusCodeType", 10802, true, 3, "Current", "OnHold"},
    {"SellerBusinessCodeType", 10803, true, 3, "Undefined", "Commercial"},
    {"SellerDashboardAlertSeverityCodeType", 10805, true, 3, "Informational", "StrongWarning"},
    {"SellereBayPaymentProcessStatusCodeType", 10810, true, 3, "AcceptedUA", "eBayPaymentProcessEnabled"},
    {"SellerGuaranteeLevelCodeType", 10814, true, 4, "NotEligible", "Ultra"},
    {"SellerLevelCodeType", 10815, true, 6, "Bronze", "None"},
    {"SellerPaymentMethodCodeType", 10816, true, 7, "NothingOnFile", "DirectDebitPendingVerification"},
    {"SellerPIStatusCodeType", 10820, true, 3, "AcceptedUA", "PIEnabled"},
    {"SetUserNotesActionCodeType", 10838, true, 2, "AddOrUpdate", "Delete"},
    {"SeverityCodeType", 10839, true, 2, "Warning", "Error"},
    {"ShipmentDeliveryStatusCodeType", 10840, true, 10, "Created", "Error"},
    {"ShipmentStatusCodeType", 10842, true, 2, "Active", "Canceled"},
    {"ShippingCarrierCodeType", 10846, true, 166, "UPS", "YRC"},
    {"ShippingCostPaidByOptionsCodeType", 10850, true, 5, "Buyer", "EUBuyer_CancelRightsUnder40"},
    {"ShippingFeatureCodeType", 10853, true, 6, "DeliveryConfirmation", "NotDefined"},
    {"ShippingPackageCodeType", 10857, true, 30, "None", "Winepak"},
    {"ShippingRateTypeCodeType", 10860, true, 8, "OnDemand", "PlatTitanium"},
    {"ShippingRegionCodeType", 10861, true, 14, "Africa", "None"},
    {"ShippingServiceCodeType", 10862, true, 711, "UPSGround", "eBayNowImmediateDelivery"},
    {"ShippingServiceType", 10868, false, 2, "Domestic", "International"},
    {"ShippingTrackingEventCodeType", 10870, true, 2, "ValetReadyForPickup", "ValetPickedUpOrder"},
    {"ShippingTypeCodeType", 10871, true, 8, "Flat", "FreightFlat"},
    {"SimpleItemSortCodeType", 10873, true, 9, "BestMatch", "PricePlusShipping"},
    {"SiteCodeType", 10875, true, 26, "US", "Russia"},
    {"SiteIDFilterCodeType", 10879, true, 5, "ListedInCurrencyImplied", "BelgiumListing"},
    {"SkypeContactOptionCodeType", 10885, true, 2, "Chat", "Voice"},
    {"SMSSubscriptionErrorCodeCodeType", 10888, true, 5, "SMSAggregatorNotAvailable", "UserRequestedUnregistration"},
    {"SMSSubscriptionUserStatusCodeType", 10890, true, 4, "Registered", "Failed"},
    {"SocialAddressTypeCodeType", 10891, true, 6, "Facebook", "Orkut"},
    {"SortOrderCodeType", 10892, true, 2, "Ascending", "Descending"},
    {"StatusCodeType", 10894, true, 2, "Active", "Inactive"},
    {"StoreCategoryUpdateActionCodeType", 10895, true, 4, "Add", "Rename"},
    {"StoreCustomHeaderLayoutCodeType", 10901, true, 2, "NoHeader", "CustomHeaderShown"},
    {"StoreCustomListingHeaderDisplayCodeType", 10902, true, 3, "None", "FullAndLeftNavigationBar"},
    {"StoreCustomListingHeaderLinkCodeType", 10903, true, 4, "None", "CustomCategory"},
    {"StoreCustomPageStatusCodeType", 10907, true, 3, "Active", "Inactive"},
    {"StoreFontFaceCodeType", 10909, true, 4, "Arial", "Verdana"},
    {"StoreFontSizeCodeType", 10910, true, 7, "XXS", "XXL"},
    {"StoreHeaderStyleCodeType", 10913, true, 2, "Full", "Minimized"},
    {"StoreItemListLayoutCodeType", 10915, true, 2, "ListView", "GalleryView"},
    {"StoreItemListSortOrderCodeType", 10916, true, 6, "EndingFirst", "HighestPricedPlusShipping"},
    {"StoreSubscriptionLevelCodeType", 10924, true, 6, "Close", "Enterprise"},
    {"StringMatchCodeType", 10930, true, 2, "StartsWith", "Contains"},
    {"SummaryFrequencyCodeType", 10936, true, 40, "EverySunday", "Every60Days"},
    {"SummaryWindowPeriodCodeType", 10937, true, 8, "Last24Hours", "Last60Days"},
    {"TaskStatusCodeType", 10941, true, 4, "Pending", "Failed"},
    {"TaxDescriptionCodeType", 10942, true, 4, "SalesTax", "GST"},
    {"TaxIdentifierAttributeCodeType", 10945, true, 1, "IssuingCountry", "IssuingCountry"},
    {"TaxIdentifierCodeType", 10947, true, 5, "CodiceFiscale", "TurkeyID"},
    {"TaxTypeCodeType", 10951, true, 5, "SalesTax", "VAT"},
    {"TicketEventTypeCodeType", 10954, true, 22, "Any", "US_Other"},
    {"TokenReturnMethodCodeType", 10957, true, 2, "Redirect", "FetchToken"},
    {"TokenStatusCodeType", 10958, true, 6, "Active", "Invalid"},
    {"TopRatedProgramCodeType", 10960, true, 4, "US", "Global"},
    {"TradingRoleCodeType", 10962, true, 2, "Buyer", "Seller"},
    {"TransactionPlatformCodeType", 10964, true, 5, "eBay", "WorldOfGood"},
    {"TransactionReferenceCodeType", 10966, true, 2, "ExternalTransactionID", "MandateReferenceNumber"},
    {"UnitCodeType", 10970, true, 8, "kg", "ft"},
    {"UnpaidItemCaseOpenTypeCodeType", 10975, true, 2, "Auto", "Manual"},
    {"UnpaidItemCaseStatusTypeCodeType", 10976, true, 3, "Open", "ClosedWithoutPayment"},
    {"UPSRateOptionCodeType", 10980, true, 2, "UPSDailyRates", "UPSOnDemandRates"},
    {"URLTypeCodeType", 10982, true, 14, "ViewItemURL", "ManageProductUrl"},
    {"UserIdentityCodeType", 10987, true, 2, "eBayUser", "eBayPartner"},
    {"UserStatusCodeType", 10991, true, 18, "Unknown", "Guest"},
    {"USPSRateOptionCodeType", 10993, true, 2, "USPSDiscounted", "USPSRetail"},
    {"ValueTypeCodeType", 10998, true, 19, "Decimal", "VATIN"},
    {"VATStatusCodeType", 11008, true, 3, "NoVATTax", "VATExempt"},
    {"VeROItemStatusCodeType", 11019, true, 5, "Received", "ClarificationRequired"},
    {"VeROReportPacketStatusCodeType", 11025, true, 3, "Received", "Processed"},
    {"WarningLevelCodeType", 11032, false, 2, "Low", "High"},
    {"WarrantyDurationOptionsCodeType", 11034, true, 7, "Months_1", "Years_MoreThan3"},
    {"WarrantyOfferedCodeType", 11035, true, 1, "WarrantyOffered", "WarrantyOffered"},
    {"WarrantyTypeOptionsCodeType", 11038, true, 3, "ReplacementWarranty", "ManufacturerWarranty"},
    {"WirelessCarrierIDCodeType", 11039, true, 14, "Cingular", "ATT"},
};

// Walks the expected rows and checks each class in two ways, first through its metadata and then
// through an instance created by name. A new or changed list needs its row edited and the totals
// at the end of this test adjusted, or those totals fail.
TEST(MerchantDataCodeLists, EveryListHasItsIdFlagAndTable) {
  // Running sums over the rows, compared with fixed totals after the loop. A row adds to them only
  // at the end of its pass, so a failed ASSERT leaves the test before they are used.
  std::size_t values = 0, open = 0;
  for (const ListRow& r : kLists) {
    // This has to be the complete registered name, prefix included, since both the metadata lookup
    // and MakeEnum are given it.
    const std::string name = std::string("TeBayMD_") + r.name;
    // The rows share the same check lines, so a bare failure would not tell which list is wrong.
    // The trace adds the class name to each failure message until the pass through the loop ends.
    SCOPED_TRACE(name);
    const ClassInfo& ci = InfoOf(name);  // the class, without an instance
    EXPECT_EQ(ci.id, r.id);
    EXPECT_EQ(ci.kind, SchemaKind::Enum);
    // ASSERT and not EXPECT, because front() and back() below must not be called on an empty
    // table. A mismatch ends the whole test at this row, so later rows go unchecked until it is
    // put right.
    ASSERT_EQ(ci.values.size(), r.values);
    // Compares the text itself and not its address, so the expected literal need not be the one
    // stored in the table. The same holds for the last entry.
    EXPECT_EQ(ci.values.front(), r.first);
    EXPECT_EQ(ci.values.back(), r.last);
    // The flag as the class metadata states it; the same flag is asked of an instance below, so
    // the two sources cannot drift apart unnoticed.
    EXPECT_EQ(ci.open, r.open);
    // From here on the row is checked on a live object, which shows that the name can be used to
    // create the class as well as to find its description.
    auto e = MakeEnum(name);
    // Must stop the test on failure, since the lines below dereference e.
    ASSERT_NE(e, nullptr);
    // The ID now comes from the object. If the name were tied to the wrong class, the metadata
    // could still look right while this number differed.
    EXPECT_EQ(e->getRTTIID(), r.id);
    EXPECT_EQ(e->IsOpen(), r.open);
    // A newly made list object holds no value. It does not start at the first entry of its table,
    // so code that reads it has to set a value or test IsNull first.
    EXPECT_TRUE(e->IsNull());
    values += r.values;
    // The flag counts as 1 when true and 0 when false, so this sum is the number of open lists.
    open += r.open;
  }
  // The totals are taken from the rows above, so they guard the expected table itself: a row lost
  // or doubled in an edit changes the count even though each remaining row still passes.
  EXPECT_EQ(std::size(kLists), 309u);
  // Sum of the value counts of the rows. Adding one value to one list means raising that row's
  // count and this number by 1 each.
  EXPECT_EQ(values, 3632u);
  // With 309 lists in total this leaves 16 closed ones, among them DetailLevelCodeType and
  // WarningLevelCodeType. Turning one row from open to closed lowers this number by 1 and leaves
  // the other two totals alone.
  EXPECT_EQ(open, 293u);
}

// The pattern, on generated classes: one open and one closed list, through their own accessors.
TEST(MerchantDataCodeLists, NullOpenAndClosedRules) {
  // The open list of the pair. It has four values, None, EveryDay, Weekdays and Weekends, which is
  // few enough to ask about each of them below.
  TeBayMD_DaysCodeType days(nullptr);
  EXPECT_TRUE(days.IsNull());
  // Asking a null object about a value throws; it does not answer false. None is an ordinary entry
  // of this list and has nothing to do with null, so even is_None cannot be used to find out
  // whether a value is present. The message names the concrete class.
  EXPECT_EQ(ThrownText([&] { (void)days.is_None(); }), "TeBayMD_DaysCodeType is Null");
  // Setting a value through its own accessor ends the null state, so the is_ calls that follow
  // answer instead of throwing.
  days.set_Weekdays();
  EXPECT_TRUE(days.is_Weekdays());
  EXPECT_FALSE(days.is_Weekends());
  // The text form is the table entry exactly as spelled there, which ties the accessor to the
  // right entry and not merely to some entry.
  EXPECT_EQ(days.GetW3CValue(), "Weekdays");
  // The spaces on both sides do not stop the text from matching its entry, so is_Weekdays holds
  // again. A closed list is stricter: further down, a single trailing space is enough to be
  // refused.
  days.SetW3CValue("  Weekdays  ");  // open: trimmed
  EXPECT_TRUE(days.is_Weekdays());
  // This text is in no entry of the table, yet the call succeeds. Callers of an open list must
  // therefore be ready for an object that has a value while none of its is_ accessors holds.
  days.SetW3CValue("Fortnightly");  // open: any text, and then no is_ answers true
  EXPECT_FALSE(days.IsNull());
  // The four calls cover the whole table of this list. They are evaluated before the loop starts
  // and would throw on a null object, so reaching the loop body also shows that unknown text
  // counts as a value.
  for (bool b : {days.is_None(), days.is_EveryDay(), days.is_Weekdays(), days.is_Weekends()})
    EXPECT_FALSE(b);
  days.SetW3CValue("");
  EXPECT_FALSE(days.IsNull());
  EXPECT_EQ(days.GetW3CValue(), "");

  // The closed list of the pair, with four values from Legacy to FailOnError. Here a text has to
  // be an entry of the table or the setter throws.
  TeBayMD_ErrorHandlingCodeType handling(nullptr);
  // Gives the object a known value first. The refusals below are then tested against something
  // that could be lost, which a null object would not show.
  handling.SetW3CValue("FailOnError");
  // Three ways to miss the table: the right word in the wrong case, the right word with a space
  // after it, and a word that is no entry at all. The first two show that a closed list compares
  // the text exactly as given, without folding case or trimming.
  for (std::string_view refused : {"failonerror", "FailOnError ", "Warning"}) {
    // Names the text under test in a failure message; otherwise the three passes could not be told
    // apart.
    SCOPED_TRACE(std::string(refused));
    // The expected message begins with a space, then gives the class name and the refused text
    // unchanged. For the second input it therefore ends in the space that caused the refusal. Code
    // that matches on this message has to keep both spaces.
    EXPECT_EQ(ThrownText([&] { handling.SetW3CValue(refused); }),
              " Enum Value Undefined - TeBayMD_ErrorHandlingCodeType : " + std::string(refused));
    // The setter throws before it touches the stored value. The value set ahead of the loop thus
    // survives three refusals in a row, and a caller may catch the exception and go on using the
    // object.
    EXPECT_TRUE(handling.is_FailOnError());  // the old value stays
  }
  // Moves to another value so that Clear has something to remove, and so that the accessor asked
  // afterwards is the one that held a moment before.
  handling.set_AllOrNothing();
  // Puts the object back into the state it had after construction, with no value at all. It does
  // not fall back to the first entry of the table or to an earlier value.
  handling.Clear();
  EXPECT_TRUE(handling.IsNull());
  // The same rule as for the open list: once null, even the accessor of the value just cleared
  // throws. The null rule does not depend on whether the list is open.
  EXPECT_EQ(ThrownText([&] { (void)handling.is_AllOrNothing(); }),
            "TeBayMD_ErrorHandlingCodeType is Null");

  // A second closed list, with only the entries Shopper and FullMarketPlaceParticipant. It shows
  // that the refusal and its message come from the shared pattern, with just the class name
  // changing.
  TeBayMD_BusinessRoleType role(nullptr);
  role.SetW3CValue("Shopper");
  // Buyer is a valid entry in other lists of this unit, for instance OrderRoleCodeType, but not in
  // this one. Each class checks against its own table only.
  EXPECT_EQ(ThrownText([&] { role.SetW3CValue("Buyer"); }),
            " Enum Value Undefined - TeBayMD_BusinessRoleType : Buyer");
  // Reads the surviving value as text, where the check on the previous list used an is_ accessor;
  // both views agree that a refused text changes nothing.
  EXPECT_EQ(role.GetW3CValue(), "Shopper");
}

// Values that are no identifier on their own still get their accessors.
TEST(MerchantDataCodeLists, DigitAndLowerCaseValuesHaveAccessors) {
  // The entries of this list are the digits 1 to 4. A digit cannot begin a C++ name, but it may
  // follow the set_ or is_ prefix, so the accessor is simply prefix plus value.
  TeBayMD_RecipientRelationCodeType relation(nullptr);
  relation.set_1();
  EXPECT_TRUE(relation.is_1());
  // Only the accessor carries the prefix; the text that is read back stays the bare digit.
  EXPECT_EQ(relation.GetW3CValue(), "1");
  TeBayMD_AddressOwnerCodeType owner(nullptr);
  // The entry keeps its lower-case first letter in the accessor name, so the spelling is set_eBay
  // and not a capitalised form.
  owner.set_eBay();
  EXPECT_TRUE(owner.is_eBay());
  TeBayMD_CountryCodeType country(nullptr);
  // ME is the last of 249 entries, so this also exercises the far end of a long table through a
  // pair of accessors.
  country.set_ME();
  EXPECT_TRUE(country.is_ME());
  TeBayMD_CurrencyCodeType currency(nullptr);
  // The currency list is open, so the lower-case text is accepted without an exception, where a
  // closed list would refuse it. Comparison still heeds case, which is why is_ATS stays false
  // until the exact entry is set.
  currency.SetW3CValue("ats");
  EXPECT_FALSE(currency.is_ATS());
  currency.set_ATS();
  EXPECT_TRUE(currency.is_ATS());
}

// This older edition differs from Trading's namesakes in five lists; each keeps its own table.
TEST(MerchantDataCodeLists, ListsThatDifferFromTradingKeepTheirOwnValues) {
  // Local to this test: a short name shared by both units and the number of values each unit's
  // table should have.
  struct Row {
    const char* name;
    std::size_t merchantData, trading;
  };
  // In each of these pairs the merchant-data table is the shorter one, by 42, 1, 1, 2 and 3 values
  // in the order listed. The merchant-data counts also stand in kLists, so a change to one of
  // these lists has to be made in both places.
  for (const Row& r : {Row{"AccountDetailEntryCodeType", 349, 391},
                       Row{"CancelReasonCodeType", 13, 14}, Row{"CurrencyCodeType", 175, 176},
                       Row{"SiteCodeType", 26, 28}, Row{"ValueTypeCodeType", 19, 22}}) {
    SCOPED_TRACE(r.name);
    // Both units are looked up through the same function, and only the prefix keeps the two
    // classes of one short name apart. The joined string is a temporary that ends with this
    // statement, while md goes on referring to the class metadata.
    const ClassInfo& md = InfoOf(std::string("TeBayMD_") + r.name);
    const ClassInfo& t = InfoOf(std::string("TeBayT_") + r.name);
    // Both sizes are pinned, not merely their difference, so a failure tells which of the two
    // units has changed.
    EXPECT_EQ(md.values.size(), r.merchantData);
    EXPECT_EQ(t.values.size(), r.trading);
    // Different sizes alone would not prove separate tables, since a view of 26 values and one of
    // 28 could begin at the same array. Comparing the start addresses rules that out.
    EXPECT_NE(md.values.data(), t.values.data());
  }
  // Equal texts, still two tables.
  EXPECT_NE(InfoOf("TeBayMD_BoldTitleCodeType").values.data(),
            InfoOf("TeBayMD_BorderCodeType").values.data());
  // Ties the end of the shortened table to a named entry, so that the list is known to stop at its
  // own last value and not merely to have the right length.
  EXPECT_EQ(InfoOf("TeBayMD_AccountDetailEntryCodeType").values.back(),
            "DepositProcessingFixedFeeCredit");
}

// LumoApi1's start-up took the counter to -1; a second start-up does nothing, and shut-down
// does its work only when the counter comes back to 0.
TEST(MerchantDataCodeLists, StartUpAndShutDownEachWorkOnce) {
  // Start-up counts down and shut-down counts up, and the result tells whether the call did the
  // work or only moved the counter. This test relies on finding the counter at -1, so tests that
  // run before it must leave start-up and shut-down calls in balance.
  EXPECT_FALSE(InitializeMerchantDataSchema());  // -2
  // Undoes the extra start-up above. The unit stays up because the first start-up is still
  // outstanding.
  EXPECT_FALSE(FinalizeMerchantDataSchema());    // -1
  // Balances the first start-up, so this is the one call of the four that really shuts the unit
  // down and reports true.
  EXPECT_TRUE(FinalizeMerchantDataSchema());     // 0
  // One shut-down more than there were start-ups is harmless: the counter passes 0, the work is
  // not done a second time and the call reports false.
  EXPECT_FALSE(FinalizeMerchantDataSchema());    // 1
  // Looking a class up by name still works after shut-down. Comparing addresses shows that the
  // lookup hands out the class's own Meta object and not a copy, so references taken from it stay
  // tied to that one object.
  EXPECT_EQ(&FindClass("TeBayMD_DaysCodeType"), &TeBayMD_DaysCodeType::Meta);
}

}  // namespace
}  // namespace lumo
