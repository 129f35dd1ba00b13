// FileTransfer against the loopback server: the XOP upload package byte for byte, the packing
// rules, the download package split and unpacked, and what a hostile or broken package gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "api1/exchange/eBayFileTransfer.h"
#include "core/engine/eBayWinInetHTTPLayer.h"
#include "core/model/uLUMOZip.h"
#include "platform/http/HttpEngine.h"
#include "tests/engine/TempDir.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MessagePump.h"

namespace lumo {
namespace {

using test::LoopbackServer;
using test::Reply;

// The reference as the writer puts it: the prefix declared on the element itself.
const std::string kXop = "<xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:urn:uuid:4A51606E0C0D1\"/>";

class FileTransferProbe : public TeBayFileTransfer {
public:
  using TeBayFileTransfer::TeBayFileTransfer;
  std::string xmlRequest() const { return std::string(FXMLRequestStream->View()); }
  std::string xmlResponse() const { return std::string(FXMLResponseStream->View()); }
};

// The default transport, telling the test each time a reply has come in whole: whatever the call
// does after that is the engine's own work on the reply.
class ReplyInHTTPLayer : public TeBayWinInetHTTPLayer {
  LUMO_COMPONENT(ReplyInHTTPLayer, TeBayWinInetHTTPLayer)
public:
  using TeBayWinInetHTTPLayer::TeBayWinInetHTTPLayer;
  bool Call(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
            std::uint16_t MaxRetries, TLUMOError& Err, const std::atomic<bool>* PAbort) override {
    const bool ok = TeBayWinInetHTTPLayer::Call(URL, Method, Compression, TimeoutSec, MaxRetries, Err, PAbort);
    arrived.release();
    return ok;
  }
  static inline std::binary_semaphore arrived{0};
};
LUMO_COMPONENT_IMPL(ReplyInHTTPLayer, TeBayWinInetHTTPLayer)

// A zip archive of the given entries, as the core writes it.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  TLUMOZipArchive zip;
  for (const auto& [name, content] : entries) {
    TMemoryStream s;
    s.Assign(content);
    zip.AddFile(name, s, 0);
  }
  TMemoryStream out;
  zip.SaveToStream(out);
  return out.ToString();
}

std::string Unzipped(const std::string& archive, int entry = 0) {
  TMemoryStream in;
  in.Assign(archive);
  TLUMOZipArchive zip;
  zip.LoadFromStream(in);
  TMemoryStream out;
  zip.Files().Objects(entry)->GetUncompressedStream(out);
  return out.ToString();
}

std::string DownloadXml(std::string_view ack, std::string_view extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><downloadFileResponse xmlns=\"http://www.ebay.com/marketplace/services\">"
         "<ack>" + std::string(ack) + "</ack>" + std::string(extra) + "<version>1.1.0</version>"
         "<fileAttachment><Size>999</Size><Data><xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" "
         "href=\"cid:urn:uuid:F1\"/></Data></fileAttachment></downloadFileResponse>";
}

// The package the service sends for a download: the XML part, then the archive.
std::string Package(const std::string& xml, const std::string& archive, const std::string& boundary = "uuid:8ab6") {
  return "--" + boundary + "\r\nContent-Type: application/xop+xml; charset=utf-8; type=\"text/xml\"\r\n"
         "Content-Transfer-Encoding: binary\r\nContent-ID: <0.urn:uuid:F0>\r\n\r\n" + xml +
         "\r\n--" + boundary + "\r\nContent-Type: application/zip\r\nContent-Transfer-Encoding: binary\r\n"
         "Content-ID: <urn:uuid:F1>\r\n\r\n" + archive + "\r\n--" + boundary + "--";
}

// A reply built against the package split: a first line of "--" and `line` letters, the
// first part's blank line, then letters up to `size` bytes in all.
std::string LongDelimiterReply(std::size_t line, std::size_t size) {
  std::string r = "--" + std::string(line, 'a') + "\r\n\r\n";
  r.resize(size, 'a');
  return r;
}

// A bounded delimiter line, then near misses of it up to `size` bytes: each one a CR LF and the
// delimiter with its last letter changed, so a search has to look at every one.
std::string NearMissReply(std::size_t size) {
  const std::string boundary(70, 'a');
  std::string r = "--" + boundary + "\r\nContent-Type: application/xop+xml\r\n\r\n";
  const std::string miss = "\r\n--" + boundary.substr(1) + "b";
  while (r.size() < size) r += miss;
  return r;
}

Reply Raw(std::string body) {
  Reply r;
  r.headers.push_back("Content-Type: multipart/related");
  r.body = std::move(body);
  return r;
}

class FileTransfer : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::ClearProxyEnvironment(); }
  void SetUp() override {
    ft.Session()->setAppID("app-2");
    ft.Session()->setToken("TOKEN-abc");
    ft.Session()->setGlobalID("EBAY-US");
    ft.Session()->setFileTransferUrl(server.Url("/FileTransferService"));
    ft.HTTP()->SetRetries(1);
    ft.HTTP()->SetTimeOut(10);
  }
  // The last request's attachment part: what follows the file part's headers, up to the close.
  std::string SentAttachment() {
    const std::string body = server.Requests().back().body;
    const std::string head = "Content-ID: <urn:uuid:4A51606E0C0D1>\r\n\r\n";
    const auto at = body.find(head);
    const std::string tail = "\r\n--MIME_boundary--";
    if (at == std::string::npos || !body.ends_with(tail)) return "(no attachment part)";
    return body.substr(at + head.size(), body.size() - tail.size() - at - head.size());
  }
  std::string UploadOk() {
    return "<?xml version=\"1.0\"?><uploadFileResponse xmlns=\"http://www.ebay.com/marketplace/services\">"
           "<ack>Success</ack></uploadFileResponse>";
  }

  LoopbackServer server;
  FileTransferProbe ft{nullptr};
  test::TempDir dir;
};

