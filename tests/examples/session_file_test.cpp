// The example session file: it holds every key the session loads and no other, and once its
// placeholders are filled every service's session check passes; and the examples' account of a
// failed session check names exactly the settings the check found empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api1/exchange/eBayBulkData.h"
#include "api1/exchange/eBayClientAlert.h"
#include "api1/exchange/eBayFileTransfer.h"
#include "api1/merchantdata/eBayMerchantData.h"
#include "api1/services/eBayBestMatch.h"
#include "api1/services/eBayFeedback.h"
#include "api1/services/eBayFinding.h"
#include "api1/services/eBayMerchandising.h"
#include "api1/services/eBayProduct.h"
#include "api1/services/eBayProductMeta.h"
#include "api1/services/eBayShopping.h"
#include "api1/trading/eBayTrading.h"
#include "api2/eBayBusinessPoliciesMgt.h"
#include "api2/eBayRelatedItemsMgt.h"
#include "api2/eBayResolutionCaseMgt.h"
#include "api2/eBayReturnMgt.h"
#include "core/engine/eBay.h"
#include "examples/SessionCheck.h"
#include "platform/IniFiles.h"

using namespace lumo;

namespace {

// The path is a macro that the build must define.
constexpr char kFile[] = LUMO_SESSION_EXAMPLE;
constexpr char kSection[] = "Session";

// The entries of the file's one section, in file order, as the INI reader sees them.
std::vector<std::pair<std::string, std::string>> entries(const std::string& path) {
  TMemIniFile ini(path);
  // Works on the reader's own text and not on the raw file, so names and values appear as a load
  // would see them.
  std::istringstream in(ini.Text());
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> sections;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with('[')) {
      sections.push_back(line);
    } else if (const auto eq = line.find('='); !line.starts_with(';') && eq != std::string::npos) {
      // The list must hold exactly this one header when an entry is met, so an entry before it or
      // under a second header fails. The check does not stop the loop, and the entry is still
      // returned.
      EXPECT_EQ(sections, std::vector<std::string>{"[Session]"}) << "entry outside [Session]: " << line;
      out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
  }
  // Checked again at the end for what the loop cannot notice: a file without entries, or a further
  // header with nothing under it.
  EXPECT_EQ(sections, std::vector<std::string>{"[Session]"});
  return out;
}

// The example file with a value in every empty entry.
std::unique_ptr<TMemIniFile> filled(std::vector<std::string>* placeholders = nullptr) {
  auto ini = std::make_unique<TMemIniFile>(kFile);
  // The list is read from the file afresh, so writing to ini inside the loop does not disturb it.
  for (const auto& [key, value] : entries(kFile)) {
    // Values the file already gives are kept, so the tests use its real endpoints.
    if (!value.empty()) continue;
    // The value names its key, for instance "filled-AppID", so two mixed-up settings can be told
    // apart. The change stays in memory: UpdateFile is not called, and the example file is not
    // touched.
    ini->WriteString(kSection, key, "filled-" + key);
    if (placeholders) placeholders->push_back(key);
  }
  return ini;
}

// The INI file as LoadFromINI reads it: every key asked for is kept.
class RecordingIni : public TMemIniFile {
public:
  explicit RecordingIni(std::string file) : TMemIniFile(std::move(file)) {}
  // Notes the key and then answers as the base class does, so a load through this object gives the
  // same settings as an ordinary one.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) override {
    asked.emplace_back(ident);
    return TMemIniFile::ReadString(section, ident, def);
  }
  // In the order of the requests and with repeats, so it is turned into a set before it is
  // compared.
  std::vector<std::string> asked;
};

// The sixteen services, each made on a session of the caller's.
struct ServiceCase {
  const char* name;
  std::function<std::unique_ptr<TeBayService>()> make;
};

// googletest finds this by its name and signature and prints the service's name in failure
// messages; otherwise it would print the bytes of the struct.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

template <class C>
ServiceCase service(const char* name) {
  // Made with no owner, so the unique_ptr is the one that deletes it. The type C is fixed in the
  // lambda, which therefore captures nothing.
  return {name, [] { return std::unique_ptr<TeBayService>(new C(nullptr)); }};
}

