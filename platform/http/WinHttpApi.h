#pragma once
// The WinHTTP interface the WinHTTP transport calls, in synchronous use: session, connection and
// request handles with time-outs, send, receive, status and header queries and reading, over the
// HTTP engine. Handles are numbers that are never reused; closing one from another thread ends
// the call waiting on it (ERROR_WINHTTP_OPERATION_CANCELLED). A failing call answers false (or a
// null handle) and leaves its error number in http::LastError().
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace lumo::winhttp {

using HINTERNET = void*;

inline constexpr std::uint32_t WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
inline constexpr std::uint32_t WINHTTP_FLAG_REFRESH = 0x00000100;
inline constexpr std::uint32_t WINHTTP_FLAG_SECURE = 0x00800000;
inline constexpr std::uint32_t WINHTTP_QUERY_STATUS_CODE = 19;
inline constexpr std::uint32_t WINHTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr std::uint32_t WINHTTP_QUERY_CONTENT_ENCODING = 29;
inline constexpr std::uint32_t WINHTTP_QUERY_FLAG_NUMBER = 0x20000000;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;

enum INTERNET_SCHEME : std::int32_t { INTERNET_SCHEME_HTTP = 1, INTERNET_SCHEME_HTTPS = 2 };

// A URL split into its parts. Each capacity is the room for the part in UTF-16 units, the
// terminating null included; the caller sets it before the split (0: the part is not wanted).
struct URL_COMPONENTS {
  std::uint32_t dwStructSize = 0;
  INTERNET_SCHEME nScheme = INTERNET_SCHEME_HTTP;
  std::string lpszHostName;
  std::uint32_t dwHostNameLength = 0;
  std::uint16_t nPort = 0;
  std::string lpszUserName;
  std::uint32_t dwUserNameLength = 0;
  std::string lpszPassword;
  std::uint32_t dwPasswordLength = 0;
  std::string lpszUrlPath;
  std::uint32_t dwUrlPathLength = 0;
  std::string lpszExtraInfo;  // query and fragment
  std::uint32_t dwExtraInfoLength = 0;
};

// Splits `url`, keeping every %-escape of the path and the extra information as written. Fails
// (ERROR_WINHTTP_INVALID_URL) when a part does not fit its capacity, or the URL is malformed or
// not http/https (ERROR_WINHTTP_UNRECOGNIZED_SCHEME).
LUMO_CORE_API bool WinHttpCrackUrl(std::string_view url, URL_COMPONENTS& components);

LUMO_CORE_API HINTERNET WinHttpOpen(std::string_view agent, std::uint32_t accessType, std::string_view proxy,
                                    std::string_view proxyBypass, std::uint32_t flags);
// On a session: limits in milliseconds for the connections and requests made from it later.
// Name resolution is bounded by the connect limit (resolveMs is not kept apart).
LUMO_CORE_API bool WinHttpSetTimeouts(HINTERNET session, std::int32_t resolveMs, std::int32_t connectMs,
                                      std::int32_t sendMs, std::int32_t receiveMs);
LUMO_CORE_API HINTERNET WinHttpConnect(HINTERNET session, std::string_view serverName, std::uint16_t port,
                                       std::uint32_t reserved);
// No accept types: nothing is sent as Accept. WINHTTP_FLAG_SECURE makes it an https request.
LUMO_CORE_API HINTERNET WinHttpOpenRequest(HINTERNET connect, std::string_view verb, std::string_view objectName,
                                           std::string_view version, std::string_view referrer,
                                           const char* const* acceptTypes, std::uint32_t flags);
// `headers`: header lines, each ended by CR LF. The optional data must stay unchanged until
// the request handle is closed.
LUMO_CORE_API bool WinHttpSendRequest(HINTERNET request, std::string_view headers, const void* optional,
                                      std::uint32_t optionalLength, std::uint32_t totalLength,
                                      std::uintptr_t context);
LUMO_CORE_API bool WinHttpReceiveResponse(HINTERNET request, void* reserved);
// A number (`infoLevel` with WINHTTP_QUERY_FLAG_NUMBER) into `buffer` of `bufferLength` bytes.
LUMO_CORE_API bool WinHttpQueryHeaders(HINTERNET request, std::uint32_t infoLevel, void* buffer,
                                       std::uint32_t& bufferLength, std::uint32_t* index);
// A text into `value`; `bufferLength` is the room in bytes, two per UTF-16 unit with the null.
// Answers the length written in bytes (terminator not counted), or fails with
// ERROR_INSUFFICIENT_BUFFER and the room needed, or ERROR_WINHTTP_HEADER_NOT_FOUND.
LUMO_CORE_API bool WinHttpQueryHeaders(HINTERNET request, std::uint32_t infoLevel, std::string& value,
                                       std::uint32_t& bufferLength, std::uint32_t* index);
LUMO_CORE_API bool WinHttpReadData(HINTERNET request, void* buffer, std::uint32_t bytesToRead,
                                   std::uint32_t& bytesRead);
// Any thread, any time; a handle closed before (or never made) fails with ERROR_INVALID_HANDLE.
LUMO_CORE_API bool WinHttpCloseHandle(HINTERNET handle);

}  // namespace lumo::winhttp
