// The picture upload: the form sent to the picture service and the scan of its reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/trading/TradingTest.h"

namespace lumo::test {
namespace {

// Checks both halves of the picture upload without a server: EPSToHTTPRequest turns the request
// object into a header line and body bytes, and HTTPResponseToEPS scans reply text for an error
// and a picture URL. The request holds only a file name, so PictureFile puts real bytes on disk
// for the form and removes them when it goes out of scope. Each failed step is checked through its
// false result and through the record in err(), whose type is 6 for form and reply alike.
class PictureFile {
public:
  explicit PictureFile(const std::string& bytes) {
    // The process id keeps test processes running side by side apart, the counter keeps the files
    // of one process apart: in process 4321 the first is lumo-eps-4321-1.png.
    path_ = std::filesystem::temp_directory_path() /
            ("lumo-eps-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_) + ".png");
    // The unnamed stream dies at the end of this statement, which flushes and closes the file, so
    // the bytes are complete before the constructor returns.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~PictureFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(PictureUpload, FormByteForByte) {
  TradingProbe t(nullptr);
  // The explicit length is needed because of the NUL near the end: without it the string would
  // stop after 8 bytes instead of 10.
  const std::string picture("\x89PNG\r\n\x1a\n\x00\x01", 10);
  PictureFile file(picture);
  t.EPS().Request()->Picture()->FileName()->SetW3CValue(file.path());

  TStringList headers;
  TMemoryStream body;
  ASSERT_TRUE(t.EPSToHTTPRequest(*t.EPS().Request(), headers, body));
  ASSERT_EQ(headers.Count(), 1);
  const std::string prefix = "Content-Type: multipart/form-data; boundary=";
  // With start position 0, rfind can match only at the front, so this tests for a prefix.
  ASSERT_EQ(headers.Strings(0).rfind(prefix, 0), 0u);
  const std::string B = headers.Strings(0).substr(prefix.size());
  ASSERT_EQ(B.size(), 32u);
  EXPECT_EQ(B.find_first_not_of("0123456789ABCDEF"), std::string::npos);

  // The file goes out as <boundary>.jpg of type image/jpeg, whatever it is called.
  const std::string expected = "--" + B + "\r\n"
                               "Content-Disposition: form-data; name=\"s\"\r\n"
                               "\r\n"
                               "0\r\n"
                               "--" + B + "\r\n"
                               "Content-Disposition: form-data; name=\"p\"; filename=\"" + B + ".jpg\"\r\n"
                               "Content-Type: image/jpeg\r\n"
                               "\r\n" + picture +
                               "\r\n--" + B + "--\r\n";
  EXPECT_EQ(body.ToString(), expected);
  // The form adds 278 bytes to any picture: 128 for the four uses of the 32-character boundary and
  // 150 of fixed text. With the 10 bytes here that makes 288.
  EXPECT_EQ(body.Size(), 288);

  // The header list is only added to; a second form has a new boundary.
  ASSERT_TRUE(t.EPSToHTTPRequest(*t.EPS().Request(), headers, body));
  ASSERT_EQ(headers.Count(), 2);
  EXPECT_NE(headers.Strings(1), headers.Strings(0));
  // The same size after a second form into the same stream shows that the body is replaced, while
  // the header list grows.
  EXPECT_EQ(body.Size(), 288);
}

TEST(PictureUpload, FilesThatCannotBeSent) {
  TradingProbe t(nullptr);
  TStringList headers;
  TMemoryStream body;
  // Old content in the body, so that the size of 0 checked in the loop below proves it was
  // emptied.
  body.Assign("stale");

  // No file name at all.
  EXPECT_FALSE(t.EPSToHTTPRequest(*t.EPS().Request(), headers, body));
  EXPECT_EQ(t.err().EType, 6);
  EXPECT_EQ(t.err().ECode, "5");
  EXPECT_EQ(t.err().EStr, "EPS Error : TeBayT_string is Null");

  const std::string missing = (std::filesystem::temp_directory_path() / "lumo-no-such-picture.jpg").string();
  const std::string directory = std::filesystem::temp_directory_path().string();
  // A directory exists but is no file that can be sent, so it gets the same error as a missing
  // path.
  for (const std::string& name : {missing, directory}) {
    t.EPS().Request()->Picture()->FileName()->SetW3CValue(name);
    EXPECT_FALSE(t.EPSToHTTPRequest(*t.EPS().Request(), headers, body));
    EXPECT_EQ(t.err().EType, 6);
    EXPECT_EQ(t.err().ECode, "6");
    EXPECT_EQ(t.err().EStr, "File not found : " + name);
    EXPECT_EQ(body.Size(), 0);
    EXPECT_EQ(headers.Count(), 0);
  }
}

TEST(PictureUpload, ReplyTable) {
  // For each reply: the result of the scan, the URL left in the response and the error text; an
  // empty text goes with success.
  struct Case {
    const char* name;
    const char* reply;
    bool result;
    const char* url;
    const char* text;
  } cases[] = {
      {"success", "pObj.error = \"\";\r\npObj.url = \"https://i.example.invalid/00/s/x.jpg\";\r\n", true,
       "https://i.example.invalid/00/s/x.jpg", ""},
      {"url trimmed", "pObj.url = \"  https://i.example.invalid/y.jpg \";pObj.error = \"\";", true,
       "https://i.example.invalid/y.jpg", ""},
      {"first url counts", "pObj.error = \"\";pObj.url = \"http://a\";pObj.url = \"http://b\";", true, "http://a", ""},
      {"error text", "pObj.error = \"Bad picture\";\r\npObj.url = \"\";", false, "",
       "EPS Error : EPS Response Error: Bad picture"},
      {"empty error, no url", "pObj.error = \"\";\r\n", false, "", "EPS Error : EPS Response parsing Error"},
      {"url over a line end", "pObj.error = \"\";pObj.url = \"http://a\r\nb\";", false, "",
       "EPS Error : EPS Response parsing Error"},
      {"url not closed", "pObj.error = \"\";pObj.url = \"http://a", false, "", "EPS Error : EPS Response parsing Error"},
      {"error over a line end", "pObj.error = \"Bad\r\npicture\";", false, "", "EPS Error : EPS Response parsing Error"},
      {"error not closed", "pObj.error = \"Bad", false, "", "EPS Error : EPS Response parsing Error"},
      {"markers case-sensitive", "pobj.error = \"\";pobj.url = \"http://a\";", false, "",
       "EPS Error : EPS Response parsing Error"},
      {"nothing", "", false, "", "EPS Error : EPS Response parsing Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TradingProbe t(nullptr);
    auto* rs = t.EPS().Response();
    // Values from an earlier reply: a failed scan must overwrite the URL, and no scan may touch
    // Message.
    rs->Picture()->URL()->SetW3CValue("http://stale");
    rs->Message()->SetW3CValue("untouched");
    TMemoryStream wire;
    wire.Assign(c.reply);
    // Left at its end, the stream yields nothing to a plain read, so the scan must not depend on
    // the position it is given.
    wire.Seek(0, TSeekOrigin::soEnd);
    EXPECT_EQ(t.HTTPResponseToEPS(*rs, wire), c.result);
    EXPECT_EQ(t.err().EStr, c.text);
    EXPECT_EQ(t.err().EType, c.result ? 0 : 6);
    // After a failure the URL is an empty string, not null, so it can be read in either case.
    ASSERT_FALSE(rs->Picture()->URL()->IsNull());
    EXPECT_EQ(rs->Picture()->URL()->GetW3CValue(), c.url);
    EXPECT_EQ(rs->Message()->GetW3CValue(), "untouched");
  }
}

}  // namespace
}  // namespace lumo::test