const std::vector<ServiceCase>& services() {
  // Built on the first call and shared afterwards. A new service has to be added here to be
  // covered by both the single check and the parameterised one.
  static const std::vector<ServiceCase> all = {
      service<TeBayTrading>("Trading"),
      service<TeBayShopping>("Shopping"),
      service<TeBayFinding>("Finding"),
      service<TeBayProduct>("Product"),
      service<TeBayProductMeta>("ProductMeta"),
      service<TeBayBestMatch>("BestMatch"),
      service<TeBayMerchandising>("Merchandising"),
      service<TeBayFeedback>("Feedback"),
      service<TeBayClientAlert>("ClientAlert"),
      service<TeBayMerchantData>("MerchantData"),
      service<TeBayBulkData>("BulkData"),
      service<TeBayFileTransfer>("FileTransfer"),
      service<TeBayReturnMgt>("ReturnMgt"),
      service<TeBayResolutionCaseMgt>("ResolutionCaseMgt"),
      service<TeBayBusinessPoliciesMgt>("BusinessPoliciesMgt"),
      service<TeBayRelatedItemsMgt>("RelatedItemsMgt"),
  };
  return all;
}

bool exampleThere() { return std::filesystem::is_regular_file(kFile); }

TEST(SessionFileExample, HoldsEveryKeyTheSessionLoadsAndNoOther) {
  // Asserted first because a missing file would read as an empty INI, and the failures that
  // followed would not name the cause.
  ASSERT_TRUE(exampleThere()) << kFile;
  RecordingIni ini(kFile);
  TeBaySession session(nullptr);
  // The result is ignored: the load is run just to record which keys it asks for, and the unfilled
  // file does not load as complete.
  session.LoadFromINI(ini, kSection);
  std::vector<std::string> inFile;
  for (const auto& [key, value] : entries(kFile)) inFile.push_back(key);
  std::set<std::string> unique(inFile.begin(), inFile.end());
  // The set drops repeats, so a smaller size means a key stands twice, which an ordinary load
  // would not show.
  EXPECT_EQ(unique.size(), inFile.size()) << "a key given twice";
  // Works both ways: it fails for a key the session asks for and the file lacks, and for one the
  // file holds and the session does not ask for.
  EXPECT_EQ(unique, std::set<std::string>(ini.asked.begin(), ini.asked.end()));
}

TEST(SessionFileExample, EndpointsAreHttpsAndSecretsArePlaceholders) {
  ASSERT_TRUE(exampleThere()) << kFile;
  for (const auto& [key, value] : entries(kFile)) {
    // The comparison minds case, so EPSURL, which ends in capitals, has to be named separately.
    const bool endpoint = key.ends_with("Url") || key == "EPSURL";
    if (endpoint) {
      EXPECT_TRUE(value.starts_with("https://")) << key << "=" << value;
    }
    if (key == "Token" || key == "CertID" || key == "AdminPassword" || key == "AppID" || key == "DevID") {
      EXPECT_EQ(value, "") << key << " must be left for the user to fill in";
    }
  }
}

TEST(SessionFileExample, EveryServiceCheckPassesOnceThePlaceholdersAreFilled) {
  ASSERT_TRUE(exampleThere()) << kFile;
  TeBaySession session(nullptr);
  {
    TMemIniFile as_shipped(kFile);
    EXPECT_FALSE(session.LoadFromINI(as_shipped, kSection)) << "keys and token are left empty";
  }
  std::vector<std::string> placeholders;
  auto ini = filled(&placeholders);
  // Exactly these entries may be empty. Any other one left blank, such as GlobalID or an endpoint,
  // fails here, and so does a placeholder that has been given a value.
  EXPECT_EQ(std::set<std::string>(placeholders.begin(), placeholders.end()),
            (std::set<std::string>{"AppID", "DevID", "CertID", "Token", "AdminUsername", "AdminPassword"}));
  // Loads into the session that failed above; the second load overwrites what the first one left.
  EXPECT_TRUE(session.LoadFromINI(*ini, kSection));
  for (const ServiceCase& c : services()) {
    auto svc = c.make();
    // The service is destroyed at the end of each round, before the session it uses.
    svc->SetSession(&session);
    EXPECT_TRUE(svc->IsSessionValid()) << c.name;
    // The service's own check and the examples' list are separate accounts of the same rule, so
    // both are asked.
    EXPECT_TRUE(example::EmptyRequiredSettings(*svc).empty()) << c.name;
  }
}

