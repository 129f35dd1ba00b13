// Real Trading replies read into response objects, and written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "api1/trading/eBayTradingAPI.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

const std::filesystem::path kReplies = std::filesystem::path(LUMO_FIXTURES_DIR) / "replies";

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. It looks for the folder only, not for the single files.
#define LUMO_NEED_REPLIES()                                                               \
  if (!std::filesystem::is_directory(kReplies))                                          \
  GTEST_SKIP() << "fixtures folder " << kReplies.string()                                 \
               << " is absent (set LUMO_FIXTURES_DIR): real replies not checked"

// The caller picks the response class that fits the file. The object is made without an owner, so
// the returned pointer is its one holder.
template <class T>
std::unique_ptr<T> Read(const char* file) {
  auto r = std::make_unique<T>(nullptr);
  r->LoadFromFile((kReplies / file).string());
  return r;
}

// The writer's text read into a fresh object holds the same, and writes the same text again.
template <class T>
std::string ExpectRoundTrip(const T& r) {
  // Both writes use the same arguments, otherwise the two texts could not be compared.
  const std::string text = r.ToUnicodeString("", true, false);
  // A fresh object is read into, so a value the writer dropped cannot be hidden by one left from
  // before.
  T again(nullptr);
  again.FromUnicodeString(text);
  // The dumps compare what the objects hold and the next check compares what they write. A value
  // lost on the way shows in the first, an unstable writer in the second.
  EXPECT_EQ(test::Dump(again), test::Dump(r));
  EXPECT_EQ(again.ToUnicodeString("", true, false), text);
  return text;
}

// Gives the stored text and not a converted number, so the digits and the form of a date can be
// compared exactly.
std::string Text(const TXWSDLType* v) { return v->GetW3CValue(); }

// The schema has no call of its own for these acknowledgement replies: the envelope type
// common to every response takes them.
TEST(TradingReplies, OfficialTimeSuccessWarningAndFailure) {
  LUMO_NEED_REPLIES();
  {
    auto r = Read<TeBayT_AbstractResponseType>("official_time_success.xml");
    EXPECT_TRUE(r->Ack()->is_Success());
    EXPECT_EQ(Text(r->Timestamp()), "2006-07-05T14:23:03.399Z");
    EXPECT_EQ(Text(r->Version()), "467");
    EXPECT_EQ(Text(r->Build()), "e467_core_Bundled_3145691_R1");
    // A part missing from the reply still has its object: an array with no elements, or a value
    // that is null. That is why the getters can be chained without null checks.
    EXPECT_EQ(r->Errors()->Count(), 0);
    EXPECT_TRUE(r->CorrelationID()->IsNull());
    ExpectRoundTrip(*r);
  }
  {
    auto r = Read<TeBayT_AbstractResponseType>("official_time_failure.xml");
    EXPECT_TRUE(r->Ack()->is_Failure());
    // Asserted before Get(0), which needs an element to be there.
    ASSERT_EQ(r->Errors()->Count(), 1);
    TeBayT_ErrorType* e = r->Errors()->Get(0);
    EXPECT_EQ(e->ClassName(), "TeBayT_ErrorType");
    EXPECT_EQ(e->ErrorClassification()->GetW3CValue(), "SystemError");
    // This reply classifies its error and gives neither a message nor a code, and both must stay
    // null rather than become empty text or zero.
    EXPECT_TRUE(e->ShortMessage()->IsNull());
    EXPECT_TRUE(e->ErrorCode()->IsNull());
    ExpectRoundTrip(*r);
  }
  {
    auto r = Read<TeBayT_AbstractResponseType>("official_time_warning.xml");
    EXPECT_TRUE(r->Ack()->is_Warning());
    ASSERT_EQ(r->Errors()->Count(), 2);
    // The two warnings differ only in the element they complain about, which appears in the
    // message and again as the parameter's value.
    const char* names[] = {"Item", "Hotdog"};
    for (int i = 0; i < 2; ++i) {
      TeBayT_ErrorType* e = r->Errors()->Get(i);
      // The object holds plain "<" and ">"; escaping belongs to the XML text.
      EXPECT_EQ(Text(e->ShortMessage()),
                std::string("Unrecognized element <") + names[i] + "> in SOAP request.");
      EXPECT_EQ(Text(e->ErrorCode()), "21927");
      EXPECT_TRUE(e->SeverityCode()->is_Warning());
      EXPECT_TRUE(e->ErrorClassification()->is_RequestError());
      ASSERT_EQ(e->ErrorParameters()->Count(), 1);
      TeBayT_ErrorParameterType* p = e->ErrorParameters()->Get(0);
      EXPECT_EQ(Text(p->ParamID()), "0");
      EXPECT_EQ(Text(p->Value()), names[i]);
    }
    const std::string text = ExpectRoundTrip(*r);
    // ParamID has to be written as an attribute and Value as a child element, though both are read
    // through the same kind of getter.
    EXPECT_NE(text.find("<ErrorParameters ParamID=\"0\"><Value>Hotdog</Value></ErrorParameters>"),
              std::string::npos)
        << text;
  }
}

