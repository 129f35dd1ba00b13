#include "core/engine/eBay.h"

#include <algorithm>
#include <condition_variable>

#include "core/model/uLUMOMSXML3.h"
#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLIntf.h"
#include "platform/AnsiText.h"
#include "platform/ComApartment.h"
#include "platform/DataProtection.h"
#include "platform/Exceptions.h"
#include "platform/Guid.h"

namespace lumo {

namespace {

constinit std::atomic<std::int32_t> gBusyCount{0};

constexpr std::string_view kSyncWindowClass = "LumoKitSyncWin";
constexpr std::string_view kBusyText = "TeBay is Busy";
constexpr std::string_view kInvalidLayerText = "Invalid HTTPLayer Class...";

// Guards the links between components and the shared sessions and HTTP settings they use.
std::mutex& linkLock() {
  static std::mutex m;
  return m;
}

// Signalled, under the link lock, when a component is no longer pinned by a fallback.
std::condition_variable& linkChanged() {
  static std::condition_variable cv;
  return cv;
}

void unlink(std::vector<TeBay*>& list, TeBay* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TeBaySession

LUMO_COMPONENT_IMPL(TeBaySession, TComponent)

TeBaySession::TeBaySession(TComponent* owner) : TComponent(owner) {}

TeBaySession::~TeBaySession() {
  // Before any field goes: a component calling with this session stops, falls back to its
  // own session and has its end handled first.
  TeBay::linkedDestroyed(this, &TeBay::FeBaySession, &TeBay::FDefaulteBaySession);
}

std::int32_t TeBaySession::getSiteID() const {
  TCriticalSectionGuard g(FLock);
  return FSiteID;
}

void TeBaySession::setSiteID(std::int32_t v) {
  TCriticalSectionGuard g(FLock);
  FSiteID = v;
}

std::span<const TeBaySession::IniKey> TeBaySession::iniKeys() {
  static const IniKey kKeys[] = {
      {"Token", &TeBaySession::FToken, true},
      {"GlobalID", &TeBaySession::FGlobalID, false},
      {"SiteID", nullptr, false},
      {"AppID", &TeBaySession::FAppID, false},
      {"DevID", &TeBaySession::FDevID, false},
      {"CertID", &TeBaySession::FCertID, true},
      {"EPSURL", &TeBaySession::FEPSURL, false},
      {"BestMatchUrl", &TeBaySession::FBestMatchUrl, false},
      {"ProductUrl", &TeBaySession::FProductUrl, false},
      {"ProductMetaUrl", &TeBaySession::FProductMetaUrl, false},
      {"FindingUrl", &TeBaySession::FFindingUrl, false},
      {"ShoppingUrl", &TeBaySession::FShoppingUrl, false},
      {"TradingUrl", &TeBaySession::FTradingUrl, false},
      {"MerchandisingUrl", &TeBaySession::FMerchandisingUrl, false},
      {"FeedbackUrl", &TeBaySession::FFeedbackUrl, false},
      {"ClientAlertUrl", &TeBaySession::FClientAlertUrl, false},
      {"MerchantDataUrl", &TeBaySession::FMerchantDataUrl, false},
      {"FileTransferUrl", &TeBaySession::FFileTransferUrl, false},
      {"BulkDataUrl", &TeBaySession::FBulkDataUrl, false},
      {"AdminUsername", &TeBaySession::FAdminUsername, false},
      {"AdminPassword", &TeBaySession::FAdminPassword, true},
      {"ResoCaseMgtUrl", &TeBaySession::FRCMUrl, false},
      {"ReturnMgtUrl", &TeBaySession::FReturnMgtUrl, false},
      {"BPMgtUrl", &TeBaySession::FBPMgtUrl, false},
      {"RelatedItemsMgtUrl", &TeBaySession::FRIMgtUrl, false},
  };
  return kKeys;
}

bool TeBaySession::LoadFromINI(TCustomIniFile& Ini, std::string_view Section) {
  TCriticalSectionGuard g(FLock);
  bool opened = true;
  for (const IniKey& k : iniKeys()) {
    if (!k.field) {
      FSiteID = Ini.ReadInteger(Section, k.key, 0);
      continue;
    }
    std::string v = Ini.ReadString(Section, k.key, "");
    if (k.secret) {
      std::string plain;
      // A value that cannot be opened loads empty: never as its sealed text.
      if (UnprotectData(v, plain) == TUnprotect::Failed) opened = false;
      v = std::move(plain);
    }
    this->*k.field = std::move(v);
  }
  return opened && !FToken.empty() && !FAppID.empty() && !FDevID.empty() && !FCertID.empty();
}

bool TeBaySession::LoadFromINI(const std::string& FileName, std::string_view Section) {
  TMemIniFile ini(FileName);
  return LoadFromINI(ini, Section);
}

void TeBaySession::SaveToINI(TCustomIniFile& Ini, std::string_view Section) {
  TCriticalSectionGuard g(FLock);
  auto keys = iniKeys();
  // Seal first: when the key is unusable nothing is written.
  std::vector<std::string> sealed(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].secret) sealed[i] = ProtectData(this->*keys[i].field);
  Ini.WriteInteger(Section, "SiteID", FSiteID);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const IniKey& k = keys[i];
    if (k.field) Ini.WriteString(Section, k.key, k.secret ? sealed[i] : this->*k.field);
  }
}

void TeBaySession::SaveToINI(const std::string& FileName, std::string_view Section) {
  TMemIniFile ini(FileName);
  SaveToINI(ini, Section);
  ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------
// TeBayHTTP

LUMO_COMPONENT_IMPL(TeBayHTTP, TComponent)

TeBayHTTP::TeBayHTTP(TComponent* owner) : TComponent(owner) {}

TeBayHTTP::~TeBayHTTP() { TeBay::linkedDestroyed(this, &TeBay::FeBayHTTP, &TeBay::FDefaulteBayHTTP); }

bool TeBayHTTP::GetCompression() const {
  TCriticalSectionGuard g(FLock);
  return FCompression;
}

void TeBayHTTP::SetCompression(bool v) {
  TCriticalSectionGuard g(FLock);
  FCompression = v;
}

std::string TeBayHTTP::GetHTTPLayerClass() const {
  TCriticalSectionGuard g(FLock);
  return FHTTPLayerClass;
}

void TeBayHTTP::SetHTTPLayerClass(std::string_view name) {
  TCriticalSectionGuard g(FLock);
  if (!Designing()) {
    const TMetaClass* c = GetClass(name);
    if (!c || !c->InheritsFrom(TeBayHTTPLayer::Meta)) throw Exception(std::string(kInvalidLayerText));
  }
  FHTTPLayerClass = name;
}

std::uint16_t TeBayHTTP::GetTimeOut() const {
  TCriticalSectionGuard g(FLock);
  return FTimeout;
}

void TeBayHTTP::SetTimeOut(std::uint16_t v) {
  TCriticalSectionGuard g(FLock);
  FTimeout = v;
}

std::uint16_t TeBayHTTP::GetRetries() const {
  TCriticalSectionGuard g(FLock);
  return FRetries;
}

void TeBayHTTP::SetRetries(std::uint16_t v) {
  TCriticalSectionGuard g(FLock);
  FRetries = v;
}

// ---------------------------------------------------------------------------------------------
// TeBay

LUMO_ABSTRACT_COMPONENT_IMPL(TeBay, TComponent)

// An end of a started call being handled, and whether its component still lives.
struct TeBay::EndRecord {
  std::uint32_t thread;
  bool alive = true;  // cleared when an event handler on this thread destroys the component
};

// A component falling back from a linked component being destroyed on `thread`: the
// component's destructor waits for pins of other threads, and clears `alive` of its own
// thread's (an event handler raised during the fallback destroys it).
struct TeBay::LinkPin {
  std::uint32_t thread;
  bool alive = true;
};

TeBay::TeBay(TComponent* owner) : TComponent(owner) {
  const bool designing = Designing() || (owner && owner->Designing());
  FDefaulteBaySession = new TeBaySession(this);
  FDefaulteBaySession->SetName("DefaultSession");
  if (!designing) FeBaySession = FDefaulteBaySession;
  FDefaulteBayHTTP = new TeBayHTTP(this);
  FDefaulteBayHTTP->SetName("DefaultHTTP");
  if (!designing) FeBayHTTP = FDefaulteBayHTTP;
  setLUMOError(FErr, 0);
  FXMLRequestStream = std::make_unique<TMemoryStream>();
  FXMLResponseStream = std::make_unique<TMemoryStream>();
}

TeBay::~TeBay() {
  BeforeDestruction();
  {
    std::unique_lock g(linkLock());
    const std::uint32_t me = GetCurrentThreadId();
    for (;;) {
      bool others = false;
      for (auto it = FLinkPins.begin(); it != FLinkPins.end();) {
        if ((*it)->thread == me) {
          (*it)->alive = false;
          it = FLinkPins.erase(it);
        } else {
          others = true;
          ++it;
        }
      }
      if (!others) break;
      linkChanged().wait(g);
    }
    if (FeBaySession && FeBaySession != FDefaulteBaySession) unlink(FeBaySession->linked_, this);
    if (FeBayHTTP && FeBayHTTP != FDefaulteBayHTTP) unlink(FeBayHTTP->linked_, this);
  }
  if (HWND w = FThHwnd.exchange(0)) DestroyWindow(w);
  try {
    setUserObject(nullptr, nullptr, false);
  } catch (...) {
  }
  FXMLRequestStream.reset();
  FXMLResponseStream.reset();
  // The inherited destructor frees the subcomponents, the transport, request and response.
}

void TeBay::BeforeDestruction() noexcept {
  if (FDestroying.exchange(true)) return;
  try {
    Abort();
  } catch (...) {
  }
  // A synchronous call on another thread, or the end of a started call that another thread
  // handles, must be over before anything of the component goes.
  const std::uint32_t me = GetCurrentThreadId();
  for (;;) {
    {
      std::lock_guard g(FEndLock);
      for (auto it = FEndsRunning.begin(); it != FEndsRunning.end();) {
        if ((*it)->thread != me) {
          ++it;
          continue;
        }
        // An event handler of ours destroys the component: its end is over once it returns.
        (*it)->alive = false;
        --FEndsPending;
        it = FEndsRunning.erase(it);
      }
      const bool callOnMe = FInCall.load() && FCallThread.load() == me;
      if (FEndsPending == 0 && (!FBusy.load() || callOnMe)) return;
    }
    dispatchEndMessages();
    Sleep(1);
  }
}

void TeBay::RaiseBusy() const {
  if (FBusy.load()) throw Exception(std::string(kBusyText));
}

bool TeBay::tryEnterBusy() noexcept {
  bool idle = false;
  if (!FBusy.compare_exchange_strong(idle, true)) return false;
  InterlockedIncrement(gBusyCount);
  return true;
}

void TeBay::setBusy(bool value) noexcept {
  if (value) {
    if (!FBusy.exchange(true)) InterlockedIncrement(gBusyCount);
  } else if (FBusy.exchange(false)) {
    InterlockedDecrement(gBusyCount);
  }
}

int TeBay::BusyCount() noexcept { return gBusyCount.load(); }

TThreadPriority TeBay::ThreadPriority() const {
  RaiseBusy();
  return FThreadPriority;
}

void TeBay::SetThreadPriority(TThreadPriority v) {
  RaiseBusy();
  FThreadPriority = v;
}

TeBay_EventMode TeBay::EventMode() const {
  RaiseBusy();
  return FEventMode;
}

void TeBay::SetEventMode(TeBay_EventMode v) {
  RaiseBusy();
  FEventMode = v;
}

TLUMOError TeBay::Error() const {
  RaiseBusy();
  return FErr;
}

std::uint32_t TeBay::RequestDuration() const {
  RaiseBusy();
  return FRequestDuration;
}

std::string TeBay::GetAPIVersion() const { return "NOTDEFINED"; }

std::string TeBay::GetLUMOVersion() const {
  int minor = GetLUMOMinorVersion();
  return std::to_string(GetLUMOMajorVersion()) + "." + (minor < 10 ? "0" : "") + std::to_string(minor) +
         "." + GetAPIVersion();
}

std::string TeBay::getUUID(bool UnDashed) {
  std::string s = GUIDToString(CreateGUID());
  s = s.substr(1, s.size() - 2);
  if (UnDashed) std::erase(s, '-');
  return s;
}

std::string TeBay::getUniqueID() {
  std::string s = getUUID(false);
  std::erase(s, '-');
  return s;
}

void TeBay::FlushRTTICache() {
  if (LUMORTTICache) LUMORTTICache->flush(false);
}

void TeBay::SetCustomError(std::string_view ErrorText, std::string_view ErrorCode) {
  RaiseBusy();
  FErr.EType = 6;
  FErr.ECode = ErrorCode.empty() ? "0" : std::string(ErrorCode);
  FErr.EStr = ErrorText;
}

void TeBay::setUserObject(void* obj, void (*deleter)(void*), bool owns) {
  void* old = FUserObject;
  auto oldDeleter = FUserObjectDeleter;
  const bool freeOld = old && FOwnsUserObject && old != obj;
  FUserObject = obj;
  FUserObjectDeleter = deleter;
  FOwnsUserObject = owns;
  if (freeOld && oldDeleter) oldDeleter(old);
}

// Links `target` (the own component when null) in `link`, watched unless it is the own one.
template <class T>
void TeBay::relink(T*& link, T* own, T* target) {
  RaiseBusy();
  std::lock_guard g(linkLock());
  if (!target) target = own;
  if (target == link) return;
  if (link && link != own) unlink(link->linked_, this);
  link = target;
  if (target != own) target->linked_.push_back(this);
}

void TeBay::SeteBaySession(TeBaySession* v) { relink(FeBaySession, FDefaulteBaySession, v); }

void TeBay::SeteBayHTTP(TeBayHTTP* v) { relink(FeBayHTTP, FDefaulteBayHTTP, v); }

// Every component linking `gone`, which is being destroyed, falls back to its own one.
template <class T>
void TeBay::linkedDestroyed(T* gone, T* TeBay::*link, T* TeBay::*own) noexcept {
  for (;;) {
    TeBay* c;
    LinkPin pin{GetCurrentThreadId()};
    {
      std::lock_guard g(linkLock());
      if (gone->linked_.empty()) return;
      c = gone->linked_.back();
      gone->linked_.pop_back();
      c->FLinkPins.push_back(&pin);
    }
    c->linkedGone(c->*link, c->*own, gone, pin);
    std::lock_guard g(linkLock());
    if (pin.alive) std::erase(c->FLinkPins, &pin);
    linkChanged().notify_all();
  }
}

// A running call stops and the own component is linked before any event of the call runs, so
// a handler that starts the next call never meets `gone`; then, as Abort does, the end of a
// started call is handled (here, when this thread owns it) before the destruction goes on.
template <class T>
void TeBay::linkedGone(T*& link, T* own, T* gone, LinkPin& pin) noexcept {
  if (FInCall.load() && FCallThread.load() == GetCurrentThreadId()) {  // from a step of our own call
    std::lock_guard g(linkLock());
    if (link == gone) link = own;
    return;
  }
  requestAbort();
  {
    std::lock_guard body(FCallLock);  // the call's steps read the link only while holding it
    std::lock_guard g(linkLock());
    if (link == gone) link = own;
  }
  if (TThreadHandle h = FThInfo.Handle.load()) {
    lumo::SetThreadPriority(h, 0);
    // A handler run here may destroy the component: `pin` says so before anything is read.
    while (pin.alive && FBusy.load() && FAbort.load()) {
      dispatchEndMessages();
      if (!pin.alive) return;
      lumo::Sleep(10);
    }
  }
}

bool TeBay::requestAbort() noexcept {
  if (!FBusy.load() || FAbort.exchange(true)) return false;
  std::lock_guard g(FLayerLock);
  if (FHTTPLayer) {
    try {
      FHTTPLayer->Abort();
    } catch (...) {
    }
  }
  return true;
}

void TeBay::Abort() {
  requestAbort();
  // The call's own thread (an adapter step) must not wait for itself.
  if (FInCall.load() && FCallThread.load() == GetCurrentThreadId()) return;
  if (TThreadHandle h = FThInfo.Handle.load()) {
    // A closed or ended worker's handle is refused, never reaches another thread.
    lumo::SetThreadPriority(h, 0);
    while (FBusy.load() && FAbort.load()) {
      dispatchEndMessages();
      lumo::Sleep(10);
    }
  }
}

void TeBay::dispatchEndMessages() {
  HWND w = FThHwnd.load();
  if (!w) return;
  TMsg msg;
  while (PeekMessage(msg, w, kEndMessage, kEndMessage, true)) DispatchMessage(msg);
}

void TeBay::clearBuffers() {
  FXMLRequestStream->Clear();
  FXMLResponseStream->Clear();
  if (FHTTPLayer) {
    FHTTPLayer->getRequestStream()->Clear();
    FHTTPLayer->getResponseStream()->Clear();
  }
}

void TeBay::Clear() {
  RaiseBusy();
  clearBuffers();
  // The request goes first while the response slot still names its object: a response the
  // request owns goes with it, and its free notification empties that slot.
  TXWSDLClass* req = FRequest;
  FRequest = nullptr;
  if (req != FResponse) delete req;
  TXWSDLClass* resp = FResponse;
  FResponse = nullptr;
  delete resp;
}

bool TeBay::CheckHTTPLayer() {
  if (!FeBayHTTP) {
    setLUMOError(FErr, 6, "no HTTP settings linked");
    return false;
  }
  const std::string name = FeBayHTTP->GetHTTPLayerClass();
  const TMetaClass* cls = GetClass(name);
  if (!cls || !cls->create || !cls->InheritsFrom(TeBayHTTPLayer::Meta)) {
    setLUMOError(FErr, 6, std::string(kInvalidLayerText) + " " + name);
    return false;
  }
  if (FHTTPLayer && &FHTTPLayer->ClassType() != cls) {
    TeBayHTTPLayer* old;
    {
      std::lock_guard g(FLayerLock);
      old = FHTTPLayer;
      FHTTPLayer = nullptr;
    }
    delete old;
  }
  if (!FHTTPLayer) {
    TeBayHTTPLayer* fresh = CreateAs<TeBayHTTPLayer>(*cls, this);
    std::lock_guard g(FLayerLock);
    FHTTPLayer = fresh;
  }
  return true;
}

bool TeBay::InternalSyncCall() {
  std::lock_guard body(FCallLock);
  FCallThread.store(GetCurrentThreadId());
  FInCall.store(true);
  struct Final {
    TeBay& c;
    std::uint32_t start;
    ~Final() {
      if (c.FAbort.load()) setLUMOError(c.FErr, 1);
      c.FRequestDuration = GetTickCount() - start;
      if (c.FHTTPLayer) c.FHTTPLayer->getRequestHeaderList()->Clear();
      c.FInCall.store(false);
    }
  };
  bool result = false;
  FSuccess = false;
  FRequestDuration = GetTickCount();
  Final final{*this, FRequestDuration};
  if (!CheckHTTPLayer()) return false;
  setLUMOError(FErr, 0);
  if (FAbort.load()) return false;
  if (!FRequest) {
    setLUMOError(FErr, 3);
  } else if (!FResponse) {
    setLUMOError(FErr, 2);
  } else if (!IsSessionValid()) {
    setLUMOError(FErr, 9);
  } else {
    clearBuffers();
    result = MakeDaCall();
  }
  return result;
}

bool TeBay::Call() {
  if (destroying()) return false;
  if (!tryEnterBusy()) throw Exception(std::string(kBusyText));
  FAbort.store(false);
  struct Idle {
    TeBay& c;
    ~Idle() { c.setBusy(false); }
  } idle{*this};
  return InternalSyncCall();
}

bool TeBay::Start() {
  if (destroying()) return false;
  if (!tryEnterBusy()) throw Exception(std::string(kBusyText));
  FAbort.store(false);
  bool counted = false;
  try {
    HWND w = FThHwnd.load();
    if (w == 0 || !IsWindow(w)) {  // none yet, or its thread has ended
      TWndProc p = GetWindowClassProc(kSyncWindowClass);
      if (p != &syncWindowProc) {
        if (p) UnregisterWindowClass(kSyncWindowClass);
        RegisterWindowClass(kSyncWindowClass, &syncWindowProc);
        if (GetWindowClassProc(kSyncWindowClass) != &syncWindowProc) throw Exception("Window class in use");
      }
      w = CreateHiddenWindow(kSyncWindowClass);
      if (!w) throw Exception("No synchronisation window");
      FThHwnd.store(w);
    }
    {
      std::lock_guard g(FEndLock);
      ++FEndsPending;
    }
    counted = true;
    std::uint32_t id = 0;
    TThreadHandle h = CreateSuspendedThread(&workerRoutine, this, id);
    if (!h) throw Exception("No worker thread");
    FThInfo.Handle.store(h);
    FThInfo.Id.store(id);
    FThInfo.Status.store(0);
    lumo::SetThreadPriority(h, ThreadPriorityValue(FThreadPriority));
    if (!ResumeThread(h)) {
      // Never run: closing the handle ends the suspended thread without running the call.
      FThInfo.Handle.store(0);
      CloseThreadHandle(h);
      throw Exception("Worker thread not started");
    }
    return true;
  } catch (...) {
    if (counted) {
      std::lock_guard g(FEndLock);
      --FEndsPending;
    }
    setBusy(false);
    return false;
  }
}

void TeBay::workerRoutine(void* arg) {
  auto* c = static_cast<TeBay*>(arg);
  const TThreadHandle h = c->FThInfo.Handle.load();
  c->FThInfo.Status.store(1);
  bool ok = false;
  try {
    ok = c->InternalSyncCall();
  } catch (...) {
    ok = false;
  }
  const HWND w = c->FThHwnd.load();
  const WPARAM wp = ok ? 1 : 0;
  const auto lp = reinterpret_cast<LPARAM>(c);
  // Once posted, the component may be gone at any moment: touch nothing of it afterwards.
  // A window whose thread has ended takes no message: then the end is handled here.
  if (c->FEventMode != TeBay_EventMode::emInMainThread || !PostMessage(w, kEndMessage, wp, lp))
    syncWindowProc(w, kEndMessage, wp, lp);
  CloseThreadHandle(h);
}

LRESULT TeBay::syncWindowProc(HWND wnd, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kEndMessage) return DefWindowProc(wnd, msg, wParam, lParam);
  reinterpret_cast<TeBay*>(lParam)->handleEnd((wParam & 0xFF) != 0);
  return 0;
}

void TeBay::handleEnd(bool ok) noexcept {
  EndRecord rec{GetCurrentThreadId()};
  {
    std::lock_guard g(FEndLock);
    FEndsRunning.push_back(&rec);
  }
  FThInfo.Status.store(2);
  FThInfo.Handle.store(0);
  setBusy(false);
  try {
    if (!destroying()) {
      const bool aborted = FAbort.load();
      if (!ok) SyncOnErrorEvent();
      else if (!aborted && !FAbort.load()) SyncOnSuccessEvent();
    }
  } catch (...) {
  }
  if (!rec.alive) return;  // a handler destroyed the component
  std::lock_guard g(FEndLock);
  FEndsRunning.erase(std::find(FEndsRunning.begin(), FEndsRunning.end(), &rec));
  --FEndsPending;
}

void TeBay::SyncOnSuccessEvent() {
  if (!FOnSuccess || destroying()) return;
  TeBay_Event handler = FOnSuccess;  // the handler may free the component, and with it the field
  handler(this);
}

void TeBay::SyncOnErrorEvent() {
  if (!FOnError || destroying()) return;
  TeBay_Event handler = FOnError;
  handler(this);
}

// ---------------------------------------------------------------------------------------------
// Dumps

namespace {

// The document in `buffer` re-serialised: as text when `to` is null, else into `to`.
std::string xmlDump(TMemoryStream& buffer, TStream* to, bool XMLDeclaration, std::string_view Encoding, bool BOM) {
  buffer.SetPosition(0);
  TComScope com(TCoModel::Apartment);  // left only when entered; another model stays
  TLUMOXml xml;
  if (!to) return xml.XMLStreamToWideString(buffer, XMLDeclaration);
  xml.XMLStreamToXMLStream(buffer, *to, XMLDeclaration, Encoding, BOM);
  return {};
}

}  // namespace

std::string TeBay::InternalgetXMLRequest(TStream* ToStream, bool XMLDeclaration, std::string_view Encoding,
                                         bool BOM) {
  if (!FRequest || FXMLRequestStream->Size() == 0) return {};
  return xmlDump(*FXMLRequestStream, ToStream, XMLDeclaration, Encoding, BOM);
}

std::string TeBay::InternalgetXMLResponse(TStream* ToStream, bool XMLDeclaration, std::string_view Encoding,
                                          bool BOM) {
  if (!FResponse || FXMLResponseStream->Size() == 0) return {};
  return xmlDump(*FXMLResponseStream, ToStream, XMLDeclaration, Encoding, BOM);
}

std::string TeBay::XMLRequest(bool XMLDeclaration, bool) {
  RaiseBusy();
  return InternalgetXMLRequest(nullptr, XMLDeclaration, {}, false);
}

std::string TeBay::XMLResponse(bool XMLDeclaration, bool) {
  RaiseBusy();
  return InternalgetXMLResponse(nullptr, XMLDeclaration, {}, false);
}

void TeBay::XMLRequestToStream(TStream& ToStream, bool XMLDeclaration, std::string_view Encoding, bool BOM) {
  RaiseBusy();
  InternalgetXMLRequest(&ToStream, XMLDeclaration, Encoding, BOM);
}

void TeBay::XMLResponseToStream(TStream& ToStream, bool XMLDeclaration, std::string_view Encoding, bool BOM) {
  RaiseBusy();
  InternalgetXMLResponse(&ToStream, XMLDeclaration, Encoding, BOM);
}

void TeBay::XMLRequestToFile(const std::string& FileName, bool XMLDeclaration, std::string_view Encoding,
                             bool BOM) {
  RaiseBusy();
  TFileStream f(FileName, fmCreate | fmPrivate);
  InternalgetXMLRequest(&f, XMLDeclaration, Encoding, BOM);
}

void TeBay::XMLResponseToFile(const std::string& FileName, bool XMLDeclaration, std::string_view Encoding,
                              bool BOM) {
  RaiseBusy();
  TFileStream f(FileName, fmCreate | fmPrivate);
  InternalgetXMLResponse(&f, XMLDeclaration, Encoding, BOM);
}

namespace {

// A transport buffer as it is: copied into `to`, or read as 8-bit text when `to` is null.
std::string httpDump(TMemoryStream& buffer, TStream* to) {
  buffer.SetPosition(0);
  if (!to) return AnsiToUtf8(buffer.View());
  buffer.SaveToStream(*to);
  return {};
}

}  // namespace

std::string TeBay::InternalgetHTTPRequest(TStream* ToStream) {
  if (!FRequest || !FHTTPLayer) return {};
  return httpDump(*FHTTPLayer->getRequestStream(), ToStream);
}

std::string TeBay::InternalgetHTTPResponse(TStream* ToStream) {
  if (!FResponse || !FHTTPLayer) return {};
  return httpDump(*FHTTPLayer->getResponseStream(), ToStream);
}

std::string TeBay::HTTTPRequest() {
  RaiseBusy();
  return InternalgetHTTPRequest(nullptr);
}

std::string TeBay::HTTTPResponse() {
  RaiseBusy();
  return InternalgetHTTPResponse(nullptr);
}

void TeBay::HTTPRequestToStream(TStream& ToStream) {
  RaiseBusy();
  InternalgetHTTPRequest(&ToStream);
}

void TeBay::HTTPResponseToStream(TStream& ToStream) {
  RaiseBusy();
  InternalgetHTTPResponse(&ToStream);
}

void TeBay::HTTPRequestToFile(const std::string& FileName) {
  RaiseBusy();
  TFileStream f(FileName, fmCreate | fmPrivate);
  InternalgetHTTPRequest(&f);
}

void TeBay::HTTPResponseToFile(const std::string& FileName) {
  RaiseBusy();
  TFileStream f(FileName, fmCreate | fmPrivate);
  InternalgetHTTPResponse(&f);
}

}  // namespace lumo
