#pragma once
// A transport for engine and adapter tests, registered by name as "TeBayTestHTTPLayer": it
// records every attempt (what a server would have seen) and answers scripted replies, without
// any network. Select it with HTTP()->SetHTTPLayerClass("TeBayTestHTTPLayer") after calling
// TeBayTestHTTPLayer::Register().
//
// The script is process-wide: queued replies are answered first, in order, then the
// responder's, else the default reply (status 200, kDefaultReplyBody).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/eBayHTTPLayer.h"

namespace lumo::test {

inline constexpr const char* kDefaultReplyBody = "<EchoResponse><Ack>Success</Ack></EchoResponse>";

// One attempt as the transport received it.
struct TestExchange {
  const TComponent* owner = nullptr;  // the component that made the transport
  std::string url, method;
  bool compression = false;
  std::uint16_t timeoutSec = 0, maxRetries = 0;
  int attempt = 0;  // 1 for the first attempt of a Call
  std::vector<std::string> headers;
  std::string body;
};

struct TestReply {
  int status = 200;
  std::string body = kDefaultReplyBody;
  bool fail = false;             // the attempt fails before any reply (entry 6, "connect")
  std::uint32_t delayMs = 0;     // answer after this long; an abort ends the wait (entry 6)
  bool holdUntilAbort = false;   // never answer; only an abort ends the attempt (entry 6)
};

class TeBayTestHTTPLayer : public TeBayHTTPLayer {
  LUMO_COMPONENT(TeBayTestHTTPLayer, TeBayHTTPLayer)
public:
  explicit TeBayTestHTTPLayer(TComponent* owner);
  ~TeBayTestHTTPLayer() override;

  TMemoryStream* getRequestStream() override { return &request_; }
  TMemoryStream* getResponseStream() override { return &response_; }
  TStringList* getRequestHeaderList() override { return &headers_; }
  bool Call(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
            std::uint16_t MaxRetries, TLUMOError& Err, const std::atomic<bool>* PAbort) override;
  void Abort() override;

  static void Register();
  static void Reset();  // empty log and script, no responder, no hook
  static void Queue(TestReply r);
  static void SetResponder(std::function<TestReply(const TestExchange&)> f);
  static std::vector<TestExchange> Log();
  static int Instances();  // transports alive now
  // Runs in every new transport's constructor, on the thread that makes it (the call's).
  static void SetConstructHook(std::function<void()> f);

private:
  bool attempt(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
               std::uint16_t MaxRetries, int n, TLUMOError& Err, const std::atomic<bool>* PAbort);
  bool wait(std::uint32_t ms, bool forever, const std::atomic<bool>* PAbort);

  TMemoryStream request_, response_;
  TStringList headers_;
  std::mutex m_;
  std::condition_variable cv_;
  std::atomic<bool> aborted_{false};
};

}  // namespace lumo::test
