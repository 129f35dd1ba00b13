// Session settings in INI files: keys, order, protected values, and loads that report False.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/engine/eBay.h"
#include "platform/DataProtection.h"
#include "platform/Exceptions.h"
#include "tests/engine/TempDir.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// The keys of a section as the file lists them, with their values.
std::vector<std::pair<std::string, std::string>> sectionLines(const std::string& text, const std::string& section) {
  // Reads the raw text instead of using the INI class, so the tests see what was really stored,
  // sealed values included.
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("[")) {
      // Any header ends the section before it. The whole line must match, case included, so
      // callers pass the section name as it was saved.
      inside = line == "[" + section + "]";
      continue;
    }
    auto eq = line.find('=');
    if (inside && eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// The order counts: one test compares it with the file entry by entry, and another takes the
// sealed AdminPassword by its position, 20. Some keys are not named after their property: RCMUrl
// is stored as ResoCaseMgtUrl and RIMgtUrl as RelatedItemsMgtUrl.
const std::vector<std::string> kSavedKeys = {
    "SiteID",        "Token",          "GlobalID",    "AppID",          "DevID",
    "CertID",        "EPSURL",         "BestMatchUrl", "ProductUrl",    "ProductMetaUrl",
    "FindingUrl",    "ShoppingUrl",    "TradingUrl",  "MerchandisingUrl", "FeedbackUrl",
    "ClientAlertUrl", "MerchantDataUrl", "FileTransferUrl", "BulkDataUrl", "AdminUsername",
    "AdminPassword", "ResoCaseMgtUrl", "ReturnMgtUrl", "BPMgtUrl",      "RelatedItemsMgtUrl"};

// Every setting gets a value of its own, so two that were swapped while saving or loading would
// show. The trading address holds '=' and '&' and the password a blank, to try the file format.
void fill(TeBaySession& s) {
  s.setToken("tok-1");
  s.setOAuth("oauth-1");
  s.setGlobalID("EBAY-US");
  s.setSiteID(77);
  s.setAppID("app-1");
  s.setDevID("dev-1");
  s.setCertID("cert-1");
  s.setEPSURL("https://eps/");
  s.setBestMatchUrl("https://bm/");
  s.setProductUrl("https://p/");
  s.setProductMetaUrl("https://pm/");
  s.setFindingUrl("https://f/");
  s.setShoppingUrl("https://s/");
  s.setTradingUrl("https://t/?a=1&b=2");
  s.setMerchandisingUrl("https://m/");
  s.setFeedbackUrl("https://fe/");
  s.setClientAlertUrl("https://ca/");
  s.setMerchantDataUrl("https://md/");
  s.setFileTransferUrl("https://ft/");
  s.setBulkDataUrl("https://bd/");
  s.setAdminUsername("admin");
  s.setAdminPassword("pa ss");
  s.setRCMUrl("https://rcm/");
  s.setReturnMgtUrl("https://rm/");
  s.setBPMgtUrl("https://bp/");
  s.setRIMgtUrl("https://rim/");
}

// Gives each test its own key file, made when the first secret is sealed. The path is a
// process-wide setting, so TearDown changes it while dir still exists.
class SessionINI : public ::testing::Test {
protected:
  void SetUp() override { SetDataProtectionKeyFile(dir / "cfg/user.key"); }
  void TearDown() override { SetDataProtectionKeyFile(""); }
  TempDir dir;
};

}  // namespace