TEST_F(FileTransfer, UploadIsAnXopPackageByteForByte) {
  auto* rq = ft.uploadFile().Request();
  rq->taskReferenceId()->SetW3CValue("50000001");
  rq->fileReferenceId()->SetW3CValue("50000002");
  rq->fileAttachment()->Data()->LoadFromString("<BulkDataExchangeRequests/>");
  TeBayFT_base64Binary* mine = rq->fileAttachment()->Data();
  server.Queue(Raw(UploadOk()));
  ASSERT_TRUE(ft.Call()) << ft.Error().EStr;

  const auto sent = server.Requests().back();
  const std::vector<std::string> want = {
      "X-EBAY-SOA-OPERATION-NAME: uploadFile", "X-EBAY-SOA-SERVICE-VERSION: 1.1.0",
      "X-EBAY-SOA-GLOBAL-ID: EBAY-US", "X-EBAY-SOA-SECURITY-TOKEN: TOKEN-abc",
      "Content-Type: multipart/related; boundary=MIME_boundary; type=\"application/xop+xml\"; "
      "start=\"<0.urn:uuid:4A515E9048570>\"; start-info=\"text/xml\""};
  auto at = std::find(sent.headers.begin(), sent.headers.end(), want.front());
  ASSERT_NE(at, sent.headers.end());
  EXPECT_EQ(std::vector<std::string>(at, std::min(at + 5, sent.headers.end())), want);

  const std::string xml = ft.xmlRequest();
  EXPECT_NE(xml.find("<fileFormat>gzip</fileFormat>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Data>" + kXop + "</Data>"), std::string::npos) << xml;
  const std::string archive = Zip({{"", "<BulkDataExchangeRequests/>"}});
  const std::string expected =
      "--MIME_boundary\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"text/xml; charset=UTF-8\"\r\n"
      "Content-Transfer-Encoding: binary\r\nContent-ID: <0.urn:uuid:4A515E9048570>\r\n\r\n" + xml +
      "\r\n--MIME_boundary\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n"
      "Content-ID: <urn:uuid:4A51606E0C0D1>\r\n\r\n";
  ASSERT_TRUE(sent.body.starts_with(expected)) << sent.body.substr(0, 600);
  EXPECT_TRUE(sent.body.ends_with("\r\n--MIME_boundary--"));
  EXPECT_EQ(Unzipped(SentAttachment()), "<BulkDataExchangeRequests/>");
  // The caller's own Data object is back, with its bytes.
  EXPECT_EQ(rq->fileAttachment()->Data(), mine);
  EXPECT_EQ(mine->Value().ToString(), "<BulkDataExchangeRequests/>");
}