// One setting emptied at a time: the check fails exactly when the examples name that setting,
// and then they name it alone.
class SessionCheckAccount : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(SessionCheckAccount, NamesExactlyTheEmptySettingTheCheckRequires) {
  ASSERT_TRUE(exampleThere()) << kFile;
  auto svc = GetParam().make();
  TeBaySession session(nullptr);
  svc->SetSession(&session);
  // Counts the settings whose absence made the check fail for this service.
  int required = 0;
  for (const example::SessionSetting& s : example::SessionSettings()) {
    // Adds the setting's name to any failure inside the loop, which would otherwise look the same
    // in each round.
    SCOPED_TRACE(s.property);
    // Starts again from a full file, so the setting emptied in the round before has its value back
    // and just one is missing.
    auto ini = filled();
    ini->WriteString(kSection, s.iniKey, "");
    session.LoadFromINI(*ini, kSection);
    // Ties the table's file key to its getter: if the two belonged to different settings, the
    // getter would still return a filled value.
    ASSERT_EQ((session.*s.get)(), "") << "the file key " << s.iniKey << " fills another setting";
    const auto named = example::EmptyRequiredSettings(*svc);
    // The check and the list must agree both ways: a required setting fails the one and appears in
    // the other, and one that is not required does neither.
    EXPECT_EQ(svc->IsSessionValid(), named.empty());
    if (!named.empty()) {
      ++required;
      ASSERT_EQ(named.size(), 1u);
      // Compares addresses, not contents: the list must point at the entries of the very table
      // this loop walks through.
      EXPECT_EQ(named[0], &s);
    }
  }
  EXPECT_GE(required, 2) << "every service needs at least its endpoint and one key";
}

// Makes one test per service, named after it. googletest wants these names unique and made of
// letters, digits or underscores, which binds the names in services().
INSTANTIATE_TEST_SUITE_P(Services, SessionCheckAccount, ::testing::ValuesIn(services()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionCheckMessage, IsPrintedOnlyAfterTheSessionCheckFailed) {
  ASSERT_TRUE(exampleThere()) << kFile;
  TeBayTrading trading(nullptr);
  TMemIniFile ini(kFile);
  // The file is loaded as it stands, so its placeholders are empty and a call cannot pass the
  // session check.
  trading.Session()->LoadFromINI(ini, kSection);
  // Emptied for the second half of the test, where another service uses this same session and
  // needs this endpoint.
  trading.Session()->setRCMUrl("");
  std::ostringstream before;
  // The required settings are empty already, yet nothing is printed: a failed call is what brings
  // the account out, not the state of the session.
  example::ExplainSessionCheck(trading, before);
  EXPECT_EQ(before.str(), "") << "no call has failed yet";

  trading.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
  EXPECT_FALSE(trading.Call());
  EXPECT_EQ(trading.Error(), ErrorTable(9));
  std::ostringstream after;
  example::ExplainSessionCheck(trading, after);
  EXPECT_NE(after.str().find("TeBayTrading requires"), std::string::npos) << after.str();
  // The colon in front and the newline behind pin the whole list. Token is empty in the file as
  // well but is not named, because this check does not require it.
  EXPECT_NE(after.str().find(": DevID, AppID, CertID\n"), std::string::npos) << after.str();

  TeBayResolutionCaseMgt cases(nullptr);
  // Borrows the session of trading, which was declared earlier and is therefore destroyed later.
  cases.SetSession(trading.Session());
  cases.getActivityOptions().Request();
  EXPECT_FALSE(cases.Call());
  std::ostringstream renamed;
  example::ExplainSessionCheck(cases, renamed);
  // This property and its file key have different names, so the message gives both; AppID, whose
  // names agree, stands alone.
  EXPECT_NE(renamed.str().find("AppID, RCMUrl (key ResoCaseMgtUrl in a session file)\n"), std::string::npos)
      << renamed.str();
}

}  // namespace
