#include "platform/http/Cookies.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/AnsiText.h"
#include "platform/http/HttpEngine.h"

namespace lumo {

namespace http::detail {

namespace {

// libcurl's share interface is safe across threads only with locks: one per kind of data.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& shareLocks() {
  static auto* locks = new std::array<std::mutex, CURL_LOCK_DATA_LAST>;  // lives with the share
  return *locks;
}

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { shareLocks()[data].lock(); }
void unlockShare(CURL*, curl_lock_data data, void*) { shareLocks()[data].unlock(); }

}  // namespace

void* CookieShare() noexcept {
  // Made once, after the library's start-up initialised libcurl; never freed, since requests
  // of any thread may hold it until the process ends.
  static CURLSH* share = [] {
    CURLSH* s = curl_share_init();
    if (!s) return s;
    if (curl_share_setopt(s, CURLSHOPT_LOCKFUNC, &lockShare) != CURLSHE_OK ||
        curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, &unlockShare) != CURLSHE_OK ||
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
      curl_share_cleanup(s);
      return static_cast<CURLSH*>(nullptr);
    }
    return s;
  }();
  return share;
}

}  // namespace http::detail

namespace inet {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Control characters (tabs included: they separate the store's fields) are never stored.
bool clean(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool isAddress(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  for (char c : host)
    if ((c < '0' || c > '9') && c != '.') return false;
  return true;
}

// The directory of the URL's path, the default path of a cookie set for it.
std::string defaultPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return "/";
  const std::size_t last = path.rfind('/');
  return last == 0 ? "/" : std::string(path.substr(0, last));
}

}  // namespace

bool InternetSetCookie(std::string_view url, std::string_view name, std::string_view data) {
  http::UrlParts parts;
  if (!http::CrackUrl(url, parts) || parts.host.empty()) return false;
  const std::string host = lowered(parts.host);
  if (!clean(name) || !clean(data)) return false;

  std::string_view first = data.substr(0, data.find(';'));
  std::string_view attributes = first.size() < data.size() ? data.substr(first.size() + 1) : std::string_view();
  std::string_view cookieName = trim(name), value = trim(first);
  if (cookieName.empty()) {
    const std::size_t eq = first.find('=');
    if (eq == std::string_view::npos) return false;
    cookieName = trim(first.substr(0, eq));
    value = trim(first.substr(eq + 1));
  }
  if (cookieName.empty()) return false;

  std::string domain = host, path = defaultPath(parts.path);
  bool tailmatch = false, secure = false;
  long long expires = 0;  // 0: until the process ends
  bool maxAgeSeen = false;
  while (!attributes.empty()) {
    std::string_view a = attributes.substr(0, attributes.find(';'));
    attributes.remove_prefix(std::min(attributes.size(), a.size() + 1));
    const std::size_t eq = a.find('=');
    const std::string_view key = trim(a.substr(0, eq));
    const std::string_view v = eq == std::string_view::npos ? std::string_view() : trim(a.substr(eq + 1));
    if (SameTextAscii(key, "path")) {
      if (!v.empty() && v.front() == '/') path = v;
    } else if (SameTextAscii(key, "domain")) {
      std::string d = lowered(v);
      if (!d.empty() && d.front() == '.') d.erase(0, 1);
      if (d.empty()) continue;
      const bool within = d == host || (!isAddress(host) && host.size() > d.size() &&
                                        host.compare(host.size() - d.size(), d.size(), d) == 0 &&
                                        host[host.size() - d.size() - 1] == '.');
      if (!within) return false;  // a cookie for another site: never stored
      domain = d;
      tailmatch = true;  // a named domain takes in its subdomains
    } else if (SameTextAscii(key, "secure")) {
      secure = true;
    } else if (SameTextAscii(key, "max-age")) {
      long long seconds = 0;
      if (std::from_chars(v.data(), v.data() + v.size(), seconds).ec != std::errc()) continue;
      maxAgeSeen = true;
      expires = seconds <= 0 ? 1 : static_cast<long long>(std::time(nullptr)) + seconds;
    } else if (SameTextAscii(key, "expires") && !maxAgeSeen) {
      const std::string date(v);
      const time_t t = curl_getdate(date.c_str(), nullptr);
      if (t != -1) expires = t <= 0 ? 1 : static_cast<long long>(t);
    }
  }

  void* share = http::detail::CookieShare();
  if (!share) return false;
  CURL* easy = curl_easy_init();
  if (!easy) return false;
  // The store's own line form: domain, subdomains too, path, secure only, expiry, name, value.
  const std::string line = (tailmatch ? "." : "") + domain + "\t" + (tailmatch ? "TRUE" : "FALSE") + "\t" + path +
                           "\t" + (secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expires) + "\t" +
                           std::string(cookieName) + "\t" + std::string(value);
  const bool ok = curl_easy_setopt(easy, CURLOPT_SHARE, share) == CURLE_OK &&
                  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") == CURLE_OK &&
                  curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
  curl_easy_cleanup(easy);  // no cookie jar is set: nothing is written anywhere
  return ok;
}

}  // namespace inet

}  // namespace lumo
