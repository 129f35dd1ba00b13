#pragma once
// URL monikers over the HTTP engine: a URL moniker bound to a stream through a bind context that
// carries the caller's IBindStatusCallback. The binding asks the callback for the bind flags,
// verb and body (GetBindInfo) and, through QueryInterface, for IHttpNegotiate (extra request
// headers, the reply's status and headers) and IHttpSecurity (a certificate problem), and
// reports progress, data and its end to it.
//
// BindToStorage runs the binding on the calling thread: every callback, OnStopBinding last,
// has run when it returns (with the binding's result). IBinding::Abort may come from any thread.
// There is no user interface: a security problem always fails the binding, whatever
// OnSecurityProblem answers, and no credentials are ever sent.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ComApartment.h"
#include "platform/Export.h"

namespace lumo::http {
class ConnectionCache;
}

namespace lumo::urlmon {

// HRESULT, S_OK and S_FALSE as the COM bookkeeping gives them.
constexpr HRESULT hr(std::uint32_t v) { return static_cast<HRESULT>(v); }

inline constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
inline constexpr HRESULT E_ABORT = hr(0x80004004);
inline constexpr HRESULT E_FAIL = hr(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hr(0x80070057);
inline constexpr HRESULT MK_S_ASYNCHRONOUS = hr(0x000401E8);
inline constexpr HRESULT INET_E_INVALID_URL = hr(0x800C0002);
inline constexpr HRESULT INET_E_CANNOT_CONNECT = hr(0x800C0004);
inline constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = hr(0x800C0005);
inline constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = hr(0x800C0007);
inline constexpr HRESULT INET_E_DOWNLOAD_FAILURE = hr(0x800C0008);
inline constexpr HRESULT INET_E_CONNECTION_TIMEOUT = hr(0x800C000B);
inline constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = hr(0x800C000D);
inline constexpr HRESULT INET_E_SECURITY_PROBLEM = hr(0x800C000E);
inline constexpr HRESULT INET_E_REDIRECT_FAILED = hr(0x800C0014);
inline constexpr HRESULT INET_E_INVALID_CERTIFICATE = hr(0x800C0019);

// Progress status codes.
enum : std::uint32_t {
  BINDSTATUS_FINDINGRESOURCE = 1,
  BINDSTATUS_CONNECTING = 2,
  BINDSTATUS_REDIRECTING = 3,
  BINDSTATUS_BEGINDOWNLOADDATA = 4,
  BINDSTATUS_DOWNLOADINGDATA = 5,
  BINDSTATUS_ENDDOWNLOADDATA = 6,
  BINDSTATUS_SENDINGREQUEST = 11,
};

// OnDataAvailable flags.
enum : std::uint32_t {
  BSCF_FIRSTDATANOTIFICATION = 1,
  BSCF_INTERMEDIATEDATANOTIFICATION = 2,
  BSCF_LASTDATANOTIFICATION = 4,
};

enum : std::uint32_t { BINDVERB_GET = 0, BINDVERB_POST = 1, BINDVERB_PUT = 2, BINDVERB_CUSTOM = 3 };
enum : std::uint32_t { TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_ISTREAM = 4 };

enum class IID : std::uint8_t {
  IUnknown,
  IBindStatusCallback,
  IHttpNegotiate,
  IAuthenticate,
  IWindowForBindingUI,
  IHttpSecurity,
};

// Counted references; a count of 0 frees nothing unless the object says so.
struct IUnknown {
  virtual HRESULT QueryInterface(IID iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

protected:
  ~IUnknown() = default;
};

// The body as it arrives: each Read takes bytes not read before.
struct IStream {
  virtual HRESULT Read(void* buffer, std::uint32_t size, std::uint32_t* read) = 0;

protected:
  ~IStream() = default;
};

struct IBinding {
  // Ends the binding as soon as possible; it then ends through OnStopBinding with E_ABORT.
  virtual HRESULT Abort() = 0;

protected:
  ~IBinding() = default;
};

// Storage handed over in bind info or with data. A memory block (TYMED_HGLOBAL) belongs to
// pUnkForRelease, which the binding releases once it has no more use for the block.
struct STGMEDIUM {
  std::uint32_t tymed = TYMED_NULL;
  const std::uint8_t* hGlobal = nullptr;
  IStream* pstm = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

struct SECURITY_ATTRIBUTES {
  std::uint32_t nLength = 0;
  const void* lpSecurityDescriptor = nullptr;
  bool bInheritHandle = false;
};

struct BINDINFO {
  std::uint32_t cbSize = 0;
  std::string szExtraInfo;
  STGMEDIUM stgmedData;
  std::uint32_t grfBindInfoF = 0;
  std::uint32_t dwBindVerb = BINDVERB_GET;
  std::string szCustomVerb;  // with BINDVERB_CUSTOM
  std::uint32_t cbstgmedData = 0;
  std::uint32_t dwOptions = 0;
  std::uint32_t dwOptionsFlags = 0;
  std::uint32_t dwCodePage = 0;
  SECURITY_ATTRIBUTES securityAttributes;
};

struct IBindStatusCallback : IUnknown {
  virtual HRESULT OnStartBinding(std::uint32_t reserved, const std::shared_ptr<IBinding>& binding) = 0;
  virtual HRESULT GetPriority(std::int32_t& priority) = 0;
  virtual HRESULT OnLowResource(std::uint32_t reserved) = 0;
  virtual HRESULT OnProgress(std::uint32_t progress, std::uint32_t progressMax, std::uint32_t statusCode,
                             std::string_view statusText) = 0;
  virtual HRESULT OnStopBinding(HRESULT result, std::string_view error) = 0;
  virtual HRESULT GetBindInfo(std::uint32_t& bindFlags, BINDINFO& bindInfo) = 0;
  virtual HRESULT OnDataAvailable(std::uint32_t flags, std::uint32_t size, const STGMEDIUM& medium) = 0;
  virtual HRESULT OnObjectAvailable() = 0;

protected:
  ~IBindStatusCallback() = default;
};

struct IHttpNegotiate : IUnknown {
  // `additionalHeaders`: header lines, each ended by CR LF.
  virtual HRESULT BeginningTransaction(std::string_view url, std::string_view headers, std::uint32_t reserved,
                                       std::string& additionalHeaders) = 0;
  // `responseHeaders`: the status line and header lines, each ended by CR LF, then CR LF.
  virtual HRESULT OnResponse(std::uint32_t responseCode, std::string_view responseHeaders,
                             std::string_view requestHeaders, std::string& additionalRequestHeaders) = 0;

protected:
  ~IHttpNegotiate() = default;
};

struct IAuthenticate : IUnknown {
  virtual HRESULT Authenticate(std::uintptr_t& window, std::string& userName, std::string& password) = 0;

protected:
  ~IAuthenticate() = default;
};

struct IWindowForBindingUI : IUnknown {
  virtual HRESULT GetWindow(const void* reason, std::uintptr_t& window) = 0;

protected:
  ~IWindowForBindingUI() = default;
};

struct IHttpSecurity : IWindowForBindingUI {
  // `problem`: the failure's system error number (12045 for an untrusted authority, ...).
  virtual HRESULT OnSecurityProblem(std::uint32_t problem) = 0;

protected:
  ~IHttpSecurity() = default;
};

// What the binding sends besides what the callback gives: the agent text and the connections
// it may reuse (none: a fresh connection for every binding); and a flag that, once set, ends
// the binding as IBinding::Abort does.
struct BindOptions {
  std::string userAgent;
  std::shared_ptr<http::ConnectionCache> connections;
  const std::atomic<bool>* abortFlag = nullptr;
};

class IBindCtx;

class LUMO_CORE_API IMoniker {
public:
  explicit IMoniker(std::string url) : url_(std::move(url)) {}
  const std::string& Url() const noexcept { return url_; }
  // Binds the URL to a stream: the reply body, delivered through OnDataAvailable. Answers the
  // binding's result once it has ended; E_INVALIDARG (and no callback) without a bind context
  // or callback.
  HRESULT BindToStorage(IBindCtx* context, IMoniker* left, std::shared_ptr<IStream>& stream);

private:
  std::string url_;
};

class LUMO_CORE_API IBindCtx {
public:
  IBindCtx(IBindStatusCallback* callback, BindOptions options)
      : callback_(callback), options_(std::move(options)) {}
  IBindStatusCallback* Callback() const noexcept { return callback_; }
  const BindOptions& Options() const noexcept { return options_; }

private:
  IBindStatusCallback* callback_;
  BindOptions options_;
};

LUMO_CORE_API HRESULT CreateURLMoniker(IMoniker* base, std::string_view url, std::shared_ptr<IMoniker>& moniker);
LUMO_CORE_API HRESULT CreateAsyncBindCtx(std::uint32_t reserved, IBindStatusCallback* callback, BindOptions options,
                                         std::shared_ptr<IBindCtx>& context);
// S_OK for an http or https URL the engine can send; S_FALSE otherwise.
LUMO_CORE_API HRESULT IsValidURL(IBindCtx* context, std::string_view url, std::uint32_t reserved);

}  // namespace lumo::urlmon
