// One search: fill a findItemsByKeywords request, run it synchronously, then print the items
// found with their prices, and any error.
//
//   find_items                                        against a local stand-in server that
//                                                     replays a recorded reply
//                                                     (FindItemsByKeywordsResponse.xml)
//   find_items <session.ini> [<section> [<keywords>]] against the endpoint the session names
//                                                     (section "Session", keywords "compass")
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "api1/services/eBayFinding.h"
#include "examples/SessionCheck.h"
#include "examples/StandIn.h"
#include "platform/Streams.h"
#include "examples/standin/LoopbackServer.h"

namespace {

// The stand-in server, with placeholder keys.
std::unique_ptr<lumo::standin::LoopbackServer> startStandIn(lumo::TeBaySession& session) {
  auto server = lumo::example::StartStandIn(LUMO_EXAMPLE_REPLY);
  session.setAppID("stand-in-app");
  session.setGlobalID("EBAY-US");
  // The address comes from the running server, so the server has to be created before the session
  // can be pointed at it.
  session.setFindingUrl(server->Url("/services/search/FindingService/v1"));
  return server;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string section = argc > 2 ? argv[2] : "Session";
  const std::string keywords = argc > 3 ? argv[3] : "compass";

  lumo::TeBayFinding finding(nullptr);
  // Declared outside the try block so that the server is still alive when the call runs below; it
  // stays null when a session file is given.
  std::unique_ptr<lumo::standin::LoopbackServer> standIn;
  try {
    if (argc > 1) {
      // Only a missing file stops the program here, with exit code 2. An incomplete section just
      // prints a note, and the call is still tried.
      if (!lumo::example::LoadSession(*finding.Session(), argv[1], section)) return 2;
    } else {
      standIn = startStandIn(*finding.Session());
      finding.HTTP()->SetTimeOut(10);
      std::cout << "No session file given: calling the stand-in server at "
                << finding.Session()->getFindingUrl() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }

  lumo::TeBayF_FindItemsByKeywordsRequest* request = finding.findItemsByKeywords().Request();
  request->keywords()->SetW3CValue(keywords);
  request->paginationInput()->entriesPerPage()->SetW3CValue("10");

  const bool succeeded = finding.Call();
  if (succeeded) {
    const auto* response = finding.findItemsByKeywords().Response();
    const auto* items = response->searchResult()->item();
    // The total counts matches over all pages, while the list holds this page alone, for which the
    // request asked 10 entries: 137 matches could read "137 items, 10 on this page".
    std::cout << "Found:    " << response->paginationOutput()->totalEntries()->TryGetValue(0)
              << " items, " << items->Count() << " on this page\n";
    for (const lumo::TeBayF_SearchItem* item : *items) {
      const auto* price = item->sellingStatus()->currentPrice();
      // Absent values get a placeholder so that the row still prints: item 42 in USD without a
      // price gives "42  USD -  " and then its title.
      std::cout << "  " << item->itemId()->TryGetValue("?") << "  "
                << price->currencyId()->TryGetValue("") << " "
                << (price->IsNull() ? std::string("-") : price->GetW3CValue()) << "  "
                << item->title()->TryGetValue("(no title)") << "\n";
    }
  }
  const lumo::TLUMOError error = finding.Error();
  // Checked whatever Call returned, so an error that comes with a successful call is printed too.
  // ExplainSessionCheck adds nothing unless the error is the one of a refused session.
  if (error.EType != 0) {
    std::cout << "Error:    " << error.EStr << " (type " << error.EType << ", code " << error.ECode << ")\n";
    lumo::example::ExplainSessionCheck(finding, std::cout);
  } else {
    std::cout << "Error:    none\n";
  }
  return succeeded ? 0 : 1;
}
