// BulkData against the loopback server: its header lines, call names and reply rule; BulkData
// and FileTransfer request documents checked against the published schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api1/exchange/eBayBulkData.h"
#include "api1/exchange/eBayFileTransfer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/XsdValidation.h"

namespace lumo {
namespace {

using test::LoopbackServer;
using test::Reply;

// The build must define LUMO_FIXTURES_DIR as a string literal; a std::string lets the schema paths
// below be joined with +.
const std::string kFixtures = LUMO_FIXTURES_DIR;

class BulkDataProbe : public TeBayBulkData {
public:
  using TeBayBulkData::TeBayBulkData;
  std::string xmlRequest() const { return std::string(FXMLRequestStream->View()); }
};

// These replies name no charset.
Reply Xml(std::string body) { return test::XmlReply(std::move(body), {}, "text/xml"); }

// Puts inner under a getJobStatusResponse root whatever call the test makes. Nothing is escaped,
// so inner must be well-formed XML.
std::string JobsReply(std::string_view inner) {
  return "<?xml version=\"1.0\"?><getJobStatusResponse xmlns=\"http://www.ebay.com/marketplace/services\">" +
         std::string(inner) + "</getJobStatusResponse>";
}

class BulkData : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::ClearProxyEnvironment(); }
  // Runs before each test on a fresh fixture object, so session changes in one test, such as the
  // emptied AppID, do not reach the next.
  void SetUp() override {
    bd.Session()->setAppID("app-2");
    bd.Session()->setToken("TOKEN-abc");
    bd.Session()->setGlobalID("EBAY-US");
    bd.Session()->setBulkDataUrl(server.Url("/BulkDataExchangeService"));
    bd.HTTP()->SetRetries(1);
    bd.HTTP()->SetTimeOut(10);
  }
  // Declared before bd and so destroyed after it: the server outlives the component that calls it.
  LoopbackServer server;
  BulkDataProbe bd{nullptr};
};

TEST_F(BulkData, HeaderLinesAndCallNames) {
  bd.getRecurringJobExecutionHistory().Request()->recurringJobId()->SetW3CValue("7");
  // The root names another call than the one made, and the call still succeeds: the ack decides
  // here.
  server.Queue(Xml(JobsReply("<ack>Success</ack>")));
  ASSERT_TRUE(bd.Call()) << bd.Error().EStr;
  EXPECT_EQ(bd.RequestType(), "getRecurringJobExecutionHistory");
  const auto sent = server.Requests().back();
  const std::vector<std::string> want = {
      "X-EBAY-SOA-OPERATION-NAME: getRecurringJobExecutionHistory", "X-EBAY-SOA-SERVICE-VERSION: 1.5.0",
      "X-EBAY-SOA-GLOBAL-ID: EBAY-US", "X-EBAY-SOA-SECURITY-TOKEN: TOKEN-abc", "Content-Type: text/xml"};
  // Finding the first wanted line and comparing the run of five from there checks order and
  // adjacency as well as text. Other header lines may come before or after the run.
  auto at = std::find(sent.headers.begin(), sent.headers.end(), want.front());
  ASSERT_NE(at, sent.headers.end());
  EXPECT_EQ(std::vector<std::string>(at, std::min(at + 5, sent.headers.end())), want);
  EXPECT_NE(sent.body.find("<getRecurringJobExecutionHistoryRequest xmlns=\"http://www.ebay.com/marketplace/services\">"),
            std::string::npos)
      << sent.body;
  EXPECT_EQ(bd.Version().substr(bd.Version().size() - 5), "1.5.0");

  // The session needs its AppID and BulkDataUrl, not its token.
  bd.Session()->setToken("");
  server.Queue(Xml(JobsReply("<ack>Success</ack>")));
  EXPECT_TRUE(bd.Call());
  // Without an AppID the call is refused with entry 9 before anything is sent. The count stays at
  // 2, for the first call and the one without a token, so no reply is queued for this one.
  bd.Session()->setAppID("");
  EXPECT_FALSE(bd.Call());
  EXPECT_EQ(bd.Error().EStr, ErrorTable(9).EStr);
  EXPECT_EQ(server.RequestCount(), 2);
}

TEST_F(BulkData, RepliesReadIntoTheirClasses) {
  auto* rq = bd.getJobStatus().Request();
  rq->jobId()->SetW3CValue("5000");
  // A Warning ack still makes Call return true, yet Error is filled: entry 8 with the service's
  // message after it, here ending in " : Slow". The errorId 007 loses its leading zeros, so ECode
  // is "7".
  server.Queue(Xml(JobsReply("<ack>Warning</ack><errorMessage><error><errorId>007</errorId><message>Slow</message>"
                             "</error></errorMessage><jobProfile><jobId>5000</jobId><jobStatus>Completed</jobStatus>"
                             "<percentComplete>100.0</percentComplete><fileReferenceId>6000</fileReferenceId>"
                             "</jobProfile>")));
  EXPECT_TRUE(bd.Call());
  EXPECT_EQ(bd.Error().EStr, ErrorTable(8).EStr + " : Slow");
  EXPECT_EQ(bd.Error().ECode, "7");
  TeBayBD_GetJobStatusResponse* rs = bd.getJobStatus().Response();
  ASSERT_EQ(rs->jobProfile()->Count(), 1);
  EXPECT_EQ(rs->jobProfile()->Get(0)->jobStatus()->GetW3CValue(), "Completed");
  EXPECT_EQ(rs->jobProfile()->Get(0)->fileReferenceId()->GetW3CValue(), "6000");

  // The ack is matched by exact case: "success" does not count as Success, and the call fails.
  server.Queue(Xml(JobsReply("<ack>success</ack>")));
  EXPECT_FALSE(bd.Call());
  // With no ack at all the error is entry 12, followed by the call name.
  server.Queue(Xml(JobsReply("<version>1.5.0</version>")));
  EXPECT_FALSE(bd.Call());
  EXPECT_EQ(bd.Error().EStr, ErrorTable(12).EStr + " : getJobStatus");
}

