/*
 * Runs one HTTP exchange at a time as a state machine: Created, Opened, Sending, Done. Send copies
 * the body and has start build the engine session, connection and request; pump then advances the
 * exchange on the calling thread, and finish records the outcome. Failures during the exchange are
 * stored in error_ and raised by WaitForResponse or the reply accessors. The mutex covers what
 * Abort shares with the using thread, and it is released before calls that take it again or that
 * may wait.
 */
#include "platform/http/WinHttpRequest.h"

#include "platform/AnsiText.h"
#include "platform/http/HeaderLines.h"
#include "platform/http/HttpEngine.h"

namespace lumo::winhttp {

namespace {

constexpr std::uint32_t kErrCannotCallBeforeOpen = 12100;
constexpr std::uint32_t kErrCannotCallBeforeSend = 12101;
constexpr std::uint32_t kErrCannotCallAfterSend = 12102;

// Falls back to a fixed text, so the exception message is not empty when the engine has no words
// for the number.
std::string messageOf(std::uint32_t number) {
  std::string_view text = http::ErrorText(number);
  return text.empty() ? std::string("Unspecified error.") : std::string(text);
}

// Often called with m_ held; unwinding releases the lock.
[[noreturn]] void raise(std::uint32_t number) {
  http::SetLastError(number);
  throw ERequestError(number);
}

// Turns -1 and 0 into the engine's "no limit" value 0; 30000 stays 30000.
std::uint32_t limit(std::int32_t ms) { return ms <= 0 ? 0u : static_cast<std::uint32_t>(ms); }

}  // namespace

ERequestError::ERequestError(std::uint32_t number) : Exception(messageOf(number)), number_(number) {}
ERequestError::~ERequestError() = default;

WinHttpRequest::WinHttpRequest() = default;

WinHttpRequest::~WinHttpRequest() { Abort(); }

// The limits are handed to the engine in start, so a change counts from the next Send.
void WinHttpRequest::SetTimeouts(std::int32_t, std::int32_t connectMs, std::int32_t sendMs, std::int32_t receiveMs) {
  if (connectMs < -1 || sendMs < -1 || receiveMs < -1) raise(http::kErrInvalidParameter);
  std::lock_guard lock(m_);
  if (state_ == State::Sending) raise(kErrCannotCallAfterSend);
  connectMs_ = connectMs, sendMs_ = sendMs, receiveMs_ = receiveMs;
}

void WinHttpRequest::Open(std::string_view method, std::string_view url, bool async) {
  Abort();  // a new Open drops the exchange before it
  http::UrlParts parts;
  // Parsed before the fields are reset, so a bad URL raises without replacing the stored method,
  // URL and headers.
  if (!http::CrackUrl(url, parts)) raise(http::LastError());
  std::lock_guard lock(m_);
  method_ = method.empty() ? "GET" : std::string(method);
  url_ = url;
  async_ = async;
  headers_.clear();
  body_.clear();
  reply_.Clear();
  replyHeaders_.clear();
  request_.reset();
  status_ = 0;
  error_ = 0;
  // Abort above has just set this flag; left set, it would make start close the new request at
  // once. The agent text and the time limits are kept from one Open to the next.
  aborted_ = false;
  state_ = State::Opened;
}

void WinHttpRequest::SetRequestHeader(std::string_view header, std::string_view value) {
  std::lock_guard lock(m_);
  if (state_ == State::Created) raise(kErrCannotCallBeforeOpen);
  if (state_ != State::Opened) raise(kErrCannotCallAfterSend);
  if (header.empty()) raise(http::kErrInvalidParameter);
  // The agent belongs to the engine session, not the header list, so setting it again replaces it,
  // while other headers accumulate.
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
    // Set before start, which may already end in finish; setting it later would overwrite Done.
    state_ = State::Sending;
  }
  start();
  if (async_) {
    pump(std::chrono::milliseconds(0));  // the connection is under way as Send returns
    return;
  }
  // Each round drives the exchange for up to 200 ms. A failure leaves the loop as an exception
  // from WaitForResponse.
  while (!WaitForResponse(std::chrono::milliseconds(200))) {
  }
}

// Does not raise: an engine object that cannot be made goes to finish as an error number, so an
// asynchronous Send returns normally and the wait reports it.
void WinHttpRequest::start() {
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
  req->SetBodySink(&reply_);  // the body is held once, in the reply
  {
    std::lock_guard lock(m_);
    request_ = req;
    // An Abort that came before request_ was set found nothing to close, so its flag is honoured
    // here.
    if (aborted_) req->Close();
  }
  if (!req->Start(headers_, body_)) finish(http::LastError());
}

// Works on its own shared copy without the lock, so Abort can close the request during Pump. Does
// nothing unless an exchange is under way.
void WinHttpRequest::pump(std::chrono::milliseconds budget) {
  std::shared_ptr<http::Request> req;
  {
    std::lock_guard lock(m_);
    if (state_ != State::Sending) return;
    req = request_;
  }
  bool complete = false;
  if (!req->Pump(budget, complete)) return finish(http::LastError());
  if (!complete) return;
  {
    std::lock_guard lock(m_);
    // Copied now because finish lets go of the request.
    status_ = req->Status();
    replyHeaders_ = req->ResponseHeaderLines();
  }
  reply_.SetPosition(0);
  finish(0);
}

// Number 0 means success. The request is moved out under the lock, so a later Abort finds none to
// close.
void WinHttpRequest::finish(std::uint32_t error) {
  std::shared_ptr<http::Request> req;
  {
    std::lock_guard lock(m_);
    error_ = error;
    state_ = State::Done;
    req = std::move(request_);
  }
  if (req) req->Close();
}

// Once Done it answers at once, and a stored failure is raised again on every call.
bool WinHttpRequest::WaitForResponse(std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(m_);
    if (state_ == State::Created) raise(kErrCannotCallBeforeOpen);
    if (state_ == State::Opened) raise(kErrCannotCallBeforeSend);
  }
  pump(timeout);
  std::lock_guard lock(m_);
  if (state_ != State::Done) return false;
  if (error_) raise(error_);
  return true;
}

// Gates the reply accessors, with a separate number for each reason the reply is not available. It
// releases the lock on return, so GetResponseHeader can take it again.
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

// Every call rewinds the same stream, so callers share one position, and the next Open clears the
// content.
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

// Leaves state_ alone: the using thread moves it to Done when its pump sees the closed request
// fail.
void WinHttpRequest::Abort() noexcept {
  std::shared_ptr<http::Request> req;
  {
    std::lock_guard lock(m_);
    aborted_ = true;
    req = request_;
  }
  if (req) req->Close();  // the next (or the running) wait ends as cancelled
}

}  // namespace lumo::winhttp
