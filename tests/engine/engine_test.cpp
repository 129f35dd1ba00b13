// The call engine: synchronous and started calls, their events and threads, aborts, busy
// refusals, destruction during a call, linked settings, transports and small helpers.
#include <filesystem>
#include <memory>
#include <set>

#include "platform/Exceptions.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TempDir.h"
#include "tests/support/Thrown.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// Compares the three parts of an error without stopping the test on a mismatch. A call that went
// well is checked with type 0, code "0" and an empty text.
void expectError(const TLUMOError& e, std::uint16_t type, const char* code, const std::string& text) {
  EXPECT_EQ(e.EType, type);
  EXPECT_EQ(e.ECode, code);
  EXPECT_EQ(e.EStr, text);
}

void expectAborted(const TLUMOError& e) { expectError(e, 5, "1", "Operation Aborted"); }

// Compares the text of what f threw, so another exception does not pass for a refusal. If f does
// not throw, its effects have taken place.
bool busyRefusal(const std::function<void()>& f) { return ThrownText(f) == "TeBay is Busy"; }

// An adapter that keeps the engine's version text.
class TBareService : public TeBay {
  LUMO_COMPONENT(TBareService, TeBay)
public:
  using TeBay::TeBay;
  // Runs BeforeDestruction while the object is still a TBareService. Once this destructor has
  // ended, virtual calls no longer reach the overrides below.
  ~TBareService() override { BeforeDestruction(); }

protected:
  bool MakeDaCall() override { return false; }
  bool IsSessionValid() override { return false; }
};
LUMO_COMPONENT_IMPL(TBareService, TeBay)

// A second transport class, to switch to.
class TeBayOtherTestHTTPLayer : public TeBayTestHTTPLayer {
  // Inherits the static log, script and instance count, so exchanges through either class land in
  // one log and Instances counts both.
  LUMO_COMPONENT(TeBayOtherTestHTTPLayer, TeBayTestHTTPLayer)
public:
  using TeBayTestHTTPLayer::TeBayTestHTTPLayer;
};
LUMO_COMPONENT_IMPL(TeBayOtherTestHTTPLayer, TeBayTestHTTPLayer)

}  // namespace

TEST_F(EngineTest, ASynchronousCallSendsTheSettingsAndRaisesNoEvent) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  // Time-out, retries and compression all differ from the defaults 180, 3 and true, so a setting
  // that is not passed on shows up in the log.
  svc.HTTP()->SetTimeOut(7);
  svc.HTTP()->SetRetries(2);
  svc.HTTP()->SetCompression(false);
  svc.NewEcho("hello");
  EXPECT_TRUE(svc.Call());
  expectError(svc.Error(), 0, "0", "");
  EXPECT_TRUE(svc.Success());
  EXPECT_EQ(svc.RequestType(), "Echo");
  auto* resp = static_cast<TEng_EchoResponseType*>(svc.Response());
  EXPECT_EQ(resp->Ack()->GetValue(), "Success");
  auto log = TeBayTestHTTPLayer::Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].owner, &svc);
  EXPECT_EQ(log[0].url, "http://test.invalid/echo");
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_FALSE(log[0].compression);
  EXPECT_EQ(log[0].timeoutSec, 7);
  EXPECT_EQ(log[0].maxRetries, 2);
  EXPECT_EQ(log[0].headers, (std::vector<std::string>{"X-TEST-CALL: Echo", "X-TEST-APP: app"}));
  EXPECT_NE(log[0].body.find("<EchoRequest"), std::string::npos);
  EXPECT_NE(log[0].body.find("hello"), std::string::npos);
  // The header list is emptied after the call; the buffers stay for the dumps.
  EXPECT_EQ(svc.Layer()->getRequestHeaderList()->Count(), 0);
  EXPECT_EQ(svc.Layer()->getRequestStream()->ToString(), log[0].body);
  EXPECT_FALSE(svc.Busy());
  // Dispatches whatever may be waiting for this thread before counting; an event wrongly posted by
  // the call would otherwise go unnoticed.
  ProcessMessages();
  EXPECT_EQ(ev.total(), 0);
}