// Requests as written by the library, each checked as the schema's element of its name.
TEST(ExchangeDocuments, RequestsValidateAgainstThePublishedSchemas) {
  const std::string bulkXsd = kFixtures + "/schemas/BulkDataExchange.xsd";
  const std::string ftXsd = kFixtures + "/schemas/FileTransfer.xsd";
  if (!std::filesystem::exists(bulkXsd) || !std::filesystem::exists(ftXsd)) GTEST_SKIP() << "XSDs missing";
  LoopbackServer server;
  test::ClearProxyEnvironment();
  // One reply serves all the calls below. Its root r belongs to none of them, which the checked
  // calls accept as long as the ack is Success.
  Reply ok = Xml("<?xml version=\"1.0\"?><r xmlns=\"http://www.ebay.com/marketplace/services\"><ack>Success</ack></r>");
  server.SetDefaultReply(ok);

  BulkDataProbe bd(nullptr);
  bd.Session()->setAppID("a");
  bd.Session()->setBulkDataUrl(server.Url("/b"));
  // Sends whichever call was selected last; what only labels the trace, so each request must be
  // filled right before its own check. A failed ASSERT_TRUE leaves just this lambda, and the calls
  // after it are still tried.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(bd.Call()) << bd.Error().EStr;
    const auto errors = test::ValidateXml(bd.xmlRequest(), bulkXsd);
    // gtest evaluates the streamed text only on failure, so errors.front() is not reached with an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front() << "\n" << bd.xmlRequest();
  };
  auto* create = bd.createUploadJob().Request();
  create->uploadJobType()->SetW3CValue("AddFixedPriceItem");
  create->UUID()->SetW3CValue("f1d2d2f9-24f4-4a8b-9c6e-1b1c2a3d4e5f");
  create->fileType()->SetW3CValue("XML");
  check("createUploadJob");
  auto* start = bd.startDownloadJob().Request();
  start->downloadJobType()->SetW3CValue("ActiveInventoryReport");
  start->UUID()->SetW3CValue("u-2");
  start->downloadRequestFilter()->activeInventoryReportFilter()->includeListingType()->set_AuctionAndFixedPrice();
  start->downloadRequestFilter()->activeInventoryReportFilter()->fixedPriceItemDetails()->includeVariations()->SetW3CValue("true");
  check("startDownloadJob");
  auto* history = bd.getRecurringJobExecutionHistory().Request();
  history->startTime()->SetW3CValue("2026-01-01T00:00:00.000Z");
  history->endTime()->SetW3CValue("2026-02-01T00:00:00.000Z");
  history->recurringJobId()->SetW3CValue("9");
  history->jobStatus()->New()->SetW3CValue("Completed");
  check("getRecurringJobExecutionHistory");

  class FTProbe : public TeBayFileTransfer {
  public:
    using TeBayFileTransfer::TeBayFileTransfer;
    std::string xmlRequest() const { return std::string(FXMLRequestStream->View()); }
  } ft(nullptr);
  ft.Session()->setAppID("a");
  ft.Session()->setFileTransferUrl(server.Url("/f"));
  auto* up = ft.uploadFile().Request();
  up->taskReferenceId()->SetW3CValue("1");
  up->fileReferenceId()->SetW3CValue("2");
  up->fileAttachment()->Size()->SetW3CValue("4");
  up->fileAttachment()->Data()->LoadFromString("data");
  ASSERT_TRUE(ft.Call()) << ft.Error().EStr;
  auto errors = test::ValidateXml(ft.xmlRequest(), ftXsd);
  EXPECT_TRUE(errors.empty()) << errors.front() << "\n" << ft.xmlRequest();
  auto* down = ft.downloadFile().Request();
  down->taskReferenceId()->SetW3CValue("1");
  down->fileReferenceId()->SetW3CValue("2");
  // The result is left unchecked: the default reply says Success but carries no archive part,
  // which a download counts as a failure. The request is written before the reply is read, so it
  // can still be validated.
  ft.Call();
  errors = test::ValidateXml(ft.xmlRequest(), ftXsd);
  EXPECT_TRUE(errors.empty()) << errors.front() << "\n" << ft.xmlRequest();
}

}  // namespace
}  // namespace lumo
