/*
 * Fetches a URL over the HTTP engine and hands the reply to a COM-style callback, synchronously on
 * the caller's thread. BindToStorage owns the lifetime: it holds the callback, creates the abort
 * handle and the body buffer, lets runBinding do the transfer, then closes the request and reports
 * the result. runBinding appends each chunk to the buffer before notifying the callback, which
 * pulls the bytes out through the stream. Engine error numbers become HRESULTs in resultOf. The
 * abort handle's mutex guards the state that other threads may touch.
 */
#include "platform/http/UrlMonApi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/http/HttpEngine.h"

namespace lumo::urlmon {

namespace {

// The body bytes not yet read; consumed bytes are dropped.
class BodyStream final : public IStream {
public:
  void Append(const std::uint8_t* p, std::size_t n) { data_.append(reinterpret_cast<const char*>(p), n); }
  // S_FALSE means fewer bytes were held than asked for, not that the body has ended. With 100
  // bytes held, a Read of 60 gives 60 and S_OK; a second gives 40 and S_FALSE.
  HRESULT Read(void* buffer, std::uint32_t size, std::uint32_t* read) override {
    std::size_t n = std::min<std::size_t>(size, data_.size() - pos_);
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    // Storage is reset only once everything has been read; until then a read just moves pos_.
    if (pos_ == data_.size()) data_.clear(), pos_ = 0;
    if (read) *read = static_cast<std::uint32_t>(n);
    return n < size ? S_FALSE : S_OK;
  }

private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Shared between the binding thread and whichever thread calls Abort, so both fields are touched
// only under m_.
class Binding final : public IBinding {
public:
  HRESULT Abort() override {
    std::shared_ptr<http::Request> r;
    {
      std::lock_guard lock(m_);
      aborted_ = true;
      // Copied under the lock but closed after it, so Close never runs with m_ held and the
      // request stays alive during the call.
      r = request_;
    }
    if (r) r->Close();
    return S_OK;
  }
  // Keeps the request for Abort; false when the binding was aborted before.
  bool Attach(std::shared_ptr<http::Request> r) {
    std::lock_guard lock(m_);
    // Stored even when already aborted, so that Detach still closes it.
    request_ = std::move(r);
    return !aborted_;
  }
  bool Aborted() {
    std::lock_guard lock(m_);
    return aborted_;
  }
  void Detach() {
    std::shared_ptr<http::Request> r;
    {
      std::lock_guard lock(m_);
      // Moving the request out makes a later Abort, from a callback that kept the binding, find
      // nothing to close.
      r = std::move(request_);
    }
    if (r) r->Close();
  }

private:
  std::mutex m_;
  bool aborted_ = false;
  std::shared_ptr<http::Request> request_;
};

bool isCertificateProblem(std::uint32_t n) {
  switch (n) {
    case http::kErrSecCertDateInvalid:
    case http::kErrSecCertCNInvalid:
    case http::kErrSecInvalidCA:
    case http::kErrSecCertRevoked:
    case http::kErrSecureFailure:
      return true;
    default:
      return false;
  }
}

// The binding's result for an engine error number.
HRESULT resultOf(std::uint32_t n) {
  switch (n) {
    case http::kErrOperationCancelled: return E_ABORT;
    case http::kErrTimeout: return INET_E_CONNECTION_TIMEOUT;
    case http::kErrInvalidUrl: return INET_E_INVALID_URL;
    case http::kErrUnrecognizedScheme: return INET_E_UNKNOWN_PROTOCOL;
    case http::kErrNameNotResolved: return INET_E_RESOURCE_NOT_FOUND;
    case http::kErrCannotConnect: return INET_E_CANNOT_CONNECT;
    case http::kErrConnectionError:
    case http::kErrInvalidServerResponse: return INET_E_DOWNLOAD_FAILURE;
    case http::kErrRedirectFailed: return INET_E_REDIRECT_FAILED;
    case http::kErrSecureChannelError: return INET_E_SECURITY_PROBLEM;
    case http::kErrNotEnoughMemory: return E_OUTOFMEMORY;
    case http::kErrInvalidParameter: return E_INVALIDARG;
    // Certificate failures share one result here; the separate number is passed on only through
    // OnSecurityProblem.
    default: return isCertificateProblem(n) ? INET_E_INVALID_CERTIFICATE : E_FAIL;
  }
}

// Lets go of a reference at the end of a scope.
struct Released {
  IUnknown* p;
  ~Released() {
    if (p) p->Release();
  }
};

// The callback must store a pointer of exactly type I, since it comes back through void*. A
// non-null result is held in a Released by the callers.
template <class I>
I* query(IBindStatusCallback* cb, IID iid) {
  void* p = nullptr;
  return cb->QueryInterface(iid, &p) == S_OK ? static_cast<I*>(p) : nullptr;
}

// Splits at CR LF, skips empty lines and keeps an unterminated last one: "A: 1\r\n\r\nB: 2" gives
// "A: 1" and "B: 2".
std::vector<std::string> headerLines(std::string_view block) {
  std::vector<std::string> lines;
  while (!block.empty()) {
    std::size_t end = block.find("\r\n");
    if (end) lines.emplace_back(block.substr(0, end));
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 2);
  }
  return lines;
}

// Clamps instead of wrapping, so a count past 4 GiB is reported as 4294967295.
std::uint32_t u32(std::uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

// One binding, on the calling thread, up to (not including) OnStopBinding. Answers its result.
HRESULT runBinding(const std::string& url, IBindCtx& ctx, Binding& binding, BodyStream& body) {
  IBindStatusCallback* cb = ctx.Callback();
  std::uint32_t bindFlags = 0;
  BINDINFO info;
  if (HRESULT r = cb->GetBindInfo(bindFlags, info); r < 0) return r;
  // Covers every return below, and keeps the block alive while data, a view and not a copy, points
  // into it.
  const Released releaseMedium{info.stgmedData.pUnkForRelease};

  std::string verb = info.dwBindVerb == BINDVERB_POST  ? "POST"
                     : info.dwBindVerb == BINDVERB_PUT ? "PUT"
                     : info.dwBindVerb == BINDVERB_CUSTOM && !info.szCustomVerb.empty() ? info.szCustomVerb
                                                                                        : "GET";
  std::span<const std::uint8_t> data;
  if (info.stgmedData.tymed == TYMED_HGLOBAL && info.stgmedData.hGlobal)
    data = {info.stgmedData.hGlobal, info.cbstgmedData};

  http::UrlParts parts;
  if (!http::CrackUrl(url, parts)) return resultOf(http::LastError());
  cb->OnProgress(0, 0, BINDSTATUS_FINDINGRESOURCE, parts.host);
  auto session = http::Session::Open(ctx.Options().userAgent);
  if (!session) return resultOf(http::LastError());
  auto conn = http::Connection::Open(session, parts.scheme, parts.host, parts.port, {}, {}, ctx.Options().connections);
  http::RequestOptions options;
  options.cookies = true;  // the internet layer's cookie store, as URL monikers use it
  // A failed connection leaves req null too, so one check handles both.
  auto req = conn ? http::Request::Open(conn, verb, parts.path + parts.extra, options) : nullptr;
  if (!req) return resultOf(http::LastError());
  // Attached before Send so that Abort can close the request while this thread is blocked in it.
  // An Abort made earlier, for instance within OnStartBinding, is caught here.
  if (!binding.Attach(req)) return E_ABORT;
  if (ctx.Options().abortFlag) req->SetAbortFlag(ctx.Options().abortFlag);
  req->SetProgressHandler([cb](http::Progress what, std::uint64_t, std::uint64_t, std::string_view text) {
    if (what == http::Progress::Connecting) cb->OnProgress(0, 0, BINDSTATUS_CONNECTING, text);
    if (what == http::Progress::Connected) cb->OnProgress(0, 0, BINDSTATUS_SENDINGREQUEST, text);
    if (what == http::Progress::Redirecting) cb->OnProgress(0, 0, BINDSTATUS_REDIRECTING, text);
  });

  auto* negotiate = query<IHttpNegotiate>(cb, IID::IHttpNegotiate);
  const Released releaseNegotiate{negotiate};
  std::string extra;
  if (negotiate) {
    if (HRESULT r = negotiate->BeginningTransaction(url, {}, 0, extra); r < 0) return r;
  }

  if (!req->Send(headerLines(extra), data) || !req->ReceiveResponse()) {
    // Read before the callback is queried, as code run there could change the last error.
    std::uint32_t n = http::LastError();
    auto* security = isCertificateProblem(n) ? query<IHttpSecurity>(cb, IID::IHttpSecurity) : nullptr;
    const Released releaseSecurity{security};
    if (security) security->OnSecurityProblem(n);  // no prompt can be shown: it fails either way
    // Abort closes the request, which can surface as some other engine error, so the abort is
    // checked first.
    return binding.Aborted() ? E_ABORT : resultOf(n);
  }

  if (negotiate) {
    std::string text, unused;
    for (const auto& line : req->ResponseHeaderLines()) text += line + "\r\n";
    text += "\r\n";
    if (HRESULT r = negotiate->OnResponse(static_cast<std::uint32_t>(req->Status()), text, {}, unused); r < 0)
      return r;
  }
  std::string length;
  std::uint64_t total = 0;
  // Without a usable Content-Length the total stays 0.
  if (req->QueryHeader("Content-Length", length)) total = std::strtoull(length.c_str(), nullptr, 10);
  cb->OnProgress(0, u32(total), BINDSTATUS_BEGINDOWNLOADDATA, req->EffectiveUrl());

  STGMEDIUM medium;
  medium.tymed = TYMED_ISTREAM;
  medium.pstm = &body;
  constexpr std::size_t kChunk = 65536;
  auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);  // scratch: not cleared
  std::uint64_t done = 0;
  std::uint32_t flags = BSCF_FIRSTDATANOTIFICATION;
  for (;;) {
    std::size_t got = 0;
    // A false Read is a failure; success with 0 bytes is the end of the body.
    if (!req->Read(chunk.get(), kChunk, got)) return binding.Aborted() ? E_ABORT : resultOf(http::LastError());
    if (got == 0) break;
    body.Append(chunk.get(), got);
    done += got;
    cb->OnProgress(u32(done), u32(total), BINDSTATUS_DOWNLOADINGDATA, req->EffectiveUrl());
    // The size is cumulative: chunks of 65536 and 1000 bytes report 65536, then 66536.
    cb->OnDataAvailable(flags, u32(done), medium);
    flags = BSCF_INTERMEDIATEDATANOTIFICATION;
  }
  cb->OnProgress(u32(done), u32(total), BINDSTATUS_ENDDOWNLOADDATA, req->EffectiveUrl());
  // An empty body never cleared the first flag, so its sole notification carries 1 | 4 = 5;
  // otherwise 2 & 1 leaves just 4.
  cb->OnDataAvailable((flags & BSCF_FIRSTDATANOTIFICATION) | BSCF_LASTDATANOTIFICATION, u32(done), medium);
  return S_OK;
}

}  // namespace

HRESULT IMoniker::BindToStorage(IBindCtx* context, IMoniker*, std::shared_ptr<IStream>& stream) {
  if (!context || !context->Callback()) return E_INVALIDARG;
  IBindStatusCallback* cb = context->Callback();
  // Held until after Detach and OnStopBinding, because the request's progress handler keeps a bare
  // pointer to the callback.
  cb->AddRef();
  auto binding = std::make_shared<Binding>();
  auto body = std::make_shared<BodyStream>();
  HRESULT result = cb->OnStartBinding(0, binding);
  // A refusal from OnStartBinding skips the transfer, yet OnStopBinding still receives that code.
  if (result >= 0) {
    // Exceptions become results so that Detach, OnStopBinding and Release below still run.
    try {
      result = runBinding(url_, *context, *binding, *body);
    } catch (const std::bad_alloc&) {
      result = E_OUTOFMEMORY;
    } catch (...) {
      result = E_FAIL;
    }
  }
  binding->Detach();
  cb->OnStopBinding(result, {});
  cb->Release();
  // Set on failure as well; the stream then holds whatever arrived and was not read.
  stream = body;
  return result;
}

// The URL is not checked here; a bad one fails in BindToStorage.
HRESULT CreateURLMoniker(IMoniker*, std::string_view url, std::shared_ptr<IMoniker>& moniker) {
  moniker = std::make_shared<IMoniker>(std::string(url));
  return S_OK;
}

// The context stores the pointer without adding a reference, so the callback must outlive it or at
// least every use of it.
HRESULT CreateAsyncBindCtx(std::uint32_t, IBindStatusCallback* callback, BindOptions options,
                           std::shared_ptr<IBindCtx>& context) {
  if (!callback) return E_INVALIDARG;
  context = std::make_shared<IBindCtx>(callback, std::move(options));
  return S_OK;
}

HRESULT IsValidURL(IBindCtx*, std::string_view url, std::uint32_t) {
  http::UrlParts parts;
  // The same parse runBinding starts with. S_FALSE is not negative, so compare with S_OK.
  return http::CrackUrl(url, parts) ? S_OK : S_FALSE;
}

}  // namespace lumo::urlmon