TEST_F(EngineTest, MissingObjectsAndAnUnfitSessionEndTheCallWithoutTraffic) {
  // Each row spoils one thing in a service that is otherwise ready to call, and names the error
  // expected. The row with both objects missing fixes the order of the checks: the request is
  // reported before the response.
  const struct {
    const char* what;
    std::function<void(TTestService&)> spoil;
    std::uint16_t type;
    const char* code;
    const char* text;
  } cases[] = {
      {"no request", [](TTestService& s) { s.SetRequest(nullptr); }, 6, "2", "eBay.SRequest is NIL"},
      {"no response", [](TTestService& s) { s.SetResponse(nullptr); }, 6, "1", "eBay.Response is NIL"},
      {"no request nor response",
       [](TTestService& s) {
         s.SetRequest(nullptr);
         s.SetResponse(nullptr);
       },
       6, "2", "eBay.SRequest is NIL"},
      {"unfit session", [](TTestService& s) { s.Session()->setAppID(""); }, 6, "3", "EBAY Session is NOT valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTestService svc(nullptr);
    svc.NewEcho("x");
    c.spoil(svc);
    EXPECT_FALSE(svc.Call());
    expectError(svc.Error(), c.type, c.code, c.text);
    EXPECT_LT(svc.RequestDuration(), 1000u);
    // The log is not emptied between rows, so zero here means that no row so far has reached the
    // transport.
    EXPECT_EQ(exchanges(), 0u);
    EXPECT_FALSE(svc.Success());
  }
}

TEST_F(EngineTest, ABusyComponentRefusesAndItsCallRunsOn) {
  TempDir dir;
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  // The delay keeps the exchange open while the table below is tried. Even after the reply the
  // component stays busy until this thread dispatches, which it does not do before PumpUntil, so
  // the refusals do not depend on timing.
  TeBayTestHTTPLayer::Queue({.delayMs = 300});
  ASSERT_TRUE(svc.Start());
  TeBaySession other(nullptr);
  TeBayHTTP otherHTTP(nullptr);
  const std::string file = dir / "dump.xml";
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"Call", [&] { svc.Call(); }},
      {"Start", [&] { svc.Start(); }},
      {"Clear", [&] { svc.Clear(); }},
      {"SetCustomError", [&] { svc.SetCustomError("t", "c"); }},
      {"Error", [&] { svc.Error(); }},
      {"RequestDuration", [&] { svc.RequestDuration(); }},
      {"ThreadPriority", [&] { svc.ThreadPriority(); }},
      {"SetThreadPriority", [&] { svc.SetThreadPriority(TThreadPriority::tpLower); }},
      {"EventMode", [&] { svc.EventMode(); }},
      {"SetEventMode", [&] { svc.SetEventMode(TeBay_EventMode::emInCurrentThread); }},
      {"SetSession", [&] { svc.SetSession(&other); }},
      {"SetHTTP", [&] { svc.SetHTTP(&otherHTTP); }},
      {"XMLRequest", [&] { svc.XMLRequest(true, false); }},
      {"XMLResponseToFile", [&] { svc.XMLResponseToFile(file, true, "UTF-8", false); }},
      {"HTTTPResponse", [&] { svc.HTTTPResponse(); }},
      {"HTTPRequestToFile", [&] { svc.HTTPRequestToFile(file); }},
  };
  for (const auto& [name, f] : refused) EXPECT_TRUE(busyRefusal(f)) << name;
  // The refusal must come before the file is opened; otherwise an empty dump would be left behind.
  EXPECT_FALSE(std::filesystem::exists(file));
  // Reading these is fine during a call.
  EXPECT_TRUE(svc.Busy());
  ASSERT_TRUE(waitUntil([&] { return exchanges() == 1; }));
  EXPECT_EQ(svc.RequestType(), "Echo");
  EXPECT_EQ(svc.Version(), "4.70.1293");
  EXPECT_EQ(svc.APIVersion(), "1293");
  ASSERT_TRUE(PumpUntil([&] { return !svc.Busy(); }));
  EXPECT_EQ(ev.success, 1);
  EXPECT_EQ(ev.error, 0);
  EXPECT_EQ(exchanges(), 1u);
}

