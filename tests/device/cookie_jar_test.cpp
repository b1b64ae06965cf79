/*
 * Checks which stored cookies a jar puts into the Cookie field of a later request. The tests store
 * Set-Cookie values against the URL that answered, ask for the field for another URL, and compare
 * the whole string, so order, quoting and separators count as well. The current time is an
 * argument of both calls, which lets a test step past an expiry without waiting. Table-driven
 * tests build a new jar for each row, so one row cannot leave cookies behind for the next.
 */
#include "cookie_jar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace getid::device {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A text that does not parse is recorded as a failure together with the text, but the test goes on
// with an empty Url instead of stopping.
Url url(std::string_view text) {
  auto parsed = parseUrl(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Url{});
}

// A fixed "now": 2024-03-01 12:00:00 UTC.
const CookieJar::Clock::time_point kNow = sys_days{2024y / March / 1} + 12h;

// The sign-in path gives a cookie without a usable Path the default path /api, which covers
// /api/node/info below. Both URLs are plain http, so a Secure cookie must stay out of the second
// request.
const char* const kSignin = "http://10.0.0.5:28889/api/signin";
const char* const kNodeInfo = "http://10.0.0.5:28889/api/node/info";

TEST(Cookies, SignInCookiesReachTheNodeInfoRequest) {
  struct Case {
    const char* name;
    std::vector<std::string> setCookies;
    std::string cookie;  // on the node-information request
  };
  // Rows without a Path rely on the default /api. That is why a deletion with Path=/ leaves
  // "sid=A1" alone: it names a different cookie. It is also why A2 comes before A1 in the two-path
  // row, since /api is longer than /. The split literal after \x01 keeps the following 1 from
  // being read as part of the hex escape.
  const std::vector<Case> cases = {
      {"path slash", {"sid=A1; Path=/"}, "sid=A1"},
      {"default path is the sign-in directory", {"sid=A1"}, "sid=A1"},
      {"no cookie", {}, ""},
      {"secure one is stored but not sent over http", {"sid=A1; Secure", "b=2"}, "b=2"},
      {"domain of another address", {"sid=A1; Domain=10.0.0.6"}, ""},
      {"domain with a leading dot", {"sid=A1; Domain=.10.0.0.5"}, ""},
      {"domain equal to the host", {"sid=A1; Domain=10.0.0.5"}, "sid=A1"},
      {"path elsewhere", {"sid=A1; Path=/login"}, ""},
      {"path not starting with a slash gets the default", {"sid=A1; Path=node"}, "sid=A1"},
      {"empty path gets the default", {"sid=A1; Path="}, "sid=A1"},
      {"attributes in any case", {"sid=A1; path=/; SECURE"}, ""},
      {"blanks around name and value", {"  sid  =  A1  ; Path=/"}, "sid=A1"},
      {"empty value", {"sid="}, "sid="},
      {"value with equals sign", {"sid=a=b"}, "sid=a=b"},
      {"no equals sign ignored", {"sid"}, ""},
      {"empty name ignored", {"=A1"}, ""},
      {"control character ignored", {"sid=A\x01" "1"}, ""},
      {"quoted value sent as received", {R"(sid="A1")"}, R"(sid="A1")"},
      {"value with a blank is quoted", {"sid=A 1"}, R"(sid="A 1")"},
      {"value with a comma is quoted", {"sid=A,1"}, R"(sid="A,1")"},
      {"same name replaces", {"sid=A1", "sid=A2"}, "sid=A2"},
      {"same name other path is another cookie", {"sid=A1; Path=/", "sid=A2"}, "sid=A2; sid=A1"},
      {"max-age zero deletes", {"sid=A1", "sid=x; Max-Age=0"}, ""},
      {"negative max-age deletes", {"sid=A1", "sid=x; Max-Age=-1"}, ""},
      {"deletion needs the same path", {"sid=A1", "sid=x; Max-Age=0; Path=/"}, "sid=A1"},
      {"past expires deletes", {"sid=A1", "sid=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}, ""},
      {"future expires kept", {"sid=A1; Expires=Wed, 09 Jun 2100 10:18:14 GMT"}, "sid=A1"},
      {"max-age wins over past expires", {"sid=A1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=60"},
       "sid=A1"},
      {"max-age zero wins over future expires", {"sid=A1; Max-Age=0; Expires=Wed, 09 Jun 2100 10:18:14 GMT"},
       ""},
      {"unparsable max-age ignored", {"sid=A1; Max-Age=1x"}, "sid=A1"},
      {"unparsable expires ignored", {"sid=A1; Expires=someday"}, "sid=A1"},
      {"last attribute of a kind counts", {"sid=A1; Path=/login; Path=/api"}, "sid=A1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CookieJar jar;
    // The values go in one after another at the same instant, so a later one can replace or delete
    // an earlier one.
    for (const auto& set : c.setCookies) jar.store(url(kSignin), set, kNow);
    EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow), c.cookie);
  }
}

// Path=/ is needed here because the probes ask for /x, which the default path /api would not
// cover.
TEST(Cookies, BelongToTheHostTheyCameFromWhateverThePort) {
  CookieJar jar;
  jar.store(url(kSignin), "sid=A1; Path=/", kNow);
  EXPECT_EQ(jar.cookieField(url("http://10.0.0.5:8080/x"), kNow), "sid=A1");
  EXPECT_EQ(jar.cookieField(url("http://10.0.0.6:28889/x"), kNow), "");
  EXPECT_EQ(jar.cookieField(url("http://[fd00::5]:28889/x"), kNow), "");
}

// Without brackets the port cannot be told from the last IPv6 group, so the host text is the whole
// "fd00::1:28889". It compares equal in either letter case, but not to the host of the bracketed
// form, where the port is separate.
TEST(Cookies, BracketlessIpv6HostKeepsItsPortInTheHostText) {
  CookieJar jar;
  jar.store(url("http://fd00::1:28889/api/signin"), "sid=A1", kNow);
  EXPECT_EQ(jar.cookieField(url("http://fd00::1:28889/api/node/info"), kNow), "sid=A1");
  EXPECT_EQ(jar.cookieField(url("http://FD00::1:28889/api/node/info"), kNow), "sid=A1");
  EXPECT_EQ(jar.cookieField(url("http://[fd00::1]:28889/api/node/info"), kNow), "");

  // The host text including the port is what a Domain attribute must equal.
  CookieJar named;
  named.store(url("http://fd00::1:28889/api/signin"), "a=1; Domain=fd00::1:28889", kNow);
  // This one is refused: fd00::1 lacks the port that belongs to the host text here, so only a=1
  // comes back.
  named.store(url("http://fd00::1:28889/api/signin"), "b=2; Domain=fd00::1", kNow);
  EXPECT_EQ(named.cookieField(url("http://fd00::1:28889/api/node/info"), kNow), "a=1");
}

TEST(Cookies, SecureOnesGoOnlyOverHttps) {
  CookieJar jar;
  jar.store(url("https://10.0.0.5/api/signin"), "s=1; Secure; Path=/", kNow);
  jar.store(url("http://10.0.0.5/api/signin"), "p=2; Path=/", kNow);
  EXPECT_EQ(jar.cookieField(url("http://10.0.0.5/a"), kNow), "p=2");
  // Both paths are / and both storing times are kNow, so the order of the store calls decides.
  EXPECT_EQ(jar.cookieField(url("https://10.0.0.5/a"), kNow), "s=1; p=2");
}

// A cookie path matches when it equals the request path or is a prefix of it that ends at a slash
// boundary. So /api covers /api/node/info but not /apix, and /api/ does not cover the shorter
// /api.
TEST(Cookies, PathMatching) {
  struct Case {
    std::string cookiePath, requestPath;
    bool sent;
  };
  const Case cases[] = {
      {"/api", "/api", true},        {"/api", "/api/node/info", true}, {"/api", "/apix", false},
      {"/api/", "/api/node", true},  {"/api/", "/api", false},         {"/", "/anything", true},
      {"/api/node/info", "/api/node/info", true}, {"/api/node/info/x", "/api/node/info", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cookiePath + " for " + c.requestPath);
    CookieJar jar;
    jar.store(url("http://h/"), "a=1; Path=" + c.cookiePath, kNow);
    // The query contains a slash to show that it plays no part in matching: "/api?q=/x" must
    // behave like "/api".
    EXPECT_EQ(jar.cookieField(url("http://h" + c.requestPath + "?q=/x"), kNow), c.sent ? "a=1" : "");
  }
}

// The default path runs up to the last slash of the request path, leaving out that slash and the
// query. For /a/b/c?x=/y/z it is /a/b, which covers /a/b/d but not /a/x.
TEST(Cookies, DefaultPathIsTheDirectoryOfTheRequestPath) {
  struct Case {
    std::string requestUrl, probe;
    bool sent;
  };
  const Case cases[] = {
      {"http://h/api/signin", "http://h/api/node/info", true},
      {"http://h/api/signin", "http://h/other", false},
      {"http://h/signin", "http://h/other", true},  // one slash only: the root
      {"http://h", "http://h/x", true},
      {"http://h/a/b/c?x=/y/z", "http://h/a/b/d", true},
      {"http://h/a/b/c?x=/y/z", "http://h/a/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requestUrl + " then " + c.probe);
    CookieJar jar;
    jar.store(url(c.requestUrl), "a=1", kNow);
    EXPECT_EQ(jar.cookieField(url(c.probe), kNow), c.sent ? "a=1" : "");
  }
}

// The root cookie is stored first and still comes last, because path length outranks time:
// /api/node, then /api, then /. The two "same" cookies share path and time, so only the order of
// their store calls separates them.
TEST(Cookies, OrderIsLongerPathThenFirstStoredThenStoringOrder) {
  CookieJar jar;
  jar.store(url(kSignin), "root=1; Path=/", kNow);
  jar.store(url(kSignin), "early=1", kNow + 1s);
  jar.store(url(kSignin), "deep=1; Path=/api/node", kNow + 2s);
  jar.store(url(kSignin), "same1=1", kNow + 3s);
  jar.store(url(kSignin), "same2=1", kNow + 3s);
  // Replacing keeps the first storing time, so "early" stays ahead of "same1".
  jar.store(url(kSignin), "early=2", kNow + 4s);
  EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow + 5s), "deep=1; early=2; same1=1; same2=1; root=1");
}