TEST(TradingReplies, VerifyAddItemFeesAndFailure) {
  LUMO_NEED_REPLIES();
  {
    auto r = Read<TeBayT_VerifyAddItemResponse>("verify_add_item.xml");
    EXPECT_TRUE(r->Ack()->is_Success());
    EXPECT_EQ(Text(r->ItemID()), "0");
    // Three levels share a name: Fees holds the array Fee, and each element of it has an amount
    // that is again called Fee.
    TeBayT_FeeType_Array* fees = r->Fees()->Fee();
    ASSERT_EQ(fees->Count(), 24);
    EXPECT_EQ(Text(fees->Get(0)->_Name()), "AuctionLengthFee");  // element Name, property _Name
    // The eleventh of the 24 fees, chosen because its amount is not zero.
    TeBayT_FeeType* insertion = fees->Get(10);
    EXPECT_EQ(Text(insertion->_Name()), "InsertionFee");
    EXPECT_DOUBLE_EQ(insertion->Fee()->GetValue(), 0.35);
    EXPECT_TRUE(insertion->Fee()->currencyID()->is_USD());
    EXPECT_EQ(Text(fees->Last()->_Name()), "ProPackPlusBundleFee");
    const std::string text = ExpectRoundTrip(*r);
    // The outer Fee is the array element and the inner one its amount, with the currency as
    // attribute. The property _Name goes out as Name.
    EXPECT_NE(text.find("<Fee><Name>InsertionFee</Name><Fee currencyID=\"USD\">0.35</Fee></Fee>"),
              std::string::npos)
        << text;
    // Searches the whole text, so the underscore form may not appear for any of the fees.
    EXPECT_EQ(text.find("_Name"), std::string::npos);
  }
  {
    auto r = Read<TeBayT_VerifyAddItemResponse>("verify_add_item_failure.xml");
    EXPECT_TRUE(r->Ack()->is_Failure());
    // The failure reply has no timestamp, and its absence must not stop the errors from being
    // read.
    EXPECT_TRUE(r->Timestamp()->IsNull());
    ASSERT_EQ(r->Errors()->Count(), 1);
    TeBayT_ErrorType* e = r->Errors()->Get(0);
    EXPECT_EQ(Text(e->ShortMessage()), "Input data is invalid.");
    EXPECT_EQ(Text(e->LongMessage()),
              "Input data for tag <Item.Currency> is invalid or missing. Please check API "
              "documentation.");
    EXPECT_EQ(Text(e->ErrorCode()), "37");
    EXPECT_TRUE(e->SeverityCode()->is_Error());
    EXPECT_EQ(Text(e->ErrorParameters()->Get(0)->Value()), "Item.Currency");
    ExpectRoundTrip(*r);
  }
}

