/*
 * Stands in for the network by answering calls from a script that tests fill in beforehand. All
 * instances share one script, guarded by one mutex, while each instance has its own lock and abort
 * flag for waiting. Call makes up to the allowed number of attempts, and each attempt logs its
 * request, picks a reply and may wait before answering. Reset clears what one test set up so that
 * the next starts afresh.
 */
#include "tests/engine/TestTransport.h"

#include <chrono>
#include <deque>

namespace lumo::test {

LUMO_COMPONENT_IMPL(TeBayTestHTTPLayer, TeBayHTTPLayer)

namespace {

struct Script {
  std::mutex m;
  std::deque<TestReply> queued;
  std::function<TestReply(const TestExchange&)> responder;
  std::vector<TestExchange> log;
  // Counts living layers, so Reset leaves it alone.
  int instances = 0;
  std::function<void()> onConstruct;
};

Script& script() {
  static Script s;
  return s;
}

}  // namespace

TeBayTestHTTPLayer::TeBayTestHTTPLayer(TComponent* owner) : TeBayHTTPLayer(owner) {
  std::function<void()> hook;
  {
    std::lock_guard g(script().m);
    ++script().instances;
    // Copied under the lock but run after it is released, so the hook may call the static
    // functions here, which take the same mutex.
    hook = script().onConstruct;
  }
  if (hook) hook();
}

TeBayTestHTTPLayer::~TeBayTestHTTPLayer() {
  std::lock_guard g(script().m);
  --script().instances;
}

void TeBayTestHTTPLayer::Register() { RegisterClass(Meta); }

void TeBayTestHTTPLayer::SetConstructHook(std::function<void()> f) {
  Script& s = script();
  std::lock_guard g(s.m);
  s.onConstruct = std::move(f);
}

void TeBayTestHTTPLayer::Reset() {
  Script& s = script();
  std::lock_guard g(s.m);
  s.queued.clear();
  s.responder = nullptr;
  s.onConstruct = nullptr;
  s.log.clear();
}

void TeBayTestHTTPLayer::Queue(TestReply r) {
  Script& s = script();
  std::lock_guard g(s.m);
  s.queued.push_back(std::move(r));
}

void TeBayTestHTTPLayer::SetResponder(std::function<TestReply(const TestExchange&)> f) {
  Script& s = script();
  std::lock_guard g(s.m);
  s.responder = std::move(f);
}

std::vector<TestExchange> TeBayTestHTTPLayer::Log() {
  Script& s = script();
  std::lock_guard g(s.m);
  return s.log;
}

int TeBayTestHTTPLayer::Instances() {
  Script& s = script();
  std::lock_guard g(s.m);
  return s.instances;
}

void TeBayTestHTTPLayer::Abort() {
  // Setting the flag under the lock keeps a waiter from missing the wake-up between its check and
  // its sleep.
  std::lock_guard g(m_);
  aborted_.store(true);
  cv_.notify_all();
}

// Waits `ms` (or until aborted when `forever`); false when an abort ended the wait.
bool TeBayTestHTTPLayer::wait(std::uint32_t ms, bool forever, const std::atomic<bool>* PAbort) {
  auto stop = [&] { return aborted_.load() || (PAbort && PAbort->load()); };
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock l(m_);
  while (!stop()) {
    // The engine's flag is set before Abort() wakes us; poll it too, for a caller without Abort.
    auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    // Sleeps in slices of at most 5 ms, the last one cut to the deadline: a 12 ms wait wakes at
    // about 5, 10 and 12.
    if (!forever && step > until) step = until;
    cv_.wait_until(l, step);
    if (!forever && std::chrono::steady_clock::now() >= until) return !stop();
  }
  return false;
}

bool TeBayTestHTTPLayer::attempt(const std::string& URL, const std::string& Method, bool Compression,
                                 std::uint16_t TimeoutSec, std::uint16_t MaxRetries, int n, TLUMOError& Err,
                                 const std::atomic<bool>* PAbort) {
  // Each attempt starts empty, so no body from an earlier one remains.
  response_.Clear();
  // Set in advance so that the early return on an abort already carries an error.
  setLUMOError(Err, 6);
  if (PAbort && PAbort->load()) return false;
  TestExchange x;
  x.owner = Owner();
  x.url = URL;
  x.method = Method;
  x.compression = Compression;
  x.timeoutSec = TimeoutSec;
  x.maxRetries = MaxRetries;
  x.attempt = n;
  for (const std::string& h : headers_) x.headers.push_back(h);
  x.body = request_.ToString();
  TestReply r;
  std::function<TestReply(const TestExchange&)> responder;
  {
    Script& s = script();
    std::lock_guard g(s.m);
    // Logged before the reply is chosen, so failed attempts are recorded too.
    s.log.push_back(x);
    // Queued replies go first, one per attempt; the responder is asked only when none is left.
    // With neither, the default reply is used.
    if (!s.queued.empty()) {
      r = std::move(s.queued.front());
      s.queued.pop_front();
    } else {
      responder = s.responder;
    }
  }
  if (responder) r = responder(x);  // outside the lock: it may take locks of its own
  if (r.fail) return setLUMOError(Err, 6, "connect");
  if ((r.delayMs || r.holdUntilAbort) && !wait(r.delayMs, r.holdUntilAbort, PAbort))
    return setLUMOError(Err, 6, "aborted");
  response_.Assign(r.body);  // a failing status leaves its body, as a real transport may
  if (r.status != 200) return setLUMOError(Err, 7, "HTTP Response Code", std::to_string(r.status));
  return setLUMOError(Err, 0);
}

bool TeBayTestHTTPLayer::Call(const std::string& URL, const std::string& Method, bool Compression,
                              std::uint16_t TimeoutSec, std::uint16_t MaxRetries, TLUMOError& Err,
                              const std::atomic<bool>* PAbort) {
  // Forgets an Abort() made before this call; the caller's PAbort flag still counts.
  aborted_.store(false);
  // The limit is a number of attempts: 0 and 1 both give one, and 3 gives three.
  const int attempts = MaxRetries == 0 ? 1 : MaxRetries;
  for (int n = 1;; ++n) {
    if (attempt(URL, Method, Compression, TimeoutSec, MaxRetries, n, Err, PAbort)) return true;
    if (n >= attempts || (PAbort && PAbort->load())) return false;
  }
}

}  // namespace lumo::test
