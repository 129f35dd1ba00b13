#pragma once
// What the examples share: the session from a file named on the command line, or else a local
// stand-in server that replays a recorded reply to every request on 127.0.0.1.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "core/engine/eBay.h"
#include "platform/Streams.h"
#include "examples/standin/LoopbackServer.h"

namespace lumo::example {

// Loads `section` of the session file; false (with a message) when the file is not there.
inline bool LoadSession(TeBaySession& session, const std::string& file, const std::string& section) {
  if (!std::filesystem::is_regular_file(file)) {
    std::cerr << "error: no session file " << file << "\n";
    return false;
  }
  if (!session.LoadFromINI(file, section))
    std::cerr << "note: section [" << section << "] of " << file
              << " lacks a key or a token, or a protected value could not be opened\n";
  return true;
}

// A server answering every request with the reply recorded in `replyFile`.
inline std::unique_ptr<standin::LoopbackServer> StartStandIn(const std::string& replyFile) {
  TMemoryStream recorded;
  recorded.LoadFromFile(replyFile);
  standin::ClearProxyEnvironment();  // loopback goes straight to the server
  auto server = std::make_unique<standin::LoopbackServer>();
  standin::Reply reply;
  reply.headers = {"Content-Type: text/xml;charset=utf-8"};
  reply.body = recorded.ToString();
  server->SetDefaultReply(reply);
  return server;
}

}  // namespace lumo::example