TEST_F(EngineTest, EventsOfAStartedCallWaitForTheStartingThreadToDispatch) {
  TTestService ok(nullptr), bad(nullptr);
  Events okEv, badEv;
  okEv.attach(ok);
  badEv.attach(bad);
  ok.NewEcho("x");
  bad.NewEcho("y");
  // The script is shared by both services and their workers may reach the transport in either
  // order. Queued replies could go to the wrong one, so the reply is chosen by the owner of the
  // exchange.
  TeBayTestHTTPLayer::SetResponder([&](const TestExchange& x) {
    return x.owner == &bad ? TestReply{.status = 500, .body = "down"} : TestReply{};
  });
  // With a single attempt the failing service adds one exchange, so the wait below can look for
  // exactly two.
  bad.HTTP()->SetRetries(1);
  const int base = TeBay::BusyCount();
  ASSERT_TRUE(ok.Start());
  ASSERT_TRUE(bad.Start());
  ASSERT_TRUE(waitUntil([&] { return exchanges() == 2; }));
  // The log shows only that the attempts began. The pause gives both workers time to finish and
  // post their ends, so that being busy afterwards is due to the missing dispatch.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Nobody dispatched: both stay busy and nothing was raised.
  EXPECT_TRUE(ok.Busy());
  EXPECT_TRUE(bad.Busy());
  EXPECT_EQ(TeBay::BusyCount(), base + 2);
  EXPECT_EQ(okEv.total() + badEv.total(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !ok.Busy() && !bad.Busy(); }));
  EXPECT_EQ(TeBay::BusyCount(), base);
  EXPECT_EQ(okEv.success, 1);
  EXPECT_EQ(okEv.thread, GetCurrentThreadId());
  EXPECT_EQ(badEv.error, 1);
  EXPECT_EQ(badEv.success, 0);
  expectError(bad.Error(), 3, "500", "HTTP Error : HTTP Response Code");
  expectError(ok.Error(), 0, "0", "");
}

TEST_F(EngineTest, EventsRunOnTheThreadOfTheFirstStart) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  std::uint32_t starter = 0;
  std::thread t([&] {
    starter = GetCurrentThreadId();
    // ASSERT_TRUE leaves only this lambda when it fails, so the test itself goes on to the checks
    // after the join.
    ASSERT_TRUE(svc.Start());
    PumpUntil([&] { return !svc.Busy(); });
  });
  // The main thread's queue never sees the end message.
  for (int i = 0; i < 20 && ev.total() == 0; ++i) EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(5)), 0);
  // The join comes before starter is read, since the other thread writes it without any lock.
  t.join();
  EXPECT_EQ(ev.success, 1);
  EXPECT_EQ(ev.thread, starter);
}

TEST_F(EngineTest, InCurrentThreadModeTheWorkerRaisesTheEvent) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  svc.SetEventMode(TeBay_EventMode::emInCurrentThread);
  svc.SetThreadPriority(TThreadPriority::tpHighest);  // not permitted here: ignored, Start still works
  ASSERT_TRUE(svc.Start());
  // waitUntil is used and not PumpUntil, so an event that needed this thread's queue would never
  // arrive and the test would fail.
  ASSERT_TRUE(waitUntil([&] { return ev.total() == 1; }));  // no dispatching at all
  EXPECT_EQ(ev.success, 1);
  EXPECT_NE(ev.thread, GetCurrentThreadId());
  // Can be checked right after the event, because Busy clears before the event is raised.
  EXPECT_FALSE(svc.Busy());
}

TEST_F(EngineTest, AbortBeforeTheFirstStepSendsNothingAndRaisesOnError) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  bool stepped = false;
  svc.OnStep = [&](TTestService&, EchoStep) { stepped = true; };
  // The worker makes the transport before its first check: hold it there until aborted.
  TeBayTestHTTPLayer::SetConstructHook([&] { waitUntil([&] { return svc.Aborting(); }); });
  ASSERT_TRUE(svc.Start());
  svc.Abort();  // on the starting thread: returns once the end was handled
  EXPECT_FALSE(svc.Busy());
  EXPECT_EQ(ev.error, 1);
  EXPECT_EQ(ev.success, 0);
  expectAborted(svc.Error());
  EXPECT_FALSE(stepped);
  // The transport was made, as the construct hook needs it, but no attempt may be logged.
  EXPECT_EQ(exchanges(), 0u);
}

