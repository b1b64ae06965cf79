#include "url.h"

#include <gtest/gtest.h>

namespace getid::device {
namespace {

TEST(Url, ParsesTheBaseUrlsOfDevices) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string host, port, target, hostField, cookieHost, path;
  };
  const Case cases[] = {
      {"ipv4", "http://10.0.0.5:28889/api/signin", "10.0.0.5", "28889", "/api/signin",
       "10.0.0.5:28889", "10.0.0.5", "/api/signin"},
      // Bracketless IPv6: the last colon separates the port; cookies use host and port.
      {"bracketless ipv6", "http://fd00::1:28889/api/node/info", "fd00::1", "28889",
       "/api/node/info", "fd00::1:28889", "fd00::1:28889", "/api/node/info"},
      {"bracketless ipv6 upper case", "http://FD00::A:28889/api/signin", "FD00::A", "28889",
       "/api/signin", "FD00::A:28889", "fd00::a:28889", "/api/signin"},
      {"bracketed ipv6", "http://[fd00::2]:8080/x?y=1", "fd00::2", "8080", "/x?y=1",
       "[fd00::2]:8080", "fd00::2", "/x"},
      {"default port", "http://Device.Local/a", "Device.Local", "80", "/a", "Device.Local",
       "device.local", "/a"},
      {"https default port", "https://10.0.0.5", "10.0.0.5", "443", "/", "10.0.0.5", "10.0.0.5",
       "/"},
      {"empty port", "http://10.0.0.5:/a", "10.0.0.5", "80", "/a", "10.0.0.5", "10.0.0.5", "/a"},
      // Dropping that colon would make the address's own last group the port.
      {"bracketless ipv6 empty port", "http://fd00::1:/a", "fd00::1", "80", "/a", "fd00::1:",
       "fd00::1:", "/a"},
      {"query only", "http://h?q=1#frag", "h", "80", "/?q=1", "h", "h", "/"},
      {"fragment dropped", "http://h/p#f?x", "h", "80", "/p", "h", "h", "/p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = parseUrl(c.text);
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
    EXPECT_EQ(url->hostField(), c.hostField);
    EXPECT_EQ(url->cookieHost(), c.cookieHost);
    EXPECT_EQ(url->path(), c.path);
  }
}

TEST(Url, TextIsTheUrlAsWrittenForDeviceUrls) {
  for (const char* text : {"http://10.0.0.5:28889/api/signin", "http://fd00::1:28889/api/node/info",
                           "https://[fd00::2]:8443/a?b=c"}) {
    SCOPED_TRACE(text);
    const auto url = parseUrl(text);
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->text, text);
  }
}

TEST(Url, SchemeIsLowerCaseAndOnlyHttpOrHttps) {
  const auto upper = parseUrl("HTTP://h/");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->scheme, "http");
  EXPECT_EQ(upper->text, "http://h/");
  const auto ftp = parseUrl("ftp://h/");
  ASSERT_FALSE(ftp.has_value());
  EXPECT_EQ(ftp.error(), R"(unsupported protocol scheme "ftp")");
}

TEST(Url, RequestTargetsCarryOnlyCharactersARequestLineAllows) {
  const auto url = parseUrl("http://h/a b/\xC3\xA9\"<>?q=x y");
  ASSERT_TRUE(url.has_value()) << url.error();
  EXPECT_EQ(url->target, "/a%20b/%C3%A9%22%3C%3E?q=x%20y");
  const auto kept = parseUrl("http://h/a%2Fb?x=%41");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->target, "/a%2Fb?x=%41");
}

TEST(Url, BrokenUrlsGiveAReason) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string reason;
  };
  const Case cases[] = {
      {"no scheme", "/api/signin", "missing protocol scheme"},
      {"control character", "http://h/a\nb", "invalid control character in URL"},
      {"no authority", "http:h/a", "missing host"},
      {"empty host", "http:///a", "missing host"},
      {"port only", "http://:80/a", "missing host"},
      {"open bracket", "http://[fd00::1/a", R"(missing "]" in host)"},
      {"bad port", "http://h:8o/a", R"(invalid port ":8o" after host)"},
      {"port out of range", "http://h:65536/a", R"(invalid port ":65536" after host)"},
      {"junk after bracket", "http://[fd00::1]x/a", R"(invalid port "x" after host)"},
      {"not ipv6 in brackets", "http://[host]/a", R"(invalid IPv6 host "host")"},
      {"blank in host", "http://a b/", R"(invalid character " " in host name)"},
      {"name with colons", "http://dev:ice:80/", R"(invalid character "v" in host name)"},
      {"bad escape", "http://h/a%zz", R"(invalid URL escape "%zz")"},
      {"cut escape", "http://h/a%4", R"(invalid URL escape "%4")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = parseUrl(c.text);
    ASSERT_FALSE(url.has_value()) << url->text;
    EXPECT_EQ(url.error(), c.reason);
  }
}