TEST(TradingReplies, GetMyeBayBuyingFillsListsOfItemsAndTransactions) {
  LUMO_NEED_REPLIES();
  auto r = Read<TeBayT_GetMyeBayBuyingResponse>("GetMyeBayBuyingResponse2.xml");
  EXPECT_TRUE(r->Ack()->is_Success());
  EXPECT_EQ(Text(r->Version()), "745");
  EXPECT_TRUE(r->CorrelationID()->IsNull());  // <CorrelationID></CorrelationID> holds no text

  // WatchList and ItemArray are single objects; the repeated element is Item, so the array is
  // found one getter further down.
  TeBayT_ItemType_Array* watch = r->WatchList()->ItemArray()->Item();
  ASSERT_EQ(watch->Count(), 23);
  TeBayT_ItemType* first = watch->Get(0);
  EXPECT_EQ(Text(first->ItemID()), "110763457898");
  EXPECT_EQ(Text(first->ListingDetails()->StartTime()), "2011-10-24T17:34:38.000Z");
  EXPECT_EQ(Text(first->ListingDetails()->ViewItemURL()),  // stored trimmed
            "http://www.ebay.com/itm/American-Motorcycle-1902-Established-t-shirts-/110763457898");
  EXPECT_TRUE(first->ListingType()->is_Chinese());
  // GetValue returns the converted number, while Text in the next line returns the characters.
  EXPECT_EQ(first->Seller()->FeedbackScore()->GetValue(), 31);
  EXPECT_EQ(Text(first->Seller()->UserID()), "diecastpeople29");
  EXPECT_DOUBLE_EQ(first->SellingStatus()->CurrentPrice()->GetValue(), 99.99);
  EXPECT_EQ(Text(first->SellingStatus()->CurrentPrice()->currencyID()), "USD");
  ASSERT_EQ(first->ShippingDetails()->ShippingServiceOptions()->Count(), 1);
  EXPECT_EQ(Text(first->ShippingDetails()->ShippingServiceOptions()->Get(0)->ShippingServiceCost()),
            "9.99");
  EXPECT_TRUE(first->Site()->is_US());
  EXPECT_EQ(Text(first->TimeLeft()), "P1DT14H58M56S");
  EXPECT_EQ(first->QuantityAvailable()->GetValue(), 1);
  EXPECT_EQ(Text(first->PictureDetails()->GalleryURL()),
            "http://thumbs.ebaystatic.com/pict/1107634578986464_1.jpg");
  EXPECT_EQ(r->WatchList()->PaginationResult()->TotalNumberOfEntries()->IsNull(), false);

  // With the 23 watched items these lists make 23 + 2 + 1 + 4 = 30; the two won transactions bring
  // one item each, which gives the 32 counted below.
  EXPECT_EQ(r->BidList()->ItemArray()->Item()->Count(), 2);
  EXPECT_EQ(r->BestOfferList()->ItemArray()->Item()->Count(), 1);
  EXPECT_EQ(r->LostList()->ItemArray()->Item()->Count(), 4);
  TeBayT_OrderTransactionType_Array* won = r->WonList()->OrderTransactionArray()->OrderTransaction();
  ASSERT_EQ(won->Count(), 2);
  TeBayT_TransactionType* t = won->Get(0)->Transaction();
  EXPECT_EQ(Text(t->CreatedDate()), "2011-09-08T16:16:24.000Z");
  EXPECT_EQ(Text(t->Item()->ItemID()), "250888486629");
  EXPECT_DOUBLE_EQ(t->Item()->BiddingDetails()->MaxBid()->GetValue(), 0.01);
  EXPECT_EQ(t->QuantityPurchased()->GetValue(), 1);
  EXPECT_EQ(Text(t->Status()->PaymentHoldStatus()), "None");
  EXPECT_EQ(Text(t->TotalTransactionPrice()), "0.01");
  // An entry can carry a transaction or an order. This one has a transaction, so its Order object
  // exists but is null.
  EXPECT_TRUE(won->Get(0)->Order()->IsNull());

  // TotalAvailable is a number stated in the reply and Count is how many elements were read; the
  // two must agree, here 4 and 4, then 12 and 12.
  EXPECT_EQ(r->FavoriteSearches()->TotalAvailable()->GetValue(), 4);
  EXPECT_EQ(r->FavoriteSearches()->FavoriteSearch()->Count(), 4);
  EXPECT_EQ(r->FavoriteSellers()->TotalAvailable()->GetValue(), 12);
  ASSERT_EQ(r->FavoriteSellers()->FavoriteSeller()->Count(), 12);
  EXPECT_EQ(Text(r->FavoriteSellers()->FavoriteSeller()->Get(0)->UserID()), "deniseromanow");

  // 32 items and 2 transactions, each with its whole tree built.
  EXPECT_GT(test::CountObjects(*r), 32u * 954u + 2u * 1942u);
  ExpectRoundTrip(*r);
}

TEST(TradingReplies, GetMyeBaySellingFillsTheSoldList) {
  LUMO_NEED_REPLIES();
  auto r = Read<TeBayT_GetMyeBaySellingResponse>("GetMyeBaySellingResponse1.xml");
  EXPECT_TRUE(r->Ack()->is_Success());
  EXPECT_EQ(Text(r->Timestamp()), "2011-10-28T00:45:17.046Z");
  // The sold list uses the same array class as the won list of the buying reply, so both go
  // through the same reading code.
  TeBayT_OrderTransactionType_Array* sold = r->SoldList()->OrderTransactionArray()->OrderTransaction();
  ASSERT_EQ(sold->Count(), 3);
  TeBayT_TransactionType* t = sold->Get(0)->Transaction();
  EXPECT_EQ(Text(t->Buyer()->Email()), "bellindira@yahoo.com");
  EXPECT_EQ(Text(t->Buyer()->UserID()), "bcastillo");
  EXPECT_EQ(Text(t->Buyer()->BuyerInfo()->ShippingAddress()->Country()), "CR");
  // Compared as text, because a postal code is a label and not a quantity.
  EXPECT_EQ(Text(t->Buyer()->BuyerInfo()->ShippingAddress()->PostalCode()), "10301");
  EXPECT_EQ(Text(t->Item()->ItemID()), "180718841864");
  EXPECT_DOUBLE_EQ(t->Item()->ReservePrice()->GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(t->Item()->SellingStatus()->CurrentPrice()->GetValue(), 0.99);
  EXPECT_EQ(Text(t->SellerPaidStatus()), "MarkedAsPaid");
  EXPECT_EQ(Text(t->PaidTime()), "2011-09-02T01:31:24.000Z");
  // Only the presence of the total is checked here, not its value.
  EXPECT_EQ(r->SoldList()->PaginationResult()->TotalNumberOfEntries()->IsNull(), false);
  // Comes last, so that a wrongly read field is first reported by name above.
  ExpectRoundTrip(*r);
}

}  // namespace
}  // namespace lumo