TEST_F(SessionINI, RoundTripWritesEveryKeyInOrderWithSecretsSealed) {
  const std::string file = dir / "session.ini";
  TeBaySession a(nullptr);
  fill(a);
  a.SaveToINI(file, "Prod");
  EXPECT_EQ(fileMode(file), 0600u);
  const std::string text = ReadFile(file);
  auto lines = sectionLines(text, "Prod");
  std::vector<std::string> keys;
  for (auto& [k, v] : lines) keys.push_back(k);
  // Comparing the lists catches a missing key, an extra one and a changed order alike.
  EXPECT_EQ(keys, kSavedKeys);
  EXPECT_EQ(lines[0].second, "77");
  // Searches the whole file, so a secret that leaked under some other key would be found too.
  for (const char* secret : {"tok-1", "cert-1", "pa ss"}) EXPECT_EQ(text.find(secret), std::string::npos);
  for (auto& [k, v] : lines) {
    if (k == "Token" || k == "CertID" || k == "AdminPassword") {
      EXPECT_TRUE(v.starts_with("{LUMO-DP1}")) << k;
    }
  }
  // OAuth is not saved at all, neither plain nor sealed.
  EXPECT_EQ(text.find("OAuth"), std::string::npos);

  TeBaySession b(nullptr);
  // Set before the load to show that loading leaves it alone, since the file has nothing for it.
  b.setOAuth("kept");
  // The section was saved as "Prod": its name is matched without regard to case.
  EXPECT_TRUE(b.LoadFromINI(file, "prod"));
  EXPECT_EQ(b.getOAuth(), "kept");
  using Getter = std::string (TeBaySession::*)() const;
  // Compares the text settings of both sessions through one list of getters. OAuth is left out
  // because it differs on purpose, and SiteID is checked apart because it is a number. A new saved
  // setting needs a line here as well as in fill and kSavedKeys.
  for (Getter g : {&TeBaySession::getToken, &TeBaySession::getGlobalID, &TeBaySession::getAppID,
                   &TeBaySession::getDevID, &TeBaySession::getCertID, &TeBaySession::getEPSURL,
                   &TeBaySession::getBestMatchUrl, &TeBaySession::getProductUrl, &TeBaySession::getProductMetaUrl,
                   &TeBaySession::getFindingUrl, &TeBaySession::getShoppingUrl, &TeBaySession::getTradingUrl,
                   &TeBaySession::getMerchandisingUrl, &TeBaySession::getFeedbackUrl,
                   &TeBaySession::getClientAlertUrl, &TeBaySession::getMerchantDataUrl,
                   &TeBaySession::getFileTransferUrl, &TeBaySession::getBulkDataUrl, &TeBaySession::getAdminUsername,
                   &TeBaySession::getAdminPassword, &TeBaySession::getRCMUrl, &TeBaySession::getReturnMgtUrl,
                   &TeBaySession::getBPMgtUrl, &TeBaySession::getRIMgtUrl})
    EXPECT_EQ((b.*g)(), (a.*g)());
  EXPECT_EQ(b.getSiteID(), 77);
}

TEST_F(SessionINI, PlainValuesWrittenEarlierStillLoadAndAreSealedWhenSavedAgain) {
  const std::string file = dir / "old.ini";
  // Secrets without the protection prefix are taken as they stand, so this file loads with a true
  // result.
  WriteFile(file, "[S]\nToken=plain-token\nAppID=a\nDevID=d\nCertID=plain-cert\nAdminPassword=pw\nSiteID=3\n");
  TeBaySession s(nullptr);
  EXPECT_TRUE(s.LoadFromINI(file, "S"));
  EXPECT_EQ(s.getToken(), "plain-token");
  EXPECT_EQ(s.getCertID(), "plain-cert");
  EXPECT_EQ(s.getAdminPassword(), "pw");
  s.SaveToINI(file, "S");
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.find("plain-token"), std::string::npos);
  EXPECT_EQ(text.find("plain-cert"), std::string::npos);
  // A second session shows that the newly sealed token can be opened again, not just that its
  // plain text is gone.
  TeBaySession t(nullptr);
  EXPECT_TRUE(t.LoadFromINI(file, "S"));
  EXPECT_EQ(t.getToken(), "plain-token");
}

TEST_F(SessionINI, AnotherKeyLoadsTheSecretsEmptyAndKeepsTheRest) {
  const std::string file = dir / "s.ini";
  TeBaySession a(nullptr);
  fill(a);
  a.SaveToINI(file, "S");
  // Stands for another user: there is no key at this path, so nothing sealed above can be opened.
  SetDataProtectionKeyFile(dir / "someone-else/user.key");
  TeBaySession b(nullptr);
  // An old value shows that a secret that fails to open is emptied and does not survive from
  // before the load.
  b.setToken("old");
  // The result is false because of the secrets, yet the load runs to its end and fills the other
  // settings.
  EXPECT_FALSE(b.LoadFromINI(file, "S"));
  EXPECT_EQ(b.getToken(), "");  // never the sealed text
  EXPECT_EQ(b.getCertID(), "");
  EXPECT_EQ(b.getAdminPassword(), "");
  EXPECT_EQ(b.getAppID(), "app-1");
  EXPECT_EQ(b.getTradingUrl(), "https://t/?a=1&b=2");
  EXPECT_EQ(b.getSiteID(), 77);
  // Only the AdminPassword sealed with another key: still reported.
  TMemIniFile ini("");
  ini.SetText("[S]\nToken=t\nAppID=a\nDevID=d\nCertID=c\n");
  // Entry 20 is AdminPassword, as listed in kSavedKeys. It was sealed with the first key, while
  // the second path is still in force.
  ini.WriteString("S", "AdminPassword", sectionLines(ReadFile(file), "S")[20].second);
  // The four required keys are all present and plain, so the false result can come from
  // AdminPassword alone.
  EXPECT_FALSE(b.LoadFromINI(ini, "S"));
  EXPECT_EQ(b.getToken(), "t");
}