TEST_F(EngineTest, AbortDuringTheExchangeEndsItWithoutAnotherAttempt) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  TeBayTestHTTPLayer::SetResponder([](const TestExchange&) { return TestReply{.holdUntilAbort = true}; });
  ASSERT_TRUE(svc.Start());
  // Waits for the attempt to be logged, so that the abort meets the call inside the transport and
  // not before it.
  ASSERT_TRUE(waitUntil([&] { return exchanges() == 1; }));
  svc.Abort();
  EXPECT_EQ(ev.error, 1);
  expectAborted(svc.Error());
  EXPECT_EQ(exchanges(), 1u);  // Retries is 3: the abort stops the attempts
  // A synchronous call aborted from another thread: Abort only flags it.
  std::thread t([&] {
    // The log still holds the exchange of the started call, so the synchronous one is the second.
    waitUntil([&] { return exchanges() == 2; });
    svc.Abort();
  });
  EXPECT_FALSE(svc.Call());
  t.join();
  expectAborted(svc.Error());
  // Still the one OnError of the started call: a synchronous call raises no event, not even when
  // aborted.
  EXPECT_EQ(ev.total(), 1);
}

TEST_F(EngineTest, AnAbortAfterTheLastStepKeepsTheResultButRaisesNoEvent) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  // The call aborts itself after its last check, so nothing is left to stop it. Call answers true
  // although the error reads as aborted.
  svc.AfterLastCheck = [](TTestService& s) { s.Abort(); };
  EXPECT_TRUE(svc.Call());
  expectAborted(svc.Error());

  // Two waits fix the order: the worker sets reached and then stays until it sees the abort, while
  // this thread aborts only after reached is set. The abort so always falls after the last check.
  std::atomic<bool> reached{false};
  svc.AfterLastCheck = [&](TTestService& s) {
    reached = true;
    waitUntil([&] { return s.Aborting(); });
  };
  ASSERT_TRUE(svc.Start());
  ASSERT_TRUE(waitUntil([&] { return reached.load(); }));
  svc.Abort();
  EXPECT_FALSE(svc.Busy());
  expectAborted(svc.Error());
  ProcessMessages();
  EXPECT_EQ(ev.total(), 0);
}

TEST_F(EngineTest, DestroyingAComponentDuringAStartedCallAbortsItWithoutEvents) {
  TeBayTestHTTPLayer::SetResponder([](const TestExchange&) { return TestReply{.holdUntilAbort = true}; });
  Events ev;
  // On the thread that owns its window, and from another thread while the owner dispatches.
  for (bool fromOtherThread : {false, true}) {
    SCOPED_TRACE(fromOtherThread);
    auto* svc = new TTestService(nullptr);
    ev.attach(*svc);
    svc->NewEcho("x");
    // The log grows over both rounds: the first waits for exchange 1, the second for exchange 2.
    const std::size_t before = exchanges();
    ASSERT_TRUE(svc->Start());
    ASSERT_TRUE(waitUntil([&] { return exchanges() == before + 1; }));
    if (!fromOtherThread) {
      delete svc;
    } else {
      std::atomic<bool> gone{false};
      std::thread t([&] {
        delete svc;
        gone = true;
      });
      // The owner dispatches until the delete has returned and joins only then. Joining first
      // would leave its queue unattended while the other thread is still destroying the component.
      EXPECT_TRUE(PumpUntil([&] { return gone.load(); }));
      t.join();
    }
    // The transport must be gone when the destructor returns, so no worker may still be using it.
    EXPECT_EQ(TeBayTestHTTPLayer::Instances(), 0);
  }
  ProcessMessages();
  EXPECT_EQ(ev.total(), 0);
}

