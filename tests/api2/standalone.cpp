// A program that links LumoApi2 and LumoCore only, and runs a call of the second library
// against the loopback server: the library stands on its own.
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "api2/eBayRelatedItemsMgt.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Prints the reason to stderr and returns 1, so a check in main can end the program with "return
// fail(...)" and the exit status alone tells a failed run from a good one.
int fail(const std::string& what) {
  std::fprintf(stderr, "api2_standalone: %s\n", what.c_str());
  return 1;
}

// Whether a module of the first API library is mapped into the process.
bool firstLibraryLoaded() {
  // The walk stops at the first callback result that is not zero and returns it: 1 once a mapped
  // module's path contains "LumoApi1", 0 when the list ends without a match.
  return dl_iterate_phdr(
             [](dl_phdr_info* info, std::size_t, void*) {
               return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "LumoApi1") != nullptr ? 1 : 0;
             },
             nullptr) != 0;
}

}  // namespace

int main() {
  using namespace lumo;
  test::ClearProxyEnvironment();
  test::LoopbackServer server;
  test::Reply reply;
  reply.headers.push_back("Content-Type: text/xml;charset=utf-8");
  reply.body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><getBundlesResponse "
      "xmlns=\"http://www.ebay.com/marketplace/sellerinventory/v1/services\"><ack>Success</ack>"
      "<version>1.0.0</version><bundle><bundleID>12345</bundleID><bundleName>Lamp and bulbs</bundleName>"
      "<primarySKU>LAMP-1</primarySKU></bundle></getBundlesResponse>";
  server.SetDefaultReply(reply);

  TeBayRelatedItemsMgt c(nullptr);
  c.Session()->setAppID("app-2");
  c.Session()->setToken("TOKEN-abc");
  c.Session()->setRIMgtUrl(server.Url("/ws/spf"));
  c.HTTP()->SetRetries(1);
  // Asking for the request object is what picks the operation, since Call takes no name. New adds
  // one element to the bundleID list, and its value must appear in the sent body as
  // <bundleID>12345</bundleID>.
  c.getBundles().Request()->bundleID()->New()->SetValue(12345);
  if (!c.Call()) return fail("the call failed: " + c.Error().EStr);
  TeBayRIM_GetBundlesResponse* r = c.getBundles().Response();
  if (r->bundle()->Count() != 1 || r->bundle()->Get(0)->bundleName()->GetW3CValue() != "Lamp and bulbs")
    return fail("the reply was not read");
  const auto sent = server.Requests();
  if (sent.size() != 1 || sent[0].Header("X-EBAY-SOA-OPERATION-NAME") != "getBundles" ||
      sent[0].body.find("<bundleID>12345</bundleID>") == std::string::npos)
    return fail("the request was not sent as built");
  // Checked after the call, so a library pulled in only while the call ran would be found too.
  if (firstLibraryLoaded()) return fail("the first API library is loaded");
  std::puts("api2_standalone: getBundles ran with LumoApi2 and LumoCore alone");
  return 0;
}