TEST_F(FileTransfer, PackingRules) {
  const std::string plain = dir / "items.xml", zipped = dir / "items.zip";
  test::WriteFile(plain, "<items/>");
  test::WriteFile(zipped, Zip({{"inner.xml", "<inner/>"}}));
  struct Case {
    const char* what;
    std::string bytes;      // loaded into Data (empty: given by name only)
    std::string fileName;   // Data's FileName
    const char* format;     // fileFormat before the call; nullptr: null
    std::string entryName;  // "": sent unchanged, compared with `sentAs`
    std::string sentAs;
  };
  const Case cases[] = {
      {"bytes without a name", "<x/>", "", nullptr, "-", ""},
      {"bytes declared ZIP with blanks", "PK-bytes", "", " ZIP ", "", "PK-bytes"},
      {"a zip file by name", "", zipped, "xml", "", Zip({{"inner.xml", "<inner/>"}})},
      {"a plain file by name, declared zip", "", plain, "zip", "items.xml", ""},
      {"bytes named after a missing file", "<y/>", dir / "missing.xml", nullptr, "missing.xml", ""},
      {"an empty file by name", "", dir / "empty.xml", nullptr, "empty.xml", ""},
  };
  test::WriteFile(dir / "empty.xml", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* rq = ft.uploadFile().Request();
    rq->Clear();
    TeBayFT_base64Binary* data = rq->fileAttachment()->Data();
    if (!c.bytes.empty()) data->LoadFromString(c.bytes);
    data->SetFileName(c.fileName);
    if (c.format) rq->fileFormat()->SetW3CValue(c.format);
    server.Queue(Raw(UploadOk()));
    ASSERT_TRUE(ft.Call()) << ft.Error().EStr;
    EXPECT_EQ(rq->fileFormat()->GetW3CValue(), "gzip");
    const std::string sent = SentAttachment();
    if (c.entryName.empty()) {
      EXPECT_EQ(sent, c.sentAs);
      continue;
    }
    TMemoryStream in;
    in.Assign(sent);
    TLUMOZipArchive zip;
    zip.LoadFromStream(in);
    ASSERT_EQ(zip.Files().Count(), 1);
    EXPECT_EQ(zip.Files().Strings(0), c.entryName == "-" ? "" : c.entryName);
  }
}