TEST_F(EngineTest, AHandlerMayDestroyItsComponent) {
  // In the first mode the delete comes from this thread's dispatch, in the second from the worker
  // itself, which then destroys the component whose call it has just run.
  for (auto mode : {TeBay_EventMode::emInMainThread, TeBay_EventMode::emInCurrentThread}) {
    auto* svc = new TTestService(nullptr);
    std::atomic<bool> gone{false};
    svc->NewEcho("x");
    svc->SetEventMode(mode);
    svc->SetOnSuccess([&](TeBay* sender) {
      delete sender;
      gone = true;
    });
    ASSERT_TRUE(svc->Start());
    // The first mode needs the dispatching. In the second the worker sets gone by itself and the
    // pump merely waits, so one line serves both.
    EXPECT_TRUE(PumpUntil([&] { return gone.load(); }));
  }
}

TEST_F(EngineTest, DestroyingALinkedSessionDuringACallFallsBackToTheOwnOne) {
  TeBayTestHTTPLayer::SetResponder([](const TestExchange&) { return TestReply{.holdUntilAbort = true}; });
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  TeBaySession* own = svc.Session();
  EXPECT_EQ(own->Name(), "DefaultSession");
  EXPECT_EQ(svc.HTTP()->Name(), "DefaultHTTP");

  // A started call: aborted, the default linked at once, OnError when dispatched.
  auto* shared = new TeBaySession(nullptr);
  // A linked session needs an application ID and an address of its own; without either the call
  // would end as unfit before any exchange.
  shared->setAppID("shared");
  shared->setTradingUrl("http://shared.invalid/");
  svc.SetSession(shared);
  ASSERT_TRUE(svc.Start());
  ASSERT_TRUE(waitUntil([&] { return exchanges() == 1; }));
  delete shared;
  // Checked before dispatching: the own session must be linked as soon as the delete returns,
  // whenever the event comes.
  EXPECT_EQ(svc.Session(), own);
  ASSERT_TRUE(PumpUntil([&] { return ev.total() == 1; }));
  EXPECT_EQ(ev.error, 1);
  expectAborted(svc.Error());

  // A synchronous call on another thread, and shared HTTP settings this time.
  auto* sharedHTTP = new TeBayHTTP(nullptr);
  // New settings name the regular transport, so the test one has to be selected again or the call
  // would go to the network.
  sharedHTTP->SetHTTPLayerClass("TeBayTestHTTPLayer");
  svc.SetHTTP(sharedHTTP);
  bool result = true;
  std::thread t([&] { result = svc.Call(); });
  ASSERT_TRUE(waitUntil([&] { return exchanges() == 2; }));
  // Deleted here while the call runs on the other thread. The held reply ends only through an
  // abort, so the join returns only if the delete aborted the call.
  delete sharedHTTP;
  t.join();
  EXPECT_FALSE(result);
  expectAborted(svc.Error());
  EXPECT_EQ(svc.HTTP()->Name(), "DefaultHTTP");

  // Linking nothing links the own one again; a component destroyed first leaves no trace.
  TeBaySession keep(nullptr);
  svc.SetSession(&keep);
  svc.SetSession(nullptr);
  EXPECT_EQ(svc.Session(), own);
  {
    // Goes before keep does. If keep still listed it, destroying keep at the end of the test would
    // reach a component that no longer exists.
    TTestService brief(nullptr);
    brief.SetSession(&keep);
  }
}

TEST_F(EngineTest, BusyCountCountsEveryBusyComponent) {
  const int base = TeBay::BusyCount();
  TeBayTestHTTPLayer::SetResponder([](const TestExchange&) { return TestReply{.delayMs = 50}; });
  std::vector<std::unique_ptr<TTestService>> svcs;
  for (int i = 0; i < 3; ++i) {
    svcs.push_back(std::make_unique<TTestService>(nullptr));
    svcs.back()->NewEcho("x");
    ASSERT_TRUE(svcs.back()->Start());
  }
  // Exact even if a 50 ms reply is already in, because a finished call keeps its component busy
  // until this thread dispatches.
  EXPECT_EQ(TeBay::BusyCount(), base + 3);
  // Being busy belongs to the component and not to a thread, so a call from elsewhere is refused
  // as well.
  std::thread t([&] { EXPECT_TRUE(busyRefusal([&] { svcs[0]->Call(); })); });
  t.join();
  ASSERT_TRUE(PumpUntil([&] { return TeBay::BusyCount() == base; }));
}