TEST_F(SessionINI, AnEmptyProtectedValueLoadsEmpty) {
  TMemIniFile ini("");
  ini.SetText("[S]\nToken=t\nAppID=a\nDevID=d\nCertID=c\nAdminPassword={LUMO-DP1}\n");
  TeBaySession s(nullptr);
  s.setAdminPassword("old");
  // The bare prefix opens as an empty value and is no failure, and AdminPassword is not required,
  // so the result is true.
  EXPECT_TRUE(s.LoadFromINI(ini, "S"));
  EXPECT_EQ(s.getAdminPassword(), "");
  ini.SetText("[S]\nToken={LUMO-DP1}\nAppID=a\nDevID=d\nCertID=c\n");
  // The same form in Token opens as well, but Token may not be empty. The settings after it are
  // loaded all the same.
  EXPECT_FALSE(s.LoadFromINI(ini, "S"));  // no token
  EXPECT_EQ(s.getToken(), "");
  EXPECT_EQ(s.getCertID(), "c");
}

TEST_F(SessionINI, TheResultNeedsTokenAppDevAndCertKeys) {
  // The first case has no SiteID, address or AdminPassword and still succeeds, so those are not
  // needed; the others lack one required key or the whole section.
  const struct {
    const char* text;
    bool result;
  } cases[] = {
      {"[S]\nToken=t\nAppID=a\nDevID=d\nCertID=c\n", true},
      {"[S]\nToken= \nAppID=a\nDevID=d\nCertID=c\n", false},  // blanks are trimmed by the INI file
      {"[S]\nAppID=a\nDevID=d\nCertID=c\n", false},
      {"[S]\nToken=t\nDevID=d\nCertID=c\n", false},
      {"[S]\nToken=t\nAppID=a\nCertID=c\n", false},
      {"[S]\nToken=t\nAppID=a\nDevID=d\n", false},
      {"[Other]\nToken=t\nAppID=a\nDevID=d\nCertID=c\n", false},
  };
  for (const auto& c : cases) {
    TMemIniFile ini("");
    ini.SetText(c.text);
    // A new session for each case, so that no value from an earlier case can fill a gap.
    TeBaySession s(nullptr);
    EXPECT_EQ(s.LoadFromINI(ini, "S"), c.result) << c.text;
  }
}

TEST_F(SessionINI, AMissingSectionEmptiesAllButOAuth) {
  TeBaySession s(nullptr);
  fill(s);
  // A file that does not exist reads as an empty one: no exception, a false result, and the file
  // is not created by the attempt.
  EXPECT_FALSE(s.LoadFromINI(dir / "none.ini", "S"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
  EXPECT_EQ(s.getOAuth(), "oauth-1");
  EXPECT_EQ(s.getToken(), "");
  EXPECT_EQ(s.getTradingUrl(), "");
  EXPECT_EQ(s.getRIMgtUrl(), "");
  EXPECT_EQ(s.getSiteID(), 0);
  TMemIniFile ini("");
  // "12x" is not a whole decimal number, so the result is the default 0 and not 12.
  ini.SetText("[S]\nSiteID=12x\n");
  s.LoadFromINI(ini, "S");
  EXPECT_EQ(s.getSiteID(), 0);
  // A new file lists SiteID first, "0" for site 0.
  TeBaySession empty(nullptr);
  // Empty secrets are saved as empty text without a prefix, so the Token line ends right after its
  // '='.
  empty.SaveToINI(dir / "empty.ini", "S");
  EXPECT_TRUE(ReadFile(dir / "empty.ini").starts_with("[S]\nSiteID=0\nToken=\n"));
}

TEST_F(SessionINI, ValuesThatWouldAddLinesAndAnUnusableKeyWriteNothing) {
  const std::string file = dir / "s.ini";
  TeBaySession s(nullptr);
  fill(s);
  // A good save first, which creates the key and gives the text the failed saves are compared
  // with.
  s.SaveToINI(file, "S");
  const std::string before = ReadFile(file);
  // Written out, this would become a second line that sets Token. TradingUrl comes after Token and
  // AppID in the saved order, so the unchanged file also shows that no earlier key was written
  // before the refusal.
  s.setTradingUrl("https://t/\nToken=injected");
  EXPECT_THROW(s.SaveToINI(file, "S"), EIniFileException);
  EXPECT_EQ(ReadFile(file), before);
  // Back to a valid value, so the next failure can come from the key file alone.
  s.setTradingUrl("https://t/");
  ::chmod((dir / "cfg/user.key").c_str(), 0644);  // readable by others: not used
  EXPECT_THROW(s.SaveToINI(file, "S"), Exception);
  EXPECT_EQ(ReadFile(file), before);
}
