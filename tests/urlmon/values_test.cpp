// Pure pieces: URL encoding and decoding, bind values, header splitting, the URL-moniker
// transport's decision on an attempt, and WinHTTP's message texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/engine/eBayUrlMonHTTPLayer.h"
#include "core/engine/uLUMOUrlMoniker.h"
#include "core/engine/uLUMOWinHTTP.h"
#include "platform/http/HttpEngine.h"

namespace lumo::test {
namespace {

using Opt = TLUMOUrlMonikerOption;

TEST(UrlMonikerText, EncodeAndDecode) {
  struct Row {
    const char* in;
    const char* out;
  };
  // Letters, digits, '_' and '-' stay, a space becomes '+', and the rest, even '.' and '~', is
  // escaped in upper-case hexadecimal. The literal with \xFF is split because the escape would
  // otherwise take the 'a' as another digit.
  const Row encode[] = {
      {"a b.c", "a+b%2Ec"},
      {"AZaz09_-", "AZaz09_-"},
      {"~!*'()&=/?", "%7E%21%2A%27%28%29%26%3D%2F%3F"},
      {"", ""},
      {"\xC3\xA9", "%E9"},                    // U+00E9: the code itself
      {"\xE2\x82\xAC", "%E2%82%AC"},          // U+20AC: its UTF-8 bytes
      {"\xFF" "a", "%FFa"},                   // no UTF-8: the byte
      {"\t\r\n", "%09%0D%0A"},
  };
  for (const Row& r : encode) EXPECT_EQ(TLUMOUrlMoniker::URLEncode(r.in), r.out) << r.in;

  // More than the reverse of encoding: '&' becomes a line break, which puts each pair of a query
  // on its own line. Hexadecimal digits may be lower case, and a code such as E9 comes out as two
  // UTF-8 bytes.
  const Row decode[] = {
      {"a%2Eb&c+d", "a.b\r\nc d"},
      {"%E9", "\xC3\xA9"},
      {"%2e%7e", ".~"},
      {"100%", "100%"},   // '%' among the last two characters stays
      {"a%2", "a%2"},
      {"%G1%", "%G1%"},   // no hexadecimal digits
      {"", ""},
  };
  for (const Row& r : decode) EXPECT_EQ(TLUMOUrlMoniker::URLDecode(r.in), r.out) << r.in;

  // Ends the accented range at U+00FF, the last character written as a single escape, %FF.
  const std::string latin = "x y\xC3\xBF_-";
  EXPECT_EQ(TLUMOUrlMoniker::URLDecode(TLUMOUrlMoniker::URLEncode(latin)), latin);
}

TEST(UrlMonikerValues, OptionsMethodsAndCodePages) {
  EXPECT_EQ(OptionsToValue({}), 0u);
  // An option's position in the enumeration is its bit number, so inserting or reordering options
  // changes the values.
  for (unsigned i = 0; i < 24; ++i)
    EXPECT_EQ(OptionsToValue({static_cast<Opt>(i)}), 1u << i) << i;
  // Bits 4, 13 and 20; the two asynchronous options in the next check add bits 0 and 1, which is 3
  // more.
  EXPECT_EQ(OptionsToValue({Opt::FromUrlmon, Opt::GetNewestVersion, Opt::Pragma_No_Cache}), 0x102010u);
  EXPECT_EQ(OptionsToValue({Opt::Asynchronous, Opt::AsyncStorage, Opt::FromUrlmon, Opt::GetNewestVersion,
                            Opt::Pragma_No_Cache}),
            0x102013u);
  TLUMOUrlMonikerOptions all;
  for (unsigned i = 0; i < 24; ++i) all.Include(static_cast<Opt>(i));
  EXPECT_EQ(OptionsToValue(all), 0xFFFFFFu);

  using M = TLUMOUrlMonikerMethod;
  EXPECT_EQ(MethodToValue(M::Get), 0u);
  EXPECT_EQ(MethodToValue(M::Post), 1u);
  EXPECT_EQ(MethodToValue(M::Put), 2u);
  EXPECT_EQ(MethodToValue(M::Head), 3u);
  // A value outside the enumeration falls back to that of Get; the code pages below do the same
  // with Ansi.
  EXPECT_EQ(MethodToValue(static_cast<M>(7)), 0u);

  using C = TLUMOUrlMonikerCodePage;
  const std::pair<C, std::uint32_t> pages[] = {{C::Ansi, 0},   {C::OEM, 1},      {C::Mac, 2},     {C::ThreadsAnsi, 3},
                                               {C::Symbol, 42}, {C::UTF7, 65000}, {C::UTF8, 65001}, {static_cast<C>(9), 0}};
  for (auto [page, value] : pages) EXPECT_EQ(CodePageToValue(page), value);
}

TEST(UrlMonikerValues, ResponseHeaderSplitting) {
  using V = std::vector<std::string>;
  EXPECT_EQ(detail::SplitResponseHeaders("HTTP/1.1 200 OK\r\nA: b\r\n\r\n"), (V{"HTTP/1.1 200 OK", "A: b"}));
  EXPECT_EQ(detail::SplitResponseHeaders("HTTP/1.1 200 OK\r\nA: b"), (V{"HTTP/1.1 200 OK"}));  // no CR LF: lost
  // Empty lines are dropped and do not end the splitting, so a header after them is still found.
  EXPECT_EQ(detail::SplitResponseHeaders("\r\n\r\nX: 1\r\n\r\n"), (V{"X: 1"}));
  EXPECT_EQ(detail::SplitResponseHeaders(""), V{});
  EXPECT_EQ(detail::SplitResponseHeaders("A\nB\r\n"), (V{"A\nB"}));  // only CR LF ends a line
}

TEST(UrlMonTransport, DecisionFromStatusAndResult) {
  // A status other than 0 and 200 decides alone: 500 with E_ABORT reports 500. With 200 the result
  // decides, and any value but 0 fails, even the positive 1. Status 0 gives code 2 whatever the
  // result, 0 included.
  struct Row {
    std::uint32_t status;
    HRESULT result;
    bool ok;
    std::uint16_t type;
    const char* code;
    const char* text;
  } rows[] = {
      {200, 0, true, 0, "0", ""},
      {200, urlmon::INET_E_CONNECTION_TIMEOUT, false, 3, "-2146697205", "HTTP Layer Error : -2146697205"},
      {200, urlmon::INET_E_DOWNLOAD_FAILURE, false, 3, "-2146697208", "HTTP Layer Error : -2146697208"},
      {200, 1, false, 3, "1", "HTTP Layer Error : 1"},
      {404, 0, false, 3, "404", "HTTP Error : 404"},
      {500, urlmon::E_ABORT, false, 3, "500", "HTTP Error : 500"},
      {201, 0, false, 3, "201", "HTTP Error : 201"},
      {0, urlmon::INET_E_CANNOT_CONNECT, false, 3, "2", "HTTP Layer Error : Invalid URL"},
      {0, 0, false, 3, "2", "HTTP Layer Error : Invalid URL"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.status) + " / " + std::to_string(r.result));
    TLUMOError err;
    // Filled with other values first, so that a field the function failed to set would show, above
    // all on success, where the error must be emptied.
    setLUMOError(err, 5, "left over", "9");
    EXPECT_EQ(detail::UrlMonOutcome(r.status, r.result, err), r.ok);
    EXPECT_EQ(err, (TLUMOError{r.type, r.code, r.text}));
  }
}

TEST(WinHttpMessages, TableAndSystemTexts) {
  EXPECT_EQ(WinHttpSysErrorMessage(12002), "Time out.");
  EXPECT_EQ(WinHttpSysErrorMessage(12032), "Resend request.");
  EXPECT_EQ(WinHttpSysErrorMessage(12001), "Out of handles.");
  EXPECT_EQ(WinHttpSysErrorMessage(12184), "Response Drain Overflow.");
  // Numbers inside the range but without an entry in the table share one fixed text.
  for (int n : {12000, 12003, 12099, 12153})
    EXPECT_EQ(WinHttpSysErrorMessage(n), "Unspecified error.") << n;
  // These two lie below the range and yet do not go to the C library, where the same numbers have
  // other meanings.
  for (int n : {87, 8})
    EXPECT_EQ(WinHttpSysErrorMessage(n), std::string(http::ErrorText(static_cast<std::uint32_t>(n)))) << n;
  EXPECT_EQ(WinHttpSysErrorMessage(87), "The parameter is incorrect.");
}

// Outside WinHTTP's range the operating system's own text, never an empty one.
TEST(WinHttpMessages, OtherNumbersGiveTheSystemsText) {
  // 11999 and 12185 stand just outside the two ends of the range: 12000 and 12184 are still
  // answered from WinHTTP's side in the test above.
  for (int n : {0, ENOENT, ECONNREFUSED, ETIMEDOUT, 11999, 12185}) {
    SCOPED_TRACE(n);
    const std::string text = WinHttpSysErrorMessage(n);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, std::strerror(n));
  }
  EXPECT_EQ(WinHttpSysErrorMessage(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace lumo::test
