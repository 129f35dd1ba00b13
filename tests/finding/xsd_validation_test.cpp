/*
 * Checks ValidateXml, which takes a document's text and a schema path and returns a list of error
 * texts that is empty when the document is valid. The fixture-based tests run real requests,
 * broken documents and a missing schema file against the Finding schema folder, and are skipped
 * when that schema is absent. The last test writes small schemas into a temporary folder instead,
 * so it needs no fixtures. It covers which files the validator agrees to load.
 */
#include "tests/support/XsdValidation.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using lumo::test::Join;
using lumo::test::ReadFile;
using lumo::test::ValidateXml;
using lumo::test::WriteFile;

// The macro must expand to a string. Holding it as std::string lets the tests append paths with +.
const std::string kFixtures = LUMO_FIXTURES_DIR;

// An empty part is found in any text, so it asks just whether there is an error at all. With no
// errors the answer is false even then.
bool AnyContains(const std::vector<std::string>& errors, const std::string& part) {
  for (const auto& e : errors)
    if (e.find(part) != std::string::npos) return true;
  return false;
}

class XsdValidationTest : public ::testing::Test {
protected:
  // Skipping in SetUp keeps the test body from running, so a checkout without fixtures reports
  // skipped tests instead of failures.
  void SetUp() override {
    xsd_ = kFixtures + "/schemas/Finding.xsd";
    if (!fs::exists(xsd_)) GTEST_SKIP() << "fixtures not found at " << kFixtures;
  }
  std::string xsd_;
};

TEST_F(XsdValidationTest, RealRequestsAreValid) {
  for (const char* name : {"FindingAPI.getHistograms.xml",
                           "FindingAPI.getSearchKeywordsRecommendation.xml"}) {
    const auto errors = ValidateXml(ReadFile(kFixtures + "/requests/" + name), xsd_);
    EXPECT_TRUE(errors.empty()) << name << ":\n" << Join(errors);
  }
}

TEST_F(XsdValidationTest, ReportsWhatIsWrong) {
  const std::string ns = "http://www.ebay.com/marketplace/search/v1/services";
  struct Case {
    const char* what;
    std::string doc;
    const char* expect;
  } cases[] = {
      {"unknown child", "<findItemsByKeywordsRequest xmlns=\"" + ns +
                            "\">\n<keywords>a</keywords>\n<noSuchField>1</noSuchField>"
                            "</findItemsByKeywordsRequest>",
       "line 3: "},
      {"bad value", "<findItemsByKeywordsRequest xmlns=\"" + ns +
                        "\"><paginationInput><entriesPerPage>many</entriesPerPage>"
                        "</paginationInput><keywords>a</keywords></findItemsByKeywordsRequest>",
       "many"},
      {"unknown root", "<nothing xmlns=\"" + ns + "\"/>", "nothing"},
      {"not well-formed", "<findItemsByKeywordsRequest xmlns=\"" + ns + "\">", "line 1: "},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    const auto errors = ValidateXml(c.doc, xsd_);
    // Fatal, and the real check for the empty document, whose expected text would match any error.
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_TRUE(AnyContains(errors, c.expect)) << c.what << ":\n" << Join(errors);
  }
}

TEST_F(XsdValidationTest, MissingSchemaIsAnError) {
  // The schema path is at fault here, so the one error has to name that file.
  const auto errors = ValidateXml("<a/>", kFixtures + "/schemas/NoSuch.xsd");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("NoSuch.xsd"), std::string::npos);
}

// Imports come only from the schema's own folder; the document loads no external entity.
TEST(XsdValidation, LoadsNothingFromOutsideTheSchemaFolder) {
  // The process ID keeps test runs going on at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("xsdval-" + std::to_string(::getpid()));
  fs::create_directories(root / "inner");
  // A complete schema in its own right, placed one level above the folder that main.xsd and
  // escape.xsd are loaded from.
  WriteFile(root / "outside.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:o\">"
            "<xs:element name=\"o\" type=\"xs:string\"/></xs:schema>");
  WriteFile(root / "inner" / "local.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:l\">"
            "<xs:element name=\"l\" type=\"xs:int\"/></xs:schema>");
  WriteFile(root / "inner" / "main.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:m\" "
            "xmlns:l=\"urn:l\"><xs:import namespace=\"urn:l\" schemaLocation=\"local.xsd\"/>"
            "<xs:element name=\"m\"><xs:complexType><xs:sequence><xs:element ref=\"l:l\"/>"
            "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  // Its element e uses nothing from the imported namespace, so the error expected below comes from
  // the import itself.
  WriteFile(root / "inner" / "escape.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:e\">"
            "<xs:import namespace=\"urn:o\" schemaLocation=\"../outside.xsd\"/>"
            "<xs:element name=\"e\" type=\"xs:string\"/></xs:schema>");

  const std::string main = (root / "inner" / "main.xsd").string();
  EXPECT_TRUE(ValidateXml("<m xmlns=\"urn:m\"><l xmlns=\"urn:l\">5</l></m>", main).empty());
  // Together with the line above, this shows that local.xsd was really loaded: 5 passes as xs:int
  // and x does not.
  EXPECT_FALSE(ValidateXml("<m xmlns=\"urn:m\"><l xmlns=\"urn:l\">x</l></m>", main).empty());

  const auto escape = ValidateXml("<e xmlns=\"urn:e\">x</e>", (root / "inner" / "escape.xsd").string());
  EXPECT_TRUE(AnyContains(escape, "refused to load")) << Join(escape);

  // An external entity would put the file's text in <l>; unloaded, the document stays as written.
  const std::string entityDoc = "<!DOCTYPE m [<!ENTITY x SYSTEM \"" + (root / "outside.xsd").string() +
                                "\">]><m xmlns=\"urn:m\"><l xmlns=\"urn:l\">&x;</l></m>";
  const auto entity = ValidateXml(entityDoc, main);
  // The entity points at outside.xsd, whose text starts with xs:schema, so an error quoting the
  // loaded content would contain it.
  EXPECT_FALSE(AnyContains(entity, "xs:schema")) << Join(entity);
  // The checks above are all non-fatal, so a failed one still lets the test reach this cleanup.
  fs::remove_all(root);
}

}  // namespace
