#pragma once
// The URL-moniker HTTP client: one request at a time through a URL moniker bound to a stream,
// with its value types and their conversions to bind flags, bind verbs and code pages.
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Component.h"
#include "platform/Export.h"
#include "platform/StringList.h"
#include "platform/Streams.h"
#include "platform/http/UrlMonApi.h"

namespace lumo {

// Each member stands for the bind flag 2^ordinal.
enum class TLUMOUrlMonikerOption : std::uint8_t {
  Asynchronous,
  AsyncStorage,
  NoProgressiveRendering,
  OfflineOperation,
  GetNewestVersion,
  NoWriteCache,
  NeedFile,
  PullData,
  IgnoreSecurityProblem,
  Resynchronize,
  Hyperlink,
  No_UI,
  SilentOperation,
  Pragma_No_Cache,
  GetClassObject,
  Reserved_1,
  Free_Threaded,
  Direct_Read,
  Forms_Submit,
  GetFromCache_If_Net_Fail,
  FromUrlmon,
  Fwd_Back,
  Reserved_2,
  Reserved_3,
};

// A set of options.
class TLUMOUrlMonikerOptions {
public:
  constexpr TLUMOUrlMonikerOptions() = default;
  constexpr TLUMOUrlMonikerOptions(std::initializer_list<TLUMOUrlMonikerOption> members) {
    for (auto m : members) Include(m);
  }
  constexpr void Include(TLUMOUrlMonikerOption m) { bits_ |= bit(m); }
  constexpr void Exclude(TLUMOUrlMonikerOption m) { bits_ &= ~bit(m); }
  constexpr bool Contains(TLUMOUrlMonikerOption m) const { return (bits_ & bit(m)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }
  constexpr bool operator==(const TLUMOUrlMonikerOptions&) const = default;

private:
  static constexpr std::uint32_t bit(TLUMOUrlMonikerOption m) {
    auto o = static_cast<unsigned>(m);
    return o < 24 ? std::uint32_t{1} << o : 0;
  }
  std::uint32_t bits_ = 0;
};

enum class TLUMOUrlMonikerMethod : std::uint8_t { Get, Post, Put, Head };

enum class TLUMOUrlMonikerCodePage : std::uint8_t { Ansi, OEM, Mac, ThreadsAnsi, Symbol, UTF7, UTF8 };

// The bind-flag value of a set: the sum of 2^ordinal of its members (0 for the empty set).
LUMO_CORE_API std::uint32_t OptionsToValue(TLUMOUrlMonikerOptions options) noexcept;
// The bind verb: Get 0, Post 1, Put 2, Head 3 (a custom verb); any other value 0.
LUMO_CORE_API std::uint32_t MethodToValue(TLUMOUrlMonikerMethod method) noexcept;
// The code page: Ansi 0, OEM 1, Mac 2, ThreadsAnsi 3, Symbol 42, UTF7 65000, UTF8 65001; else 0.
LUMO_CORE_API std::uint32_t CodePageToValue(TLUMOUrlMonikerCodePage codePage) noexcept;

class TLUMOUrlMoniker;
using TLUMOUrlMoniker_Event1 = std::function<void(TLUMOUrlMoniker* Sender, HRESULT Result)>;
using TLUMOUrlMoniker_Event2 = std::function<void(TLUMOUrlMoniker* Sender, std::uint32_t StatusCode,
                                                  std::uint32_t ProgressMax, std::uint32_t Progress)>;

// One HTTP request at a time. StartSync runs it on the calling thread and returns its result;
// StartASync returns at once and runs it on a thread of the client's own, which raises
// OnComplete (and every binding callback) there. Failed requests are repeated up to AutoRetry
// attempts in all (aborts are not). Time limits run as one-shot multimedia timers whose expiry
// aborts the request (INET_E_CONNECTION_TIMEOUT). The client waits for its thread before it is
// destroyed.
class LUMO_CORE_API TLUMOUrlMoniker : public TComponent,
                                     public urlmon::IBindStatusCallback,
                                     public urlmon::IHttpNegotiate,
                                     public urlmon::IAuthenticate,
                                     public urlmon::IHttpSecurity {
  LUMO_COMPONENT(TLUMOUrlMoniker, TComponent)
public:
  // Answered by a start while a request runs.
  static constexpr HRESULT kBusy = 4096;

  explicit TLUMOUrlMoniker(TComponent* AOwner);
  ~TLUMOUrlMoniker() override;

  HRESULT StartSync();
  HRESULT StartASync();
  // Ends a running request (from any thread); nothing when idle.
  void Abort();
  // A flag that, once set, ends a running request as Abort does, also one that Abort came too
  // early for (the transport's abort flag); null: none.
  void SetAbortFlag(const std::atomic<bool>* flag) noexcept { FAbortFlag = flag; }
  // The body to send: the whole of `st`, from its start.
  void setBodyStream(TStream& st);

  // Published
  std::uint8_t AutoRetry() const noexcept { return FAutoRetry; }
  void SetAutoRetry(std::uint8_t v) noexcept { FAutoRetry = v; }
  // The bodies as text: the bytes of the text as they are (UTF-8), both ways.
  std::string Body() const { return FResponseStream.ToString(); }
  void SetBody(std::string_view v);
  bool Busy() const;
  // Stored, before each request, in the process's cookie store for the request's URL (in memory
  // only; see platform/http/Cookies.h): "name=value", optionally with attributes.
  const std::string& Cookie() const noexcept { return FCookie; }
  void SetCookie(std::string v) { FCookie = std::move(v); }
  TLUMOUrlMonikerCodePage CodePage() const noexcept { return FCodePage; }
  void SetCodePage(TLUMOUrlMonikerCodePage v) noexcept { FCodePage = v; }
  std::uint32_t HTTPStatus() const noexcept { return FHTTPStatus; }
  HRESULT LastError() const noexcept { return FLastError; }
  TLUMOUrlMonikerMethod Method() const noexcept { return FMethod; }
  void SetMethod(TLUMOUrlMonikerMethod v) noexcept { FMethod = v; }
  const std::string& URL() const noexcept { return FURL; }
  void SetURL(std::string v) { FURL = std::move(v); }
  // One header a line: name, colon, blank, value.
  TStringList& RequestHeaders() noexcept { return FRequestHeaders; }
  TStringList& ResponseHeaders() noexcept { return FResponseHeaders; }
  TMemoryStream& ResponseStream() noexcept { return FResponseStream; }
  const std::string& UserAgent() const noexcept { return FUserAgent; }
  void SetUserAgent(std::string v) { FUserAgent = std::move(v); }
  bool UseCache() const noexcept { return FUseCache; }
  void SetUseCache(bool v) noexcept { FUseCache = v; }
  // Limits in milliseconds; 0: none.
  std::uint32_t TimeOut() const noexcept { return FGlobalTimeOut; }
  void SetTimeOut(std::uint32_t v) noexcept { FGlobalTimeOut = v; }
  std::uint32_t ConnectTimeOut() const noexcept { return FConnectTimeOut; }
  void SetConnectTimeOut(std::uint32_t v) noexcept { FConnectTimeOut = v; }
  std::uint32_t SendTimeOut() const noexcept { return FSendTimeOut; }
  void SetSendTimeOut(std::uint32_t v) noexcept { FSendTimeOut = v; }
  std::uint32_t ReceiveTimeOut() const noexcept { return FReceiveTimeOut; }
  void SetReceiveTimeOut(std::uint32_t v) noexcept { FReceiveTimeOut = v; }
  // A window for the binding's prompts. There is none here: a security problem always fails.
  std::uint32_t ShowSecurityError() const noexcept { return FShowSecurityError; }
  void SetShowSecurityError(std::uint32_t v) noexcept { FShowSecurityError = v; }
  bool Redirected() const noexcept { return FRedirected; }
  const TLUMOUrlMoniker_Event1& OnComplete() const noexcept { return FOnComplete; }
  void SetOnComplete(TLUMOUrlMoniker_Event1 v) { FOnComplete = std::move(v); }
  const TLUMOUrlMoniker_Event2& OnRequestProgress() const noexcept { return FOnRequestProgress; }
  void SetOnRequestProgress(TLUMOUrlMoniker_Event2 v) { FOnRequestProgress = std::move(v); }
  std::int32_t RefCount() const noexcept { return FRefCount.load(); }

  // Class operations.
  static std::string URLEncode(std::string_view Value);
  static std::string URLDecode(std::string_view Value);
  static bool IsInternetConnected();
  static bool ConnectInternet(std::uint32_t FormHandle);
  // The address IsInternetConnected probes when the system reports no connection, once per
  // address (setting another one probes again); empty, the default: nothing is probed and the
  // answer is the system's alone.
  static void SetProbeURL(std::string url);
  static std::string ProbeURL();

  // The binding's callbacks.
  HRESULT QueryInterface(urlmon::IID iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT OnStartBinding(std::uint32_t reserved, const std::shared_ptr<urlmon::IBinding>& binding) override;
  HRESULT GetPriority(std::int32_t& priority) override;
  HRESULT OnLowResource(std::uint32_t reserved) override;
  HRESULT OnProgress(std::uint32_t progress, std::uint32_t progressMax, std::uint32_t statusCode,
                     std::string_view statusText) override;
  HRESULT OnStopBinding(HRESULT result, std::string_view error) override;
  HRESULT GetBindInfo(std::uint32_t& bindFlags, urlmon::BINDINFO& bindInfo) override;
  HRESULT OnDataAvailable(std::uint32_t flags, std::uint32_t size, const urlmon::STGMEDIUM& medium) override;
  HRESULT OnObjectAvailable() override;
  HRESULT BeginningTransaction(std::string_view url, std::string_view headers, std::uint32_t reserved,
                               std::string& additionalHeaders) override;
  HRESULT OnResponse(std::uint32_t responseCode, std::string_view responseHeaders, std::string_view requestHeaders,
                     std::string& additionalRequestHeaders) override;
  HRESULT Authenticate(std::uintptr_t& window, std::string& userName, std::string& password) override;
  HRESULT GetWindow(const void* reason, std::uintptr_t& window) override;
  HRESULT OnSecurityProblem(std::uint32_t problem) override;

private:
  enum Timer : std::uint8_t { kGlobal, kConnect, kSend, kReceive };
  // The steps up to the binding (the binding itself runs in bind()): a new request with its
  // options, or (nullopt) the next attempt of the one before.
  HRESULT start(std::optional<TLUMOUrlMonikerOptions> options);
  HRESULT bind();   // the binding and its repeats, on the thread that runs them
  void releaseRequest();
  void startTimer(Timer t, std::uint32_t limitMs);
  void stopTimer(Timer t);
  void stopTimers();
  static void onTimer(std::uint32_t id, std::uint32_t msg, std::uintptr_t user, std::uintptr_t, std::uintptr_t);
  void raiseComplete(HRESULT result);

  mutable std::mutex FLock;  // the request's references against Abort and Busy from other threads
  std::shared_ptr<urlmon::IMoniker> FMoniker;
  std::shared_ptr<urlmon::IBindCtx> FBindCtx;
  urlmon::IStream* FBindStream = nullptr;  // the binding's, while it runs
  std::shared_ptr<urlmon::IBinding> FBinding;
  bool FAbortPending = false;  // Abort came before the binding began
  std::uint64_t FStarts = 0, FBegun = 0;  // starts made; the start whose binding began last
  HRESULT FComResult = -1;     // of the apartment entered as the binding began
  TLUMOUrlMonikerOptions FOptions;
  HRESULT FLastError = 0;
  std::atomic<bool> FTimeOutFlag{false};
  std::uint8_t FRetryCpt = 0;
  bool FRepeat = false;  // the ended binding has made the next attempt's start
  std::atomic<std::uint32_t> FTimerID[4] = {};
  std::uint8_t FAutoRetry = 0;
  TLUMOUrlMonikerMethod FMethod = TLUMOUrlMonikerMethod::Get;
  std::string FURL;
  TLUMOUrlMonikerCodePage FCodePage = TLUMOUrlMonikerCodePage::Ansi;
  std::string FCookie;
  std::string FUserAgent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)";
  bool FUseCache = false;
  TStringList FRequestHeaders, FResponseHeaders;
  TMemoryStream FResponseStream, FRequestStream;
  std::vector<std::vector<std::uint8_t>> FBlocks;  // bodies handed to bindings, freed at their end
  std::uint32_t FHTTPStatus = 0;
  std::uint32_t FGlobalTimeOut = 180000, FConnectTimeOut = 0, FSendTimeOut = 0, FReceiveTimeOut = 0;
  bool FRedirected = false;
  std::uint32_t FShowSecurityError = 0;
  TLUMOUrlMoniker_Event1 FOnComplete;
  TLUMOUrlMoniker_Event2 FOnRequestProgress;
  std::atomic<std::int32_t> FRefCount{0};
  std::shared_ptr<http::ConnectionCache> FConnections;  // connections kept between requests
  const std::atomic<bool>* FAbortFlag = nullptr;
  std::thread FWorker;                                  // of the last asynchronous start
  std::atomic<bool> FDestroying{false};
};

namespace detail {
// The lines of a response-header text split at CR LF, empty lines left out; text after the
// last CR LF is not taken.
LUMO_CORE_API std::vector<std::string> SplitResponseHeaders(std::string_view text);
}  // namespace detail

}  // namespace lumo
