// The FileTransfer and BulkData schema models: IDs, what registers, trees, closed lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api1/exchange/eBayBulkDataAPI.h"
#include "api1/exchange/eBayFileTransferAPI.h"
#include "core/model/uLUMOMSXML3.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using test::Make;

// Looks a class up by its registered name. An unregistered name throws EClassNotFound instead of
// giving some default ID.
unsigned IdOf(std::string_view name) { return static_cast<const ClassInfo&>(FindClass(name)).id; }

TEST(ExchangeModels, IdsAndRegistration) {
  // Both count and order are pinned: array classes close the list, so registering a class or
  // moving one can fail these checks.
  const auto ft = test::RegisteredNames("TeBayFT_");
  ASSERT_EQ(ft.size(), 30u);
  EXPECT_EQ(ft.front(), "TeBayFT_string");
  EXPECT_EQ(std::vector<std::string_view>(ft.end() - 2, ft.end()),
            (std::vector<std::string_view>{"TeBayFT_ErrorParameter_Array", "TeBayFT_ErrorData_Array"}));
  const auto bd = test::RegisteredNames("TeBayBD_");
  ASSERT_EQ(bd.size(), 82u);
  EXPECT_EQ(std::vector<std::string_view>(bd.end() - 6, bd.end()),
            (std::vector<std::string_view>{"TeBayBD_token_Array", "TeBayBD_ErrorParameter_Array",
                                           "TeBayBD_ErrorData_Array", "TeBayBD_JobStatus_Array",
                                           "TeBayBD_JobProfile_Array", "TeBayBD_RecurringJobDetail_Array"}));
  struct Row {
    const char* name;
    unsigned id;
  };
  for (const Row& r : {Row{"TeBayFT_string", 13500}, Row{"TeBayFT_positiveInteger", 13528},
                       Row{"TeBayFT_AckValue", 13530}, Row{"TeBayFT_FileAttachment", 13550},
                       Row{"TeBayFT_UploadFileResponse", 13554}, Row{"TeBayBD_BaseServiceRequest", 13028},
                       Row{"TeBayBD_BaseServiceResponse", 13032}, Row{"TeBayBD_AckValue", 13040},
                       Row{"TeBayBD_base64Binary", 13026}, Row{"TeBayBD_WeeklyRecurrence", 13150}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(IdOf(r.name), r.id);
  }
  // Arrays no property holds are not registered, but exist with the paired ID.
  EXPECT_EQ(TeBayFT_UploadFileResponse_Array(nullptr).getRTTIID(), 13555);
  // A class's array takes the next ID: TeBayBD_WeeklyRecurrence is 13150 in the table above, so
  // its array is 13151.
  EXPECT_EQ(TeBayBD_WeeklyRecurrence_Array(nullptr).getRTTIID(), 13151);
  EXPECT_THROW(FindClass("TeBayBD_WeeklyRecurrence_Array"), EClassNotFound);
}

TEST(ExchangeModels, FreshTrees) {
  struct Row {
    const char* name;
    std::size_t objects;
  };
  // The count includes the root, so a request without children gives 1. TeBayBD_JobProfile is
  // itself plus ten objects below it; a fresh TeBayBD_GetJobsResponse, with 7, therefore cannot
  // already hold a profile.
  for (const Row& r : {Row{"TeBayBD_StartDownloadJobRequest", 42}, Row{"TeBayBD_CreateRecurringJobRequest", 18},
                       Row{"TeBayBD_JobProfile", 11}, Row{"TeBayBD_GetJobsResponse", 7},
                       Row{"TeBayBD_GetRecurringJobsRequest", 1}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(test::CountObjects(*Make(r.name)), r.objects);
  }
  TeBayFT_UploadFileRequest up(nullptr);
  // The child objects exist from construction on, but hold no value yet: IsNull tells an unset
  // value, not a missing object.
  EXPECT_TRUE(up.fileFormat()->IsNull());
  EXPECT_TRUE(up.fileAttachment()->Size()->IsNull());
  EXPECT_TRUE(up.fileAttachment()->Data()->IsNull());
  TeBayBD_JobProfile_Array jobs(nullptr);
  EXPECT_EQ(test::CountObjects(*jobs.New()), 11u);
}

TEST(ExchangeModels, ClosedListsAndPlainStrings) {
  TeBayBD_ListingType half(nullptr);
  half.set_Half();
  EXPECT_TRUE(half.is_Half());
  // Caught by hand because the exact text matters, including its leading blank.
  try {
    half.SetW3CValue("Auction");
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), " Enum Value Undefined - TeBayBD_ListingType : Auction");
  }
  // The refused value leaves the earlier one in place.
  EXPECT_EQ(half.GetW3CValue(), "Half");
  TeBayBD_OrderStatusTypes status(nullptr);
  status.set_Cancelled();
  EXPECT_TRUE(status.is_Cancelled());
  EXPECT_FALSE(status.is_Completed());
  EXPECT_THROW(status.SetW3CValue("cancelled"), Exception);
  TeBayFT_AckValue ack(nullptr);
  // TeBayFT_AckValue is a plain string, not a closed list: a value in the wrong case is taken, and
  // a throw here would fail the test.
  ack.SetW3CValue("success");
  TeBayBD_JobStatus job(nullptr);
  // An empty string is still a value, so the object is no longer null.
  job.SetW3CValue("");
  EXPECT_FALSE(job.IsNull());
}

TEST(ExchangeModels, ErrorParameterNameIsAnAttribute) {
  TeBayBD_ErrorData error(nullptr);
  error.errorId()->SetW3CValue("5");
  error.message()->SetW3CValue("m");
  error.domain()->SetW3CValue("d");
  TeBayBD_ErrorParameter* p = error.parameter()->New();
  p->SetW3CValue("V");
  p->_name()->SetW3CValue("N");
  TLUMOXml xml;
  // Elements come out in the class's order, not the order they were set: domain was set last but
  // is written before message. The _name child becomes the attribute name, and the parameter's own
  // value its text.
  const std::string text = xml.XWSDLObjectToWideString(error, "error", false, false);
  EXPECT_NE(text.find("<errorId>5</errorId><domain>d</domain><message>m</message><parameter name=\"N\">V</parameter>"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace lumo
