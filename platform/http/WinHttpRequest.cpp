#include "platform/http/WinHttpRequest.h"

#include "platform/AnsiText.h"
#include "platform/http/HeaderLines.h"
#include "platform/http/HttpEngine.h"

namespace lumo::winhttp {

namespace {

constexpr std::uint32_t kErrCannotCallBeforeOpen = 12100;
constexpr std::uint32_t kErrCannotCallBeforeSend = 12101;
constexpr std::uint32_t kErrCannotCallAfterSend = 12102;

std::string messageOf(std::uint32_t number) {
  std::string_view text = http::ErrorText(number);
  return text.empty() ? std::string("Unspecified error.") : std::string(text);
}

[[noreturn]] void raise(std::uint32_t number) {
  http::SetLastError(number);
  throw ERequestError(number);
}

std::uint32_t limit(std::int32_t ms) { return ms <= 0 ? 0u : static_cast<std::uint32_t>(ms); }

}  // namespace

ERequestError::ERequestError(std::uint32_t number) : Exception(messageOf(number)), number_(number) {}
ERequestError::~ERequestError() = default;

WinHttpRequest::WinHttpRequest() = default;

WinHttpRequest::~WinHttpRequest() { Abort(); }

void WinHttpRequest::SetTimeouts(std::int32_t, std::int32_t connectMs, std::int32_t sendMs, std::int32_t receiveMs) {
  if (connectMs < -1 || sendMs < -1 || receiveMs < -1) raise(http::kErrInvalidParameter);
  std::lock_guard lock(m_);
  if (state_ == State::Sending) raise(kErrCannotCallAfterSend);
  connectMs_ = connectMs, sendMs_ = sendMs, receiveMs_ = receiveMs;
}

void WinHttpRequest::Open(std::string_view method, std::string_view url, bool async) {
  Abort();  // a new Open drops the exchange before it
  http::UrlParts parts;
  if (!http::CrackUrl(url, parts)) raise(http::LastError());
  std::lock_guard lock(m_);
  method_ = method.empty() ? "GET" : std::string(method);
  url_ = url;
  async_ = async;
  headers_.clear();
  body_.clear();
  reply_.Clear();
  replyHeaders_.clear();
  status_ = 0;
  error_ = 0;
  aborted_ = false;
  state_ = State::Opened;
}

void WinHttpRequest::SetRequestHeader(std::string_view header, std::string_view value) {
  std::lock_guard lock(m_);
  if (state_ == State::Created) raise(kErrCannotCallBeforeOpen);
  if (state_ != State::Opened) raise(kErrCannotCallAfterSend);
  if (header.empty()) raise(http::kErrInvalidParameter);
  if (SameTextAscii(header, "User-Agent"))
    agent_ = value;
  else
    headers_.push_back(std::string(header) + ": " + std::string(value));
}

void WinHttpRequest::Send(std::span<const std::uint8_t> body) {
  {
    std::lock_guard lock(m_);
    if (state_ == State::Created) raise(kErrCannotCallBeforeOpen);
    if (state_ != State::Opened) raise(kErrCannotCallAfterSend);
    body_.assign(body.begin(), body.end());
    state_ = State::Sending;
  }
  if (async_)
    worker_ = std::thread([this] { run(); });
  else
    run();
  if (!async_) WaitForResponse(std::chrono::milliseconds(0));  // raises a failure now
}

void WinHttpRequest::run() {
  http::UrlParts parts;
  http::CrackUrl(url_, parts);  // checked by Open
  auto session = http::Session::Open(agent_);
  std::shared_ptr<http::Request> req;
  if (session) {
    http::Timeouts t;
    t.connectMs = limit(connectMs_);
    t.sendMs = limit(sendMs_);
    t.receiveMs = limit(receiveMs_);
    session->SetTimeouts(t);
    auto conn = http::Connection::Open(session, parts.scheme, parts.host, parts.port);
    if (conn) req = http::Request::Open(conn, method_, parts.path + parts.extra);
  }
  if (!req) return finish(http::LastError());
  {
    std::lock_guard lock(m_);
    request_ = req;
    if (aborted_) req->Close();
  }
  if (!req->Send(headers_, body_) || !req->ReceiveResponse()) return finish(http::LastError());
  {
    std::lock_guard lock(m_);
    status_ = req->Status();
    replyHeaders_ = req->ResponseHeaderLines();
  }
  std::vector<std::uint8_t> chunk(65536);
  for (;;) {
    std::size_t got = 0;
    if (!req->Read(chunk.data(), chunk.size(), got)) return finish(http::LastError());
    if (got == 0) break;
    reply_.Write(chunk.data(), got);  // only this thread touches reply_ until Done
  }
  reply_.SetPosition(0);
  finish(0);
}

void WinHttpRequest::finish(std::uint32_t error) {
  std::shared_ptr<http::Request> req;
  {
    std::lock_guard lock(m_);
    error_ = error;
    state_ = State::Done;
    req = std::move(request_);
  }
  if (req) req->Close();
  done_.notify_all();
}

bool WinHttpRequest::WaitForResponse(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  if (state_ == State::Created) raise(kErrCannotCallBeforeOpen);
  if (state_ == State::Opened) raise(kErrCannotCallBeforeSend);
  done_.wait_for(lock, timeout, [this] { return state_ == State::Done; });
  if (state_ != State::Done) return false;
  if (error_) raise(error_);
  return true;
}

void WinHttpRequest::requireDone() const {
  std::lock_guard lock(m_);
  if (state_ == State::Created) raise(kErrCannotCallBeforeOpen);
  if (state_ == State::Opened) raise(kErrCannotCallBeforeSend);
  if (state_ != State::Done) raise(http::kErrIncorrectHandleState);
  if (error_) raise(error_);
}

int WinHttpRequest::Status() const {
  requireDone();
  return status_;
}

TMemoryStream& WinHttpRequest::ResponseStream() {
  requireDone();
  reply_.SetPosition(0);
  return reply_;
}

std::string WinHttpRequest::GetResponseHeader(std::string_view name) const {
  requireDone();
  std::lock_guard lock(m_);
  return std::string(http::FindHeaderValue(replyHeaders_, name).value_or(std::string_view{}));
}

void WinHttpRequest::Abort() noexcept {
  std::shared_ptr<http::Request> req;
  {
    std::lock_guard lock(m_);
    aborted_ = true;
    req = request_;
  }
  if (req) req->Close();
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

}  // namespace lumo::winhttp