// A Data without bytes whose name gives no file to read is refused with entry 11, before any
// byte is sent and with the request as the caller left it; it is never sent as an empty file.
TEST_F(FileTransfer, UploadOfNoFileIsRefusedBeforeSending) {
  const std::string locked = dir / "locked.xml";
  test::WriteFile(locked, "<locked/>");
  ::chmod(locked.c_str(), 0);
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string fileName;
    const char* format;  // fileFormat before the call; nullptr: null
  };
  const Case cases[] = {
      {"a misspelt name", dir / "itmes.xml", nullptr},
      {"a misspelt name, declared zip", dir / "itmes.zip", "zip"},
      {"a folder", dir.path(), nullptr},
      {"a device", "/dev/zero", nullptr},
      {"a pipe", fifo, "gzip"},
      {"a file that cannot be read", locked, nullptr},
      {"no name at all", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fileName == locked && ::access(locked.c_str(), R_OK) == 0) continue;  // root reads it anyway
    auto* rq = ft.uploadFile().Request();
    rq->Clear();
    rq->fileReferenceId()->SetW3CValue("50000002");
    TeBayFT_base64Binary* mine = rq->fileAttachment()->Data();
    mine->SetFileName(c.fileName);
    if (c.format) rq->fileFormat()->SetW3CValue(c.format);
    server.Queue(Raw(UploadOk()));
    EXPECT_FALSE(ft.Call());
    TLUMOError want;
    setLUMOError(want, 11, c.fileName);
    EXPECT_EQ(ft.Error(), want) << ft.Error().EStr;
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_TRUE(ft.xmlRequest().empty());
    EXPECT_TRUE(ft.HTTTPRequest().empty());
    // The caller's Data and format as they were.
    EXPECT_EQ(rq->fileAttachment()->Data(), mine);
    EXPECT_TRUE(mine->IsNull());
    EXPECT_EQ(mine->FileName(), c.fileName);
    EXPECT_EQ(rq->fileFormat()->IsNull(), c.format == nullptr);
    if (c.format) {
      EXPECT_EQ(rq->fileFormat()->GetW3CValue(), c.format);
    }
  }
}

TEST_F(FileTransfer, UploadedArchiveOpensWithUnzip) {
  const std::string file = dir / "listing.xml";
  const std::string content(200000, 'x');
  test::WriteFile(file, content);
  ft.uploadFile().Request()->fileAttachment()->Data()->SetFileName(file);
  server.Queue(Raw(UploadOk()));
  ASSERT_TRUE(ft.Call()) << ft.Error().EStr;
  test::WriteFile(dir / "sent.zip", SentAttachment());
  const std::string cmd = "unzip -p '" + (dir / "sent.zip") + "' listing.xml";
  std::unique_ptr<FILE, decltype(&pclose)> p(popen(cmd.c_str(), "r"), &pclose);
  ASSERT_TRUE(p);
  std::string out;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  EXPECT_EQ(out, content);
}