TEST_F(EngineTest, AStartedCallWhoseStartingThreadEndedStillEnds) {
  TTestService svc(nullptr);
  Events ev;
  ev.attach(svc);
  svc.NewEcho("x");
  TeBayTestHTTPLayer::Queue({.delayMs = 50});
  std::thread([&] { ASSERT_TRUE(svc.Start()); }).join();  // ends without dispatching
  // Busy clears before the event is raised: wait for both.
  ASSERT_TRUE(waitUntil([&] { return !svc.Busy() && ev.success == 1; }));
  // The next Start makes a window on the thread that calls it.
  ASSERT_TRUE(svc.Start());
  ASSERT_TRUE(PumpUntil([&] { return !svc.Busy(); }));
  EXPECT_EQ(ev.success, 2);
  EXPECT_EQ(ev.thread, GetCurrentThreadId());
}

TEST_F(EngineTest, TheTransportFollowsLayerClassName) {
  // The registry outlives a test, so the flag keeps a repeated run in the same process from
  // registering the class twice.
  static std::once_flag once;
  std::call_once(once, [] { RegisterClass(TeBayOtherTestHTTPLayer::Meta); });
  TTestService svc(nullptr);
  svc.NewEcho("x");
  EXPECT_EQ(svc.Layer(), nullptr);  // none until the first call
  ASSERT_TRUE(svc.Call());
  TeBayHTTPLayer* first = svc.Layer();
  EXPECT_EQ(first->ClassName(), "TeBayTestHTTPLayer");
  ASSERT_TRUE(svc.Call());
  // The same pointer means that the transport is kept between calls while the class name stays the
  // same.
  EXPECT_EQ(svc.Layer(), first);
  svc.HTTP()->SetHTTPLayerClass("TeBayOtherTestHTTPLayer");
  ASSERT_TRUE(svc.Call());
  EXPECT_EQ(svc.Layer()->ClassName(), "TeBayOtherTestHTTPLayer");
  EXPECT_EQ(TeBayTestHTTPLayer::Instances(), 1);  // the former one was freed

  // Names that are no transport are refused, and the former name stays.
  TeBayHTTP& http = *svc.HTTP();
  for (const char* bad : {"NoSuchLayer", "TEng_string"}) {
    try {
      http.SetHTTPLayerClass(bad);
      // Reached only if the name was accepted. It records the failure without throwing, and the
      // check after the catch still runs.
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid HTTPLayer Class...");
    }
    EXPECT_EQ(http.GetHTTPLayerClass(), "TeBayOtherTestHTTPLayer");
  }
  // While designing any name is kept; a call then ends with a clear error.
  http.SetDesigning(true);
  http.SetHTTPLayerClass("NoSuchLayer");
  // Designing is switched off before the call but the unknown name stays, so the class is looked
  // up only when the transport is made. The error then adds the name to its text.
  http.SetDesigning(false);
  EXPECT_FALSE(svc.Call());
  expectError(svc.Error(), 3, "2", "HTTP Layer Error : Invalid HTTPLayer Class... NoSuchLayer");
}

TEST_F(EngineTest, NewHTTPSettingsHoldTheDefaults) {
  TeBayHTTP http(nullptr);
  EXPECT_EQ(http.GetHTTPLayerClass(), "TeBayWinInetHTTPLayer");
  // The time-out is passed to the transport in seconds, so the default is three minutes.
  EXPECT_EQ(http.GetTimeOut(), 180);
  EXPECT_EQ(http.GetRetries(), 3);
  EXPECT_TRUE(http.GetCompression());
}

