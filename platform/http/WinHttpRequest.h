#pragma once
// The WinHTTP request object, over the HTTP engine: open, headers, send, wait, status, reply
// body and headers. Opened asynchronously, Send starts the exchange and returns at once; the
// exchange goes on while WaitForResponse waits, on the waiting thread, so that a call pays for
// no thread and no hand-over between threads. The object is used by one thread; Abort may come
// from any. Every failure is raised as ERequestError, whose number is also left in the calling
// thread's http::LastError().
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Export.h"
#include "platform/Streams.h"

namespace lumo::http {
class Request;
}

namespace lumo::winhttp {

// Message: the system's text for the number ("Time out." for 12002).
class LUMO_CORE_API ERequestError : public Exception {
public:
  explicit ERequestError(std::uint32_t number);
  ~ERequestError() override;
  std::uint32_t Number() const noexcept { return number_; }

private:
  std::uint32_t number_;
};

class LUMO_CORE_API WinHttpRequest {
public:
  WinHttpRequest();
  ~WinHttpRequest();  // Abort()
  WinHttpRequest(const WinHttpRequest&) = delete;
  WinHttpRequest& operator=(const WinHttpRequest&) = delete;

  // Limits in milliseconds (0: none); name resolution counts against the connect limit.
  void SetTimeouts(std::int32_t resolveMs, std::int32_t connectMs, std::int32_t sendMs, std::int32_t receiveMs);
  // URL credentials are not used.
  void Open(std::string_view method, std::string_view url, bool async);
  // "User-Agent" sets the agent text; any other header is sent as given, in order.
  void SetRequestHeader(std::string_view header, std::string_view value);
  // The body is copied; GET and HEAD go without one.
  void Send(std::span<const std::uint8_t> body);
  // Drives the exchange for up to `timeout`: true once the reply has come in whole, false
  // while it is still under way. Raises the exchange's failure.
  bool WaitForResponse(std::chrono::milliseconds timeout);
  int Status() const;
  // The reply body from its start (the object's own stream).
  TMemoryStream& ResponseStream();
  // The value of the reply header `name` (ASCII case ignored); empty when it has none.
  std::string GetResponseHeader(std::string_view name) const;
  // Cancels the exchange (a wait in progress on another thread ends at once); nothing happens
  // when none runs.
  void Abort() noexcept;

private:
  enum class State : std::uint8_t { Created, Opened, Sending, Done };
  void start();
  void pump(std::chrono::milliseconds budget);
  void finish(std::uint32_t error);
  void requireDone() const;

  std::int32_t connectMs_ = 60000, sendMs_ = 30000, receiveMs_ = 30000;
  std::string method_, url_, agent_;
  bool async_ = true;
  std::vector<std::string> headers_;
  std::vector<std::uint8_t> body_;

  mutable std::mutex m_;
  State state_ = State::Created;
  bool aborted_ = false;
  std::uint32_t error_ = 0;
  int status_ = 0;
  std::vector<std::string> replyHeaders_;
  std::shared_ptr<http::Request> request_;
  TMemoryStream reply_;
};

}  // namespace lumo::winhttp
