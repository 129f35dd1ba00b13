// The road of one call: fill a GetItem request, start it on a worker thread, dispatch this
// thread's messages until OnSuccess or OnError reports its end, then print the item's title,
// the call's duration and any error.
//
//   get_item                                     against a local stand-in server that replays
//                                                a recorded reply (GetItemResponse.xml)
//   get_item <session.ini> [<section> [<item>]]  against the endpoint the session names
//                                                (section "Session", item 110000000001)
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "api1/trading/eBayTrading.h"
#include "examples/SessionCheck.h"
#include "examples/StandIn.h"
#include "platform/Messages.h"
#include "platform/Streams.h"
#include "examples/standin/LoopbackServer.h"

namespace {

// The stand-in server, with placeholder keys.
std::unique_ptr<lumo::standin::LoopbackServer> startStandIn(lumo::TeBaySession& session) {
  auto server = lumo::example::StartStandIn(LUMO_EXAMPLE_REPLY);
  session.setAppID("stand-in-app");
  session.setDevID("stand-in-dev");
  session.setCertID("stand-in-cert");
  session.setToken("stand-in-token");
  session.setTradingUrl(server->Url("/ws/api.dll"));
  session.setEPSURL(server->Url("/ws/eps"));
  return server;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string section = argc > 2 ? argv[2] : "Session";
  const std::string itemID = argc > 3 ? argv[3] : "110000000001";

  lumo::TeBayTrading trading(nullptr);
  std::unique_ptr<lumo::standin::LoopbackServer> standIn;
  try {
    if (argc > 1) {
      if (!lumo::example::LoadSession(*trading.Session(), argv[1], section)) return 2;
    } else {
      standIn = startStandIn(*trading.Session());
      trading.HTTP()->SetTimeOut(10);
      std::cout << "No session file given: calling the stand-in server at "
                << trading.Session()->getTradingUrl() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }

  trading.GetItem().Request()->ItemID()->SetW3CValue(itemID);

  bool ended = false, succeeded = false;
  trading.SetOnSuccess([&](lumo::TeBayTrading*) { ended = succeeded = true; });
  trading.SetOnError([&](lumo::TeBayTrading*) { ended = true; });
  if (!trading.Start()) {
    std::cerr << "error: the call could not be started\n";
    return 1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (!ended && std::chrono::steady_clock::now() < deadline)
    lumo::ProcessMessages(std::chrono::milliseconds(100));
  if (!ended) {
    trading.Abort();
    std::cerr << "error: no answer in time\n";
    return 1;
  }

  const lumo::TLUMOError error = trading.Error();
  if (succeeded) {
    const auto* item = trading.GetItem().Response()->Item();
    std::cout << "Title:    " << item->Title()->TryGetValue("(none)") << "\n";
  }
  std::cout << "Duration: " << trading.RequestDuration() << " ms\n";
  if (error.EType != 0) {
    std::cout << "Error:    " << error.EStr << " (type " << error.EType << ", code " << error.ECode << ")\n";
    lumo::example::ExplainSessionCheck(trading, std::cout);
  } else {
    std::cout << "Error:    none\n";
  }
  return succeeded ? 0 : 1;
}
