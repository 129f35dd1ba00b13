#include "core/engine/uLUMOUrlMoniker.h"

#include <optional>
#include <system_error>
#include <utility>

#include "platform/AnsiText.h"
#include "platform/ComApartment.h"
#include "platform/http/Connectivity.h"
#include "platform/http/Cookies.h"
#include "platform/http/HttpEngine.h"
#include "platform/http/MMTimer.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TLUMOUrlMoniker, TComponent)

using namespace urlmon;
using Opt = TLUMOUrlMonikerOption;

TLUMOUrlMoniker::TLUMOUrlMoniker(TComponent* AOwner)
    : TComponent(AOwner), FConnections(std::make_shared<http::ConnectionCache>()) {}

TLUMOUrlMoniker::~TLUMOUrlMoniker() {
  FDestroying.store(true);
  Abort();
  std::thread worker;
  {
    std::lock_guard lock(FLock);
    worker = std::move(FWorker);
  }
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();  // destroyed from its own callback: the thread ends as that returns
    else
      worker.join();
  }
  stopTimers();
}

// ---- starting and ending a request ----

HRESULT TLUMOUrlMoniker::StartSync() {
  const HRESULT r = start(TLUMOUrlMonikerOptions{});
  return r == S_OK ? bind() : r;
}

HRESULT TLUMOUrlMoniker::StartASync() {
  const HRESULT r = start(TLUMOUrlMonikerOptions{Opt::Asynchronous, Opt::AsyncStorage});
  if (r != S_OK) return r;
  std::lock_guard lock(FLock);
  try {
    // The new thread first waits for the one before it, which may be the caller itself
    // (a start from OnComplete).
    FWorker = std::thread([this, prev = std::move(FWorker)]() mutable {
      if (prev.joinable()) prev.join();
      bind();
    });
  } catch (const std::system_error&) {
    FMoniker.reset();
    FBindCtx.reset();
    return FLastError = E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TLUMOUrlMoniker::start(std::optional<TLUMOUrlMonikerOptions> options) {
  std::lock_guard lock(FLock);
  if (FMoniker) return kBusy;
  if (options) {  // a new request, not a repeat
    FOptions = *options;
    FRetryCpt = FAutoRetry;
  }
  FRedirected = false;
  FTimeOutFlag.store(false);
  FHTTPStatus = 0;
  FResponseStream.Clear();
  FResponseHeaders.Clear();
  FOptions.Include(Opt::FromUrlmon);
  if (!FUseCache) {
    FOptions.Include(Opt::GetNewestVersion);
    FOptions.Include(Opt::Pragma_No_Cache);
  }
  std::shared_ptr<IMoniker> moniker;
  std::shared_ptr<IBindCtx> context;
  HRESULT r = CreateURLMoniker(nullptr, FURL, moniker);
  if (r == S_OK) r = CreateAsyncBindCtx(0, this, BindOptions{FUserAgent, FConnections, FAbortFlag}, context);
  if (r == S_OK) r = IsValidURL(context.get(), FURL, 0);
  if (r != S_OK) return FLastError = r;  // nothing is held: idle
  FMoniker = std::move(moniker);
  FBindCtx = std::move(context);
  ++FStarts;
  FAbortPending = false;
  return S_OK;
}

HRESULT TLUMOUrlMoniker::bind() {
  for (;;) {
    std::shared_ptr<IMoniker> moniker;
    std::shared_ptr<IBindCtx> context;
    std::uint64_t start;
    {
      std::lock_guard lock(FLock);
      moniker = FMoniker;
      context = FBindCtx;
      start = FStarts;
    }
    std::shared_ptr<urlmon::IStream> stream;
    const HRESULT r = moniker->BindToStorage(context.get(), nullptr, stream);
    bool began, repeat;
    {
      std::lock_guard lock(FLock);
      began = FBegun >= start;  // a start made from OnComplete since has a later number
      repeat = std::exchange(FRepeat, false);
    }
    if (!began) {  // refused before it began: no OnStopBinding ran
      releaseRequest();
      FLastError = r;
      if (FOptions.Contains(Opt::Asynchronous)) raiseComplete(r);
      return r;
    }
    if (!repeat) return FLastError;
  }
}

void TLUMOUrlMoniker::Abort() {
  std::shared_ptr<IBinding> binding;
  {
    std::lock_guard lock(FLock);
    binding = FBinding;
    if (!binding && FMoniker) FAbortPending = true;  // before the binding began: abort it then
  }
  if (binding) binding->Abort();
  stopTimers();
  // The request's references are let go by the thread that runs the binding, as it ends
  // through OnStopBinding, so that no callback meets a released object.
}

void TLUMOUrlMoniker::releaseRequest() {
  stopTimers();
  std::lock_guard lock(FLock);
  FBinding.reset();
  FBindStream = nullptr;
  FBindCtx.reset();
  FMoniker.reset();
  FBlocks.clear();
}

bool TLUMOUrlMoniker::Busy() const {
  std::lock_guard lock(FLock);
  return FMoniker != nullptr;
}

void TLUMOUrlMoniker::raiseComplete(HRESULT result) {
  if (FOnComplete && !FDestroying.load()) FOnComplete(this, result);
}

void TLUMOUrlMoniker::setBodyStream(TStream& st) {
  FRequestStream.Clear();
  FRequestStream.CopyFrom(st, 0);
}

void TLUMOUrlMoniker::SetBody(std::string_view v) {
  FRequestStream.Clear();
  if (!v.empty()) FRequestStream.WriteBuffer(v);
}

// ---- timers ----

void TLUMOUrlMoniker::startTimer(Timer t, std::uint32_t limitMs) {
  if (limitMs == 0 || FTimerID[t].load() != 0) return;
  FTimerID[t].store(mmtimer::timeSetEvent(limitMs, 500, &TLUMOUrlMoniker::onTimer,
                                          reinterpret_cast<std::uintptr_t>(this), mmtimer::TIME_ONESHOT));
}

void TLUMOUrlMoniker::stopTimer(Timer t) {
  if (std::uint32_t id = FTimerID[t].exchange(0)) mmtimer::timeKillEvent(id);
}

void TLUMOUrlMoniker::stopTimers() {
  for (Timer t : {kGlobal, kConnect, kSend, kReceive}) stopTimer(t);
}

void TLUMOUrlMoniker::onTimer(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* self = reinterpret_cast<TLUMOUrlMoniker*>(user);
  self->FTimeOutFlag.store(true);
  self->Abort();
}

// ---- the binding's callbacks ----

HRESULT TLUMOUrlMoniker::QueryInterface(IID iid, void** object) {
  switch (iid) {
    case IID::IUnknown:
    case IID::IBindStatusCallback: *object = static_cast<IBindStatusCallback*>(this); break;
    case IID::IHttpNegotiate: *object = static_cast<IHttpNegotiate*>(this); break;
    case IID::IAuthenticate: *object = static_cast<IAuthenticate*>(this); break;
    case IID::IWindowForBindingUI: *object = static_cast<IWindowForBindingUI*>(this); break;
    case IID::IHttpSecurity: *object = static_cast<IHttpSecurity*>(this); break;
    default: *object = nullptr; return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The binding's references only: the client's lifetime belongs to its owner.
std::uint32_t TLUMOUrlMoniker::AddRef() { return static_cast<std::uint32_t>(FRefCount.fetch_add(1) + 1); }
std::uint32_t TLUMOUrlMoniker::Release() { return static_cast<std::uint32_t>(FRefCount.fetch_sub(1) - 1); }

HRESULT TLUMOUrlMoniker::OnStartBinding(std::uint32_t, const std::shared_ptr<IBinding>& binding) {
  FComResult = CoInitializeEx(TCoModel::Apartment);
  bool abort;
  {
    std::lock_guard lock(FLock);
    FBinding = binding;
    FBegun = FStarts;
    abort = FAbortPending;
  }
  if (abort) binding->Abort();
  return S_OK;
}

HRESULT TLUMOUrlMoniker::GetPriority(std::int32_t&) { return S_OK; }
HRESULT TLUMOUrlMoniker::OnLowResource(std::uint32_t) { return S_OK; }
HRESULT TLUMOUrlMoniker::OnObjectAvailable() { return S_OK; }

HRESULT TLUMOUrlMoniker::OnProgress(std::uint32_t progress, std::uint32_t progressMax, std::uint32_t statusCode,
                                    std::string_view statusText) {
  startTimer(kGlobal, FGlobalTimeOut);
  switch (statusCode) {
    case BINDSTATUS_FINDINGRESOURCE: startTimer(kConnect, FConnectTimeOut); break;
    case BINDSTATUS_REDIRECTING:
      FURL = statusText;
      FRedirected = true;
      break;
    case BINDSTATUS_BEGINDOWNLOADDATA:
      http::ReserveBody(FResponseStream, progressMax);  // the announced length, made room for once
      stopTimer(kSend);
      startTimer(kReceive, FReceiveTimeOut);
      break;
    case BINDSTATUS_ENDDOWNLOADDATA: stopTimer(kReceive); break;
    case BINDSTATUS_SENDINGREQUEST:
      stopTimer(kConnect);
      startTimer(kSend, FSendTimeOut);
      break;
    default: break;
  }
  if (FOnRequestProgress) FOnRequestProgress(this, statusCode, progressMax, progress);
  return S_OK;
}

HRESULT TLUMOUrlMoniker::OnStopBinding(HRESULT result, std::string_view) {
  if (Succeeded(FComResult)) CoUninitialize();
  if (FMethod == TLUMOUrlMonikerMethod::Head && result == INET_E_DATA_NOT_AVAILABLE)
    FLastError = S_OK;
  else if (FTimeOutFlag.load())
    FLastError = INET_E_CONNECTION_TIMEOUT;
  else
    FLastError = result;
  releaseRequest();
  if (FLastError != S_OK && FLastError != E_ABORT && FRetryCpt > 1) {
    --FRetryCpt;
    // Busy again at once; the thread that runs the binding binds it as this returns.
    const HRESULT r = start(std::nullopt);
    if (r != S_OK) {
      raiseComplete(r);
      return S_OK;
    }
    std::lock_guard lock(FLock);
    FRepeat = true;
    return S_OK;
  }
  raiseComplete(FLastError);
  return S_OK;
}

HRESULT TLUMOUrlMoniker::GetBindInfo(std::uint32_t& bindFlags, BINDINFO& info) {
  bindFlags = OptionsToValue(FOptions);
  info = BINDINFO{};
  info.cbSize = 84;
  info.dwBindVerb = MethodToValue(FMethod);
  info.grfBindInfoF = 0;
  info.dwCodePage = CodePageToValue(FCodePage);
  info.securityAttributes.nLength = 12;
  // Post and Put send the whole request stream; the block lives until the binding has ended.
  const std::uint8_t* block = nullptr;
  std::uint32_t size = 0;
  if ((FMethod == TLUMOUrlMonikerMethod::Post || FMethod == TLUMOUrlMonikerMethod::Put) && FRequestStream.Size() > 0) {
    std::lock_guard lock(FLock);
    FBlocks.emplace_back(FRequestStream.Memory(), FRequestStream.Memory() + FRequestStream.Size());
    block = FBlocks.back().data();
    size = static_cast<std::uint32_t>(FBlocks.back().size());
  }
  if (FMethod == TLUMOUrlMonikerMethod::Head) info.szCustomVerb = "HEAD";
  info.stgmedData.tymed = FMethod == TLUMOUrlMonikerMethod::Get ? TYMED_NULL : TYMED_HGLOBAL;
  info.stgmedData.hGlobal = block;
  info.cbstgmedData = size;
  info.stgmedData.pUnkForRelease = static_cast<IBindStatusCallback*>(this);
  AddRef();
  return S_OK;
}

HRESULT TLUMOUrlMoniker::OnDataAvailable(std::uint32_t flags, std::uint32_t size, const STGMEDIUM& medium) {
  try {
    if ((flags & BSCF_FIRSTDATANOTIFICATION) && !FBindStream && medium.tymed == TYMED_ISTREAM)
      FBindStream = medium.pstm;
    const auto have = static_cast<std::uint64_t>(FResponseStream.Size());
    if (!FBindStream || size <= have) return S_OK;
    std::vector<std::uint8_t> buffer(size - have);  // the announced bytes not read yet
    std::uint32_t read = 0;
    FBindStream->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &read);
    FResponseStream.Seek(0, TSeekOrigin::soEnd);
    FResponseStream.WriteBuffer(buffer.data(), read);
  } catch (...) {
    // a body that cannot be kept fails as the binding ends, not here
  }
  return S_OK;
}

HRESULT TLUMOUrlMoniker::BeginningTransaction(std::string_view url, std::string_view, std::uint32_t,
                                              std::string& additionalHeaders) {
  additionalHeaders = FRequestHeaders.Text();
  // A line that carries its own line break would smuggle in another header: refused, and
  // nothing is sent.
  for (const std::string& line : FRequestHeaders)
    if (line.find('\r') != line.npos || line.find('\n') != line.npos || line.find('\0') != line.npos)
      return E_INVALIDARG;
  // The cookie joins the process's store for the URL (memory only), whose cookies go with this
  // request and later ones to that address; one the store refuses sends nothing.
  if (!FCookie.empty() && !inet::InternetSetCookie(url, {}, FCookie)) return E_INVALIDARG;
  return S_OK;
}

HRESULT TLUMOUrlMoniker::OnResponse(std::uint32_t responseCode, std::string_view responseHeaders, std::string_view,
                                    std::string& additionalRequestHeaders) {
  FHTTPStatus = responseCode;
  FResponseHeaders.Clear();
  for (auto& line : detail::SplitResponseHeaders(responseHeaders)) FResponseHeaders.Add(std::move(line));
  additionalRequestHeaders.clear();
  return S_OK;
}

HRESULT TLUMOUrlMoniker::Authenticate(std::uintptr_t& window, std::string& userName, std::string& password) {
  window = 0;
  userName.clear();
  password.clear();
  return S_OK;
}

HRESULT TLUMOUrlMoniker::GetWindow(const void*, std::uintptr_t& window) {
  window = FShowSecurityError;
  return S_OK;
}

HRESULT TLUMOUrlMoniker::OnSecurityProblem(std::uint32_t) { return FShowSecurityError == 0 ? E_ABORT : S_FALSE; }

// ---- connectivity ----

namespace {
// The probe address and its answer, kept until the address changes: the site is probed at
// most once per address. Without an address nothing is probed and nothing is recorded.
struct Probe {
  std::mutex m;
  std::string url;
  std::uint64_t generation = 0;  // of the address; an answer for an older one is dropped
  int answer = 0;                // 0 not probed, 1 reached, 2 not reached
};
Probe& probe() {
  static Probe* s = new Probe;  // never freed: read by any thread
  return *s;
}
}  // namespace

void TLUMOUrlMoniker::SetProbeURL(std::string url) {
  std::lock_guard g(probe().m);
  if (url == probe().url) return;
  probe().url = std::move(url);
  ++probe().generation;
  probe().answer = 0;
}

std::string TLUMOUrlMoniker::ProbeURL() {
  std::lock_guard g(probe().m);
  return probe().url;
}

bool TLUMOUrlMoniker::IsInternetConnected() {
  std::uint32_t flags = 0;
  bool connected = inet::InternetGetConnectedState(flags, 0);
  const bool offline = flags & inet::INTERNET_CONNECTION_OFFLINE;
  if (!connected && !(flags & inet::INTERNET_CONNECTION_MODEM) && !offline) {
    std::string url;
    std::uint64_t generation;
    int answer;
    {
      std::lock_guard g(probe().m);
      url = probe().url;
      generation = probe().generation;
      answer = probe().answer;
    }
    if (answer == 0 && !url.empty()) {  // the probe runs outside the lock: it may take seconds
      answer = inet::InternetCheckConnection(url, inet::FLAG_ICC_FORCE_CONNECTION, 0) ? 1 : 2;
      std::lock_guard g(probe().m);
      if (probe().generation == generation && probe().answer == 0) probe().answer = answer;
    }
    connected = answer == 1;
  }
  return connected && !offline;
}

bool TLUMOUrlMoniker::ConnectInternet(std::uint32_t FormHandle) {
  std::uint32_t flags = 0;
  inet::InternetGetConnectedState(flags, 0);
  if (flags & inet::INTERNET_CONNECTION_OFFLINE) {
    if (!inet::InternetGoOnline({}, FormHandle, 0)) return false;
    if (IsInternetConnected()) return true;
  }
  if (FormHandle == 0) return false;
  return inet::InternetDial(FormHandle, {}, inet::INTERNET_DIAL_FORCE_PROMPT, nullptr, 0) == inet::ERROR_SUCCESS;
}

// ---- value conversions and text helpers ----

std::uint32_t OptionsToValue(TLUMOUrlMonikerOptions options) noexcept { return options.Bits(); }

std::uint32_t MethodToValue(TLUMOUrlMonikerMethod method) noexcept {
  switch (method) {
    case TLUMOUrlMonikerMethod::Get: return urlmon::BINDVERB_GET;
    case TLUMOUrlMonikerMethod::Post: return urlmon::BINDVERB_POST;
    case TLUMOUrlMonikerMethod::Put: return urlmon::BINDVERB_PUT;
    case TLUMOUrlMonikerMethod::Head: return urlmon::BINDVERB_CUSTOM;
  }
  return 0;
}

std::uint32_t CodePageToValue(TLUMOUrlMonikerCodePage codePage) noexcept {
  switch (codePage) {
    case TLUMOUrlMonikerCodePage::Ansi: return 0;
    case TLUMOUrlMonikerCodePage::OEM: return 1;
    case TLUMOUrlMonikerCodePage::Mac: return 2;
    case TLUMOUrlMonikerCodePage::ThreadsAnsi: return 3;
    case TLUMOUrlMonikerCodePage::Symbol: return 42;
    case TLUMOUrlMonikerCodePage::UTF7: return 65000;
    case TLUMOUrlMonikerCodePage::UTF8: return 65001;
  }
  return 0;
}

namespace detail {
std::vector<std::string> SplitResponseHeaders(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n")) {
    if (at > 0) lines.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 2);
  }
  return lines;
}
}  // namespace detail

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscape(std::string& out, unsigned byte) {
  out += '%';
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when not well formed.
std::size_t utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 2) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Letters, digits, '_' and '-' stay; a blank becomes '+'; a character up to U+00FF becomes
// %XX of its code, one above it %XX of each of its UTF-8 bytes (so does a byte that is no
// well-formed UTF-8).
std::string TLUMOUrlMoniker::URLEncode(std::string_view Value) {
  std::string out;
  out.reserve(Value.size() * 3);
  for (std::size_t i = 0; i < Value.size();) {
    char32_t cp = 0;
    std::size_t n = utf8Sequence(Value, i, cp);
    if (n == 0) {
      appendEscape(out, static_cast<unsigned char>(Value[i++]));
      continue;
    }
    if (n == 1) {
      char c = Value[i];
      char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if ((up >= 'A' && up <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
        out += c;
      else if (c == ' ')
        out += '+';
      else
        appendEscape(out, cp);
    } else if (cp <= 0xFF) {
      appendEscape(out, cp);
    } else {
      for (std::size_t k = 0; k < n; ++k) appendEscape(out, static_cast<unsigned char>(Value[i + k]));
    }
    i += n;
  }
  return out;
}

// %XX gives the character of that code (U+0000..U+00FF), '&' a line break (CR LF), '+' a
// blank; a '%' without two hexadecimal digits after it stays as it is.
std::string TLUMOUrlMoniker::URLDecode(std::string_view Value) {
  std::string out;
  out.reserve(Value.size());
  for (std::size_t i = 0; i < Value.size(); ++i) {
    char c = Value[i];
    if (c == '%' && i + 2 < Value.size() && hexValue(Value[i + 1]) >= 0 && hexValue(Value[i + 2]) >= 0) {
      char byte = static_cast<char>(hexValue(Value[i + 1]) * 16 + hexValue(Value[i + 2]));
      out += AnsiToUtf8(std::string_view(&byte, 1));
      i += 2;
    } else if (c == '&') {
      out += "\r\n";
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace lumo