TEST(Cookies, ExpireWithTime) {
  CookieJar jar;
  jar.store(url(kSignin), "short=1; Max-Age=10", kNow);
  jar.store(url(kSignin), "dated=1; Expires=Fri, 01 Mar 2024 12:00:30 GMT", kNow);
  jar.store(url(kSignin), "session=1", kNow);
  EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow + 9s), "short=1; dated=1; session=1");
  // The end moment itself counts as expired: with Max-Age=10 the cookie is sent at 9 seconds and
  // gone at 10.
  EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow + 10s), "dated=1; session=1");
  EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow + 31s), "session=1");
}

TEST(Cookies, ExpiresDatesFollowTheCookieDateAlgorithm) {
  struct Case {
    const char* date;
    bool alive;  // at kNow
  };
  // Two rows lie one second either side of kNow, 11:59:59 and 12:00:01, so a parser that drops the
  // time of day would fail one of them.
  const Case cases[] = {
      {"Sat, 02 Mar 2024 00:00:00 GMT", true},
      {"Fri, 01 Mar 2024 11:59:59 GMT", false},
      {"Friday, 01-Mar-24 12:00:01 GMT", true},    // two-digit year below 70 is 20xx
      {"Sun, 06-Nov-94 08:49:37 GMT", false},      // 70 and above is 19xx
      {"Sat Mar  2 08:49:37 2024", true},          // asctime order
      {"2 mar 2024 1:2:3", true},                  // single digits, any case
      {"02 March 2024 00:00:00", true},            // month names by their first three letters
      {"Thu, 29 Feb 2024 00:00:00 GMT", false},    // a leap day exists and is in the past
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    CookieJar jar;
    jar.store(url(kSignin), std::string("a=1; Expires=") + c.date, kNow);
    EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow), c.alive ? "a=1" : "");
  }
  // Dates that do not exist are no dates: the cookie stays a session cookie.
  for (const char* invalid : {"Fri, 30 Feb 2024 00:00:00 GMT", "Thu, 29 Feb 2023 00:00:00 GMT",
                              "01 Jan 1600 00:00:00", "01 Jan 2020 24:00:00", "01 Jan 2020",
                              "Jan 2020 00:00:00", "32 Jan 2020 00:00:00"}) {
    SCOPED_TRACE(invalid);
    CookieJar jar;
    jar.store(url(kSignin), std::string("a=1; Expires=") + invalid, kNow);
    // Ten years on, a cookie given any expiry near these dates would be gone, so its presence
    // shows that the attribute was ignored.
    EXPECT_EQ(jar.cookieField(url(kNodeInfo), kNow + 24h * 365 * 10), "a=1");
  }
  // Far-future years and huge Max-Age values do not overflow the clock.
  CookieJar far;
  // A clock counting nanoseconds in 64 bits ends in the year 2262, and the Max-Age has 20 digits,
  // more than a 64-bit integer holds. Both must act as very late expiries, not wrap round into the
  // past.
  far.store(url(kSignin), "y=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT", kNow);
  far.store(url(kSignin), "m=1; Max-Age=99999999999999999999", kNow);
  EXPECT_EQ(far.cookieField(url(kNodeInfo), kNow + 24h * 365 * 100), "y=1; m=1");
}

}  // namespace
}  // namespace getid::device