TEST(Url, LocationsResolveAgainstTheRequestThatReceivedThem) {
  struct Case {
    const char* name;
    std::string_view base;
    std::string_view location;
    std::string text;
  };
  const Case cases[] = {
      {"absolute path", "http://10.0.0.5:28889/api/signin", "/home", "http://10.0.0.5:28889/home"},
      {"relative path", "http://10.0.0.5:28889/api/signin", "login",
       "http://10.0.0.5:28889/api/login"},
      {"dot segments", "http://10.0.0.5:28889/api/signin", "../a/./b/../c",
       "http://10.0.0.5:28889/a/c"},
      {"above root", "http://h/a", "../../x", "http://h/x"},
      {"query only", "http://h/api/signin?a=1", "?b=2", "http://h/api/signin?b=2"},
      {"empty keeps query", "http://h/api/signin?a=1", "", "http://h/api/signin?a=1"},
      {"fragment only", "http://h/p?q", "#top", "http://h/p?q"},
      {"scheme relative", "http://10.0.0.5:28889/api/signin", "//10.0.0.6:8080/x",
       "http://10.0.0.6:8080/x"},
      {"absolute", "http://10.0.0.5:28889/api/signin", "https://[fd00::2]:8443/a/../b",
       "https://[fd00::2]:8443/b"},
      {"bracketless ipv6 base", "http://fd00::1:28889/api/signin", "/api/login",
       "http://fd00::1:28889/api/login"},
      {"trailing dot segment", "http://h/a/b", "./", "http://h/a/"},
      {"dotdot at end", "http://h/a/b/c", "..", "http://h/a/"},
      {"blank encoded", "http://h/a", "/x y", "http://h/x%20y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto base = parseUrl(c.base);
    ASSERT_TRUE(base.has_value()) << base.error();
    const auto url = resolveLocation(*base, c.location);
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->text, c.text);
    const auto again = parseUrl(url->text);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->target, url->target);
    EXPECT_EQ(again->hostField(), url->hostField());
  }
}

TEST(Url, UnparsableLocationsGiveAReason) {
  const auto base = parseUrl("http://10.0.0.5:28889/api/signin");
  ASSERT_TRUE(base.has_value());
  struct Case {
    const char* name;
    std::string_view location;
    std::string reason;
  };
  const Case cases[] = {
      {"bad port", "http://10.0.0.5:x/", R"(invalid port ":x" after host)"},
      {"control character", "/a\tb", "invalid control character in URL"},
      {"colon in first segment", "1a:b/c", "first path segment in URL cannot contain colon"},
      {"bad escape", "/a%g1", R"(invalid URL escape "%g1")"},
      {"other scheme", "mailto:someone", R"(unsupported protocol scheme "mailto")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = resolveLocation(*base, c.location);
    ASSERT_FALSE(url.has_value()) << url->text;
    EXPECT_EQ(url.error(), c.reason);
  }
}

TEST(Url, QuotingEscapesWhatDoesNotPrint) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "http://10.0.0.5:28889/api/signin", R"("http://10.0.0.5:28889/api/signin")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named controls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"other controls", std::string_view("\x00\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"printable unicode stays", "caf\xC3\xA9 \xE4\xB8\xAD", "\"caf\xC3\xA9 \xE4\xB8\xAD\""},
      {"invalid utf-8 byte", "a\xFF" "b", R"("a\xffb")"},
      {"cut sequence", "\xE4\xB8", R"("\xe4\xb8")"},
      {"encoded surrogate", "\xED\xA0\x80", R"("\xed\xa0\x80")"},
      {"overlong", "\xC0\xAF", R"("\xc0\xaf")"},
      {"c1 control", "\xC2\x85", R"("\u0085")"},
      {"line separator", "\xE2\x80\xA8", R"("\u2028")"},
      {"byte order mark", "\xEF\xBB\xBF", R"("\ufeff")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteForMessage(c.text), c.quoted);
  }
}

}  // namespace
}  // namespace getid::device