TEST_F(FileTransfer, FailedUploadRestoresTheCallersData) {
  auto* rq = ft.uploadFile().Request();
  TeBayFT_base64Binary* mine = rq->fileAttachment()->Data();
  mine->LoadFromString("bytes");
  rq->fileReferenceId()->SetW3CValue(std::string("bad\x01text"));  // XML 1.0 cannot carry it
  EXPECT_FALSE(ft.Call());
  EXPECT_EQ(ft.Error().EType, ErrorTable(13).EType);
  EXPECT_EQ(rq->fileAttachment()->Data(), mine);
  EXPECT_TRUE(ft.xmlRequest().empty());
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(FileTransfer, DownloadIsPlainXmlAndItsPackageIsUnpacked) {
  ft.downloadFile().Request()->fileReferenceId()->SetW3CValue("50000002");
  const std::string xml = DownloadXml("Success");
  server.Queue(Raw(Package(xml, Zip({{"../../results/report.xml", "<report/>"}, {"second.xml", "2"}}))));
  ASSERT_TRUE(ft.Call()) << ft.Error().EStr;
  const auto sent = server.Requests().back();
  EXPECT_EQ(sent.Header("X-EBAY-SOA-OPERATION-NAME"), "downloadFile");
  EXPECT_EQ(sent.Header("Content-Type"), "text/xml");
  EXPECT_EQ(sent.body, ft.xmlRequest());
  EXPECT_EQ(ft.xmlResponse(), xml);  // the XML part alone

  TeBayFT_FileAttachment* file = ft.downloadFile().Response()->fileAttachment();
  EXPECT_EQ(file->Data()->Value().ToString(), "<report/>");  // the first entry
  EXPECT_EQ(file->Data()->FileName(), "report.xml");         // its last name component only
  EXPECT_FALSE(file->Data()->Encode());
  EXPECT_EQ(file->Size()->GetW3CValue(), "9");
}

TEST_F(FileTransfer, DownloadReplies) {
  const std::string good = Zip({{"r.xml", "<r/>"}});
  std::string lyingCrc = good;
  lyingCrc[14] ^= 0x55;  // the CRC-32 of the local header
  std::string bomb = Zip({{"big.bin", std::string(1 << 20, '\0')}});
  struct Case {
    const char* what;
    std::string reply;
    bool ok;
    int entry;
    bool unpacked;
    std::uint64_t limit = http::kDefaultReplyLimit;
  };
  const std::string warning = DownloadXml("Warning", "<errorMessage><error><errorId>7</errorId><message>Late"
                                                    "</message></error></errorMessage>");
  const std::string failure = "<?xml version=\"1.0\"?><downloadFileResponse xmlns=\"http://www.ebay.com/marketplace/services\">"
                              "<ack>Failure</ack><errorMessage><error><errorId>6</errorId><message>No such file"
                              "</message></error></errorMessage></downloadFileResponse>";
  const Case cases[] = {
      {"warning: never unpacked", Package(warning, good), true, 8, false},
      {"failure sent as plain XML", failure, false, 5, false},
      {"success without a package", DownloadXml("Success"), false, 4, false},
      {"success with an empty archive part", Package(DownloadXml("Success"), ""), false, 4, false},
      {"lying CRC", Package(DownloadXml("Success"), lyingCrc), false, 4, false},
      {"truncated archive", Package(DownloadXml("Success"), good.substr(0, good.size() - 30)), false, 4, false},
      {"over the size cap", Package(DownloadXml("Success"), bomb), false, 4, false, 1 << 16},
      {"success", Package(DownloadXml("Success"), good), true, 0, true},
      {"a boundary of 70 characters", Package(DownloadXml("Success"), good, std::string(70, 'b')), true, 0, true},
      // A MIME boundary has at most 70 characters: a longer first line is no package.
      {"a boundary of 71 characters", Package(DownloadXml("Success"), good, std::string(71, 'b')), false, 4, false},
      {"a first line of 100,000 letters", LongDelimiterReply(100000, 600000), false, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http::SetReplyLimit(c.limit);
    ft.downloadFile().Request()->fileReferenceId()->SetW3CValue("1");
    server.Queue(Raw(c.reply));
    EXPECT_EQ(ft.Call(), c.ok);
    http::SetReplyLimit(http::kDefaultReplyLimit);
    const TLUMOError e = ft.Error();
    EXPECT_EQ(e.EType, ErrorTable(c.entry).EType);
    EXPECT_EQ(e.EStr.substr(0, ErrorTable(c.entry).EStr.size()), ErrorTable(c.entry).EStr);
    TeBayFT_DownloadFileResponse* rs = ft.downloadFile().Response();
    EXPECT_EQ(!rs->fileAttachment()->Data()->IsNull(), c.unpacked);
    if (c.entry == 4) {
      EXPECT_TRUE(ft.xmlResponse().empty());
      EXPECT_TRUE(rs->ack()->IsNull());
    }
  }
}

// An abort while the engine works on a hostile download reply ends the call at once: the reply
// is in, the test aborts, and the call must not run on to the end of the reply's split.
TEST_F(FileTransfer, AbortOfAStartedDownloadEndsTheSplit) {
  RegisterClass(ReplyInHTTPLayer::Meta);
  ft.HTTP()->SetHTTPLayerClass("ReplyInHTTPLayer");
  ft.HTTP()->SetCompression(false);
  struct Case {
    const char* what;
    std::string reply;
  };
  const Case cases[] = {
      {"a first line of 100,000 letters", LongDelimiterReply(100000, 48u << 20)},
      {"near misses of a bounded delimiter", NearMissReply(48u << 20)},
  };
  int errors = 0;
  ft.SetOnError([&](TeBayFileTransfer*) { ++errors; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors = 0;
    while (ReplyInHTTPLayer::arrived.try_acquire()) {
    }
    ft.downloadFile().Request()->fileReferenceId()->SetW3CValue("1");
    server.Queue(Raw(c.reply));
    ASSERT_TRUE(ft.Start());
    ASSERT_TRUE(ReplyInHTTPLayer::arrived.try_acquire_for(std::chrono::seconds(60)));
    const auto begun = std::chrono::steady_clock::now();
    ft.Abort();
    const auto waited = std::chrono::steady_clock::now() - begun;
    ASSERT_TRUE(test::PumpUntil([&] { return !ft.Busy(); }));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(ft.Error(), ErrorTable(1)) << ft.Error().EStr;
    EXPECT_EQ(errors, 1);
  }
}

TEST(FileTransferBytePos, Search) {
  using E = TCustomeBayFileTransfer;
  EXPECT_EQ(E::BytePos("abcabc", "abc", 0), 0);
  EXPECT_EQ(E::BytePos("abcabc", "abc", 1), 3);  // the first at or after the start
  EXPECT_EQ(E::BytePos("xxabcab", "abc", 3), -1);  // only a cut pattern at the end
  EXPECT_EQ(E::BytePos("xxab", "abc", 0), -1);
  EXPECT_EQ(E::BytePos("abc", "", 2), 0);
  EXPECT_EQ(E::BytePos("abc", "c", 9), -1);
  EXPECT_EQ(E::BytePos(std::string_view("a\0\r\n\r\n", 6), "\r\n\r\n", 0), 2);
}

// Where a partial match breaks off and the search must go on from inside it, and where a match
// straddles the stretch after which the abort flag is read.
TEST(FileTransferBytePos, PartialMatchesAndSlices) {
  using E = TCustomeBayFileTransfer;
  const std::string slice = std::string((256u << 10) - 2, 'x') + "\r\n--b\r\n";
  struct Case {
    const char* what;
    std::string buffer, pattern;
    std::size_t from;
    std::ptrdiff_t at;
  };
  const Case cases[] = {
      {"a run longer than the pattern's", "aaab", "aab", 0, 1},
      {"a repeated half", "abaabab", "abab", 0, 3},
      {"a near miss before the match", "\r\n--a\r\n--b", "\r\n--b", 0, 5},
      {"a run of the first byte", "\r\r\r\n", "\r\n", 0, 2},
      {"a single byte", "xyz", "z", 0, 2},
      {"a single byte missing", "xyz", "q", 0, -1},
      {"across the slice", slice, "\r\n--b\r\n", 0, static_cast<std::ptrdiff_t>((256u << 10) - 2)},
      {"after the slice", slice + "\r\n--c", "\r\n--c", 0, static_cast<std::ptrdiff_t>(slice.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(E::BytePos(c.buffer, c.pattern, c.from), c.at);
    const std::atomic<bool> running{false};
    EXPECT_EQ(E::BytePos(c.buffer, c.pattern, c.from, &running), c.at);
  }
  const std::atomic<bool> aborted{true};
  EXPECT_EQ(E::BytePos(slice, "\r\n--b", 0, &aborted), -1);
}

TEST(FileTransferComponent, CallPropertiesShareOneObjectAndSwapClasses) {
  TeBayFileTransfer ft(nullptr);
  EXPECT_EQ(&ft.uploadFile().Function(), &ft.downloadFile().Function());
  EXPECT_EQ(ft.Request(), nullptr);
  TeBayFT_DownloadFileResponse* rs = ft.downloadFile().Response();
  EXPECT_EQ(ft.Request()->ClassName(), "TeBayFT_DownloadFileRequest");
  EXPECT_EQ(ft.Response(), rs);
  TeBayFT_UploadFileRequest* up = ft.uploadFile().Request();
  EXPECT_EQ(up->ClassName(), "TeBayFT_UploadFileRequest");
  EXPECT_TRUE(up->fileFormat()->IsNull());
  EXPECT_EQ(ft.Response()->ClassName(), "TeBayFT_UploadFileResponse");
}

}  // namespace
}  // namespace lumo