TEST_F(EngineTest, VersionsAndGUIDs) {
  TTestService svc(nullptr);
  TBareService bare(nullptr);
  EXPECT_EQ(svc.Version(), "4.70.1293");
  EXPECT_EQ(svc.APIVersion(), "1293");
  // Major 4 and minor 70 come first; an adapter with no API version of its own shows NOTDEFINED in
  // the third place.
  EXPECT_EQ(bare.Version(), "4.70.NOTDEFINED");
  EXPECT_EQ(bare.LUMOMajorVersion(), 4);
  EXPECT_EQ(bare.LUMOMinorVersion(), 70);
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    std::string id = TeBay::getUniqueID();
    // A GUID has 128 bits, which makes 32 hexadecimal digits, here in upper case and without
    // separators.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    ids.insert(id);
  }
  // A set drops duplicates, so 50 entries after 50 insertions mean that no value came twice.
  EXPECT_EQ(ids.size(), 50u);
  std::string dashed = TeBay::getUUID(false);
  // 32 digits and 4 dashes make 36 characters; with true the dashes are left out and 32 remain.
  EXPECT_EQ(dashed.size(), 36u);
  EXPECT_EQ(std::count(dashed.begin(), dashed.end(), '-'), 4);
  EXPECT_EQ(dashed.find_first_of("{}"), std::string::npos);
  EXPECT_EQ(TeBay::getUUID(true).size(), 32u);
}

TEST_F(EngineTest, ClearCustomErrorAndTheUserObject) {
  TTestService svc(nullptr);
  svc.NewEcho("x");
  ASSERT_TRUE(svc.Call());
  // Takes the text first and the code second, the reverse of expectError. The custom error
  // replaces the result of the successful call and has type 6.
  svc.SetCustomError("my text", "42");
  expectError(svc.Error(), 6, "42", "my text");
  svc.Clear();
  EXPECT_EQ(svc.Request(), nullptr);
  EXPECT_EQ(svc.Response(), nullptr);
  // Clear empties the buffer but keeps the transport, which is why Layer can still be used here.
  EXPECT_EQ(svc.Layer()->getRequestStream()->Size(), 0);
  EXPECT_FALSE(svc.Call());
  expectError(svc.Error(), 6, "2", "eBay.SRequest is NIL");

  struct Probe {
    int* freed;
    // Counts through a pointer to a variable outside, so the count can be read after the object is
    // gone.
    ~Probe() { ++*freed; }
  };
  int freed = 0;
  auto* a = new Probe{&freed};
  svc.SetUserObject(a, true);
  svc.SetUserObject(a, true);  // the same object again: kept
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(svc.UserObject<Probe>(), a);
  Probe kept{&freed};
  svc.SetUserObject(&kept, false);  // replaces the owned one: freed
  EXPECT_EQ(freed, 1);
  {
    TTestService other(nullptr);
    other.SetUserObject(&kept, false);
    // Ownership can also be withdrawn on its own; kept lives on the stack and must not be deleted
    // by a component.
    other.SetOwnsUserObject(false);
  }
  EXPECT_EQ(freed, 1);  // not owned: survives the component
  auto* owned = new Probe{&freed};
  {
    TTestService other(nullptr);
    other.SetUserObject(owned, true);
  }
  // One for the object replaced above and one for this one, which went with its component; kept
  // has not been counted.
  EXPECT_EQ(freed, 2);
  // kept is declared after svc and is therefore destroyed first, so the link is taken away before
  // that.
  svc.SetUserObject(nullptr, false);
}

namespace {
std::atomic<TThreadStep> gRefusedStep{TThreadStep::Create};
// True lets a step go on and false refuses it. The step to refuse is a global because a plain
// function cannot capture it.
bool refuseOneStep(TThreadStep step) { return step != gRefusedStep.load(); }
}  // namespace

