// Conversions of schema objects: copies, text, streams, files and zip files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "XmlSchema.h"
#include "core/model/uLUMOZip.h"

using namespace lumo;
using namespace lumo::xtest;

namespace {

// Each test registers the schema, gets a temporary directory of its own, and sends a filled object
// through a copy, text, a file, a zip file or a stream. The result is mostly judged by writing
// both objects out with the same arguments and comparing the text, so a member the writer leaves
// out has to be checked directly. Paths from path() are usable only between SetUp, which makes the
// directory, and TearDown, which deletes it with its contents.
class Convert : public ::testing::Test {
protected:
  void SetUp() override {
    registerXmlSchema();
    // The process id keeps parallel runs apart and the test name keeps the tests of one run apart,
    // so no test finds another's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("lumo-xml-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  // Leaves _Name, __x, Part and Files unset, so each conversion also meets null members; the copy
  // test relies on __x being null in the source.
  static void fill(TX_ItemType& i) {
    i.Title()->SetValue("t");
    i.lang()->SetValue("en");
    i.ItemID()->New()->SetValue("1");
    i.ItemID()->New()->SetValue("2");
    i.Price()->SetValue(1.5);
    i.Price()->currencyID()->SetValue("USD");
    i._type()->SetValue("ty");
    i.Measure()->SetValue("Metric");
    i.Picture()->LoadFromString("bytes");
    i.Parts()->New()->Value()->SetValue("p");
  }

private:
  std::filesystem::path dir_;
};

// Binary mode keeps byte-order marks and UTF-16 bytes as they are. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST_F(Convert, TextRoundTripGivesTheSameText) {
  TX_ItemType a(nullptr);
  fill(a);
  std::string text = a.ToUnicodeString("", true, false);
  // The first closing bracket ends the XML declaration, so the root must start right behind it.
  // With an empty root name the class name is used, and lang is written in the start tag although
  // it is a late child.
  EXPECT_EQ(text.find("<TX_ItemType lang=\"en\"><Title>t</Title>"), text.find('>') + 1);
  TX_ItemType b(nullptr);
  b.FromUnicodeString(text);
  EXPECT_EQ(b.ToUnicodeString("", true, false), text);
  // With a byte-order mark the text still reads back.
  TX_ItemType c(nullptr);
  // The root is called X here, yet the object reads it and then writes its own class name again.
  c.FromUnicodeString(a.ToUnicodeString("X", true, true));
  EXPECT_EQ(c.ToUnicodeString("", true, false), text);
}

TEST_F(Convert, CopyFromKeepsWhatTheXmlRoundTripWouldDrop) {
  TX_ItemType a(nullptr);
  fill(a);
  a.SetXmlns("urn:a");
  a.Part()->id()->SetValue("attribute only");
  a.Parts()->SetXmlns("urn:parts");
  a.ItemID()->Get(1)->SetValue("");  // read back from XML this would be null
  a.ItemID()->SetIsEmpty(true);
  a.Picture()->SetMimeType("image/jpeg");
  a.Title()->SetValueIsXML(true);
  a.Title()->SetValue("<b/>");
  TX_ItemType b(nullptr);
  // Null in the source, so the copy must reset it rather than merge the two objects.
  b.__x()->SetValue("replaced by the copy");
  b.CopyFrom(&a);
  EXPECT_EQ(b.Xmlns(), "urn:a");
  EXPECT_EQ(b.Part()->id()->GetValue(), "attribute only");
  EXPECT_EQ(b.Parts()->Xmlns(), "urn:parts");
  ASSERT_EQ(b.ItemID()->Count(), 2);
  EXPECT_TRUE(b.ItemID()->IsEmpty());
  EXPECT_FALSE(b.ItemID()->Get(1)->IsNull());  // empty, not null
  EXPECT_EQ(b.Picture()->Value().ToString(), "bytes");
  EXPECT_EQ(b.Picture()->MimeType(), "image/jpeg");
  EXPECT_TRUE(b.Title()->ValueIsXML());
  EXPECT_TRUE(b.__x()->IsNull());
  // The source is unchanged and independent of the copy.
  b.Parts()->Get(0)->Value()->SetValue("changed");
  EXPECT_EQ(a.Parts()->Get(0)->Value()->GetValue(), "p");
}

TEST_F(Convert, CopyFromAnotherClassRaisesAndChangesNothing) {
  TX_ItemType item(nullptr);
  item.Title()->SetValue("t");
  TX_PartType part(nullptr);
  try {
    item.CopyFrom(&part);
    FAIL();
  } catch (const Exception& e) {
    // The message names the base class that does the check, then the class the target expects.
    EXPECT_STREQ(e.what(), "TXWSDLClass.CopyFrom : FromObject must be TX_ItemType");
  }
  EXPECT_EQ(item.Title()->GetValue(), "t");
  // A copy from an object held inside the target.
  part.Value()->SetValue("outer");
  item.Parts()->New()->Value()->SetValue("inner");
  // A copy that cleared its target first would lose the value here, because source and target are
  // one object.
  part.CopyFrom(&part);
  EXPECT_EQ(part.Value()->GetValue(), "outer");
  TX_PartType* inner = item.Parts()->Get(0);
  item.Part()->CopyFrom(inner);
  EXPECT_EQ(item.Part()->Value()->GetValue(), "inner");
}

TEST_F(Convert, FilesAreReplacedWholeAndReadBack) {
  std::string f = path("item.xml");
  // The temporary stream closes at the end of this statement, so the long old content is on disk
  // before the save. If it were only overwritten from the start, a tail of x would remain.
  std::ofstream(f) << std::string(10000, 'x');
  TX_ItemType a(nullptr);
  fill(a);
  a.SaveToFile(f, "Item", "urn:ns", "UTF-16", true);
  std::string bytes = slurp(f);
  // These two bytes are the little-endian UTF-16 byte-order mark.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_LT(bytes.size(), 10000u);
  TX_ItemType b(nullptr);
  b.LoadFromFile(f);
  EXPECT_EQ(b.ToUnicodeString("", true, false), a.ToUnicodeString("", true, false));
  EXPECT_THROW(b.LoadFromFile(path("missing.xml")), EFOpenError);
}

TEST_F(Convert, ZipFileHoldsOneEntryNamedAfterTheRoot) {
  TX_ItemType a(nullptr);
  fill(a);
  struct Case {
    const char* root;
    const char* entry;
  } cases[] = {{"", "TX_ItemType.xml"}, {"  ", "TX_ItemType.xml"}, {"Items", "Items.xml"}};
  for (auto& c : cases) {
    std::string z = path("a.zip");
    a.SaveToZipFile(z, c.root, "", "UTF-8", false);
    TLUMOZipArchive zip;
    zip.LoadFromFile(z);
    ASSERT_EQ(zip.Files().Count(), 1);
    EXPECT_EQ(zip.Files().Strings(0), c.entry);
    TMemoryStream doc;
    zip.Files().Objects(0)->GetUncompressedStream(doc);
    // Only the root "Items" starts with I; the empty and the blank root fall back to the class
    // name.
    std::string root = *c.root == 'I' ? "<Items" : "<TX_ItemType";
    EXPECT_NE(doc.ToString().find(root + " lang=\"en\">"), std::string::npos);
    TX_ItemType b(nullptr);
    b.LoadFromZipFile(z);
    EXPECT_EQ(b.ToUnicodeString("", true, false), a.ToUnicodeString("", true, false));
    // The outside check of the archive runs only where unzip is installed, so its absence does not
    // fail the test.
    if (std::system("command -v unzip > /dev/null") == 0) {
      EXPECT_EQ(std::system(("unzip -tq " + z + " > /dev/null").c_str()), 0);
    }
  }
  // A root that is no XML name is refused before any file is made.
  EXPECT_THROW(a.SaveToZipFile(path("b.zip"), "../evil", "", "UTF-8", false), Exception);
  EXPECT_FALSE(std::filesystem::exists(path("b.zip")));
}

// Content far beyond any fixed text cap: what the library saves, it loads back.
TEST_F(Convert, LargeByteContentIsSavedAndLoadedBack) {
  // 80 MiB is 83,886,080 bytes, which base64 turns into 111,848,108 characters of text in one
  // element.
  constexpr std::size_t kSize = 80u << 20;
  TX_ItemType a(nullptr);
  std::vector<std::uint8_t> bytes(kSize);
  // Multiplying and shifting gives bytes without a short repeating pattern, so a lost or shifted
  // block shows up. Index 0 gives 0 and index 1 gives 187.
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  a.Picture()->Value().WriteBuffer(bytes.data(), bytes.size());
  TMemoryStream doc;
  a.SaveToStream(doc);
  // The object holds its own bytes by now, so this memory can be given back before the second
  // large copy is made.
  bytes.clear();
  bytes.shrink_to_fit();
  // Loading starts at the stream's current position, so it has to be put back to the start after
  // the save.
  doc.SetPosition(0);
  TX_ItemType b(nullptr);
  b.LoadFromStream(doc);
  TMemoryStream& got = b.Picture()->Value();
  // Must stop the test on a mismatch, since the comparison below reads kSize bytes from both
  // buffers.
  ASSERT_EQ(got.Size(), static_cast<std::int64_t>(kSize));
  EXPECT_EQ(std::memcmp(got.Memory(), a.Picture()->Value().Memory(), kSize), 0);
}
