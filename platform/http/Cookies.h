#pragma once
// The process-wide cookie store of the internet layer. It lives in memory only: nothing is read
// from or written to disk, and it ends with the process. A cookie stored for a URL goes with
// later requests that use the store (the URL-moniker bindings) to the cookie's host and path,
// as a browser's store sends it; cookies that servers set on those requests are kept too.
#include <string_view>

#include "platform/Export.h"

namespace lumo::inet {

// Stores a cookie for `url` (http or https). With an empty `name`, `data` is the cookie itself,
// "name=value", optionally followed by attributes ("; Path=/x", "; Domain=example.com",
// "; Secure", "; Expires=<date>", "; Max-Age=<seconds>"); otherwise `name` is its name and
// `data` its value and attributes. The cookie belongs to the URL's host, or to the domain it
// names when the host lies in it; its path defaults to the URL's directory. An expiry in the
// past removes the cookie. False, and nothing stored, for a URL that cannot be split, a cookie
// without a name, with control characters, or naming a domain the host is not in.
LUMO_CORE_API bool InternetSetCookie(std::string_view url, std::string_view name, std::string_view data);

}  // namespace lumo::inet

namespace lumo::http::detail {
// The store's libcurl share handle (a CURLSH*), for the engine's requests that use it; null
// when it cannot be made.
void* CookieShare() noexcept;
}  // namespace lumo::http::detail