// A worker the system will not make, or will not let run: Start answers False, nothing stays
// busy, and the next Start runs as usual.
TEST_F(EngineTest, AStartWhoseWorkerCannotRunAnswersFalseAndClearsBusy) {
  // The hook applies to the whole process. Should Start throw while it is set, this destructor
  // removes it, so later tests can start their workers.
  struct Restore {
    ~Restore() { SetThreadFaultHook(nullptr); }
  } restore;
  // Refusing Create leaves no thread at all, refusing Resume leaves one that was made but never
  // ran; both must be cleaned up alike.
  for (TThreadStep step : {TThreadStep::Create, TThreadStep::Resume}) {
    SCOPED_TRACE(static_cast<int>(step));
    TTestService svc(nullptr);
    Events ev;
    ev.attach(svc);
    svc.NewEcho("x");
    const int base = TeBay::BusyCount();
    const std::size_t sent = exchanges();
    gRefusedStep = step;
    SetThreadFaultHook(&refuseOneStep);
    EXPECT_FALSE(svc.Start());
    // Removed before the second Start, which has to show that the failed one left nothing in the
    // way.
    SetThreadFaultHook(nullptr);
    EXPECT_FALSE(svc.Busy());
    EXPECT_EQ(TeBay::BusyCount(), base);
    ProcessMessages();
    EXPECT_EQ(ev.total(), 0);
    EXPECT_EQ(exchanges(), sent);
    ASSERT_TRUE(svc.Start());
    ASSERT_TRUE(PumpUntil([&] { return ev.total() == 1; }));
    EXPECT_EQ(ev.success, 1);
    EXPECT_FALSE(svc.Busy());
  }
}

// Destroying a shared session or HTTP settings during a started call ends the call at once:
// when the destruction returns the component is idle, linked to its own settings, and OnError
// has run (seeing the own settings already); a handler may even destroy the component then.
TEST_F(EngineTest, DestroyingALinkedComponentHandlesTheEndOfTheStartedCall) {
  TeBayTestHTTPLayer::SetResponder([](const TestExchange&) { return TestReply{.holdUntilAbort = true}; });
  for (bool sessionGoes : {true, false}) {
    SCOPED_TRACE(sessionGoes);
    TTestService svc(nullptr);
    svc.NewEcho("x");
    TeBaySession* ownSession = svc.Session();
    TeBayHTTP* ownHTTP = svc.HTTP();
    auto* shared = new TeBaySession(nullptr);
    shared->setAppID("shared");
    shared->setTradingUrl("http://shared.invalid/");
    auto* sharedHTTP = new TeBayHTTP(nullptr);
    sharedHTTP->SetHTTPLayerClass("TeBayTestHTTPLayer");
    svc.SetSession(shared);
    svc.SetHTTP(sharedHTTP);
    int errors = 0;
    bool sawOwn = false;
    svc.SetOnError([&](TeBay* s) {
      ++errors;
      // Looks at the link from inside the handler, which proves that the own settings are back
      // before the event and not just after the delete.
      sawOwn = sessionGoes ? s->Session() == ownSession : s->HTTP() == ownHTTP;
    });
    const std::size_t sent = exchanges();
    ASSERT_TRUE(svc.Start());
    ASSERT_TRUE(waitUntil([&] { return exchanges() == sent + 1; }));
    if (sessionGoes) {
      delete shared;
      EXPECT_EQ(svc.Session(), ownSession);
    } else {
      delete sharedHTTP;
      EXPECT_EQ(svc.HTTP(), ownHTTP);
    }
    // No dispatching took place since the delete, so the delete itself must have handled the end
    // of the call.
    EXPECT_FALSE(svc.Busy());
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(sawOwn);
    expectAborted(svc.Error());
    svc.SetSession(nullptr);
    svc.SetHTTP(nullptr);
    // One shared object went above, so the other is freed here, after svc was unlinked from it.
    // The cast gives both branches of the conditional a common type.
    delete (sessionGoes ? static_cast<TComponent*>(sharedHTTP) : shared);
  }

  // Made with new because the handler deletes it; it must not be touched after the delete of the
  // session below.
  auto* svc = new TTestService(nullptr);
  svc->NewEcho("x");
  auto* shared = new TeBaySession(nullptr);
  shared->setAppID("shared");
  shared->setTradingUrl("http://shared.invalid/");
  svc->SetSession(shared);
  bool gone = false;
  svc->SetOnError([&](TeBay* s) {
    delete s;
    gone = true;
  });
  const std::size_t sent = exchanges();
  ASSERT_TRUE(svc->Start());
  ASSERT_TRUE(waitUntil([&] { return exchanges() == sent + 1; }));
  delete shared;
  EXPECT_TRUE(gone);
  // The component was destroyed from within the session's destruction, and its transport has to be
  // gone with it.
  EXPECT_EQ(TeBayTestHTTPLayer::Instances(), 0);
}
