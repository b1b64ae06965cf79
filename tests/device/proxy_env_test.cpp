/*
 * Checks how proxy settings are taken from environment variables and how a request's target then
 * picks a proxy or a direct connection. The environment tests first clear every proxy variable,
 * lay their own values over that, and only then read the settings. The matching tests fill in a
 * ProxySettings by hand and ask proxyFor, where a null result means a direct connection. One test
 * covers the process-wide settings, which keep the values of their first read.
 */
#include "proxy_env.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace getid::device {
namespace {

using test::ScopedEnv;

// A text that doesn't parse fails the test without stopping it: the text is printed and the caller
// goes on with an empty Url.
Url url(std::string_view text) {
  auto parsed = parseUrl(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Url{});
}

// Every proxy variable unset for the scope, so the machine's own settings never leak in.
struct CleanProxyEnvironment {
  // Both spellings have to go: a leftover lower-case value would be used whenever the upper-case
  // one is unset or empty.
  ScopedEnv a{"HTTP_PROXY", std::nullopt}, b{"http_proxy", std::nullopt};
  ScopedEnv c{"HTTPS_PROXY", std::nullopt}, d{"https_proxy", std::nullopt};
  ScopedEnv e{"NO_PROXY", std::nullopt}, f{"no_proxy", std::nullopt};
};

TEST(ProxyEnv, ReadsUpperCaseFirstThenLowerCase) {
  struct Case {
    const char* name;
    // A vector, not a map, because the pairs are applied in the order written and the "upper wins"
    // case depends on that order.
    std::vector<std::pair<const char*, const char*>> env;
    std::optional<std::string> http, https;
    std::string noProxy;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, std::nullopt, std::nullopt, ""},
      {"upper case", {{"HTTP_PROXY", "http://127.0.0.1:3128"}}, "http://127.0.0.1:3128", std::nullopt, ""},
      {"lower case", {{"http_proxy", "http://127.0.0.1:3129"}}, "http://127.0.0.1:3129", std::nullopt, ""},
      // Lower case set first: on Windows, where names ignore case, both are one variable.
      {"upper wins", {{"http_proxy", "http://127.0.0.1:2"}, {"HTTP_PROXY", "http://127.0.0.1:1"}},
       "http://127.0.0.1:1", std::nullopt, ""},
      {"empty upper falls back", {{"HTTP_PROXY", ""}, {"http_proxy", "http://127.0.0.1:2"}},
       "http://127.0.0.1:2", std::nullopt, ""},
      {"no scheme means http", {{"HTTP_PROXY", "127.0.0.1:3128"}}, "http://127.0.0.1:3128", std::nullopt, ""},
      {"https proxy", {{"https_proxy", "http://127.0.0.1:8443"}}, std::nullopt, "http://127.0.0.1:8443", ""},
      {"no proxy", {{"no_proxy", "10.0.0.0/8"}, {"NO_PROXY", "fd00::/8"}}, std::nullopt, std::nullopt,
       "fd00::/8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CleanProxyEnvironment clean;
    // Declared after `clean`, so these overrides are destroyed before it, and the next case starts
    // again from cleared variables.
    std::vector<std::unique_ptr<ScopedEnv>> set;
    for (const auto& [name, value] : c.env) set.push_back(std::make_unique<ScopedEnv>(name, value));
    const ProxySettings settings = proxySettingsFromEnvironment();
    EXPECT_EQ(settings.httpProxy ? std::optional(settings.httpProxy->text) : std::nullopt, c.http);
    EXPECT_EQ(settings.httpsProxy ? std::optional(settings.httpsProxy->text) : std::nullopt, c.https);
    EXPECT_EQ(settings.noProxy, c.noProxy);
    EXPECT_EQ(settings.httpProxyError, "");
  }
}

// Port 99999 is above 65535, the highest TCP port, and socks5 is not a supported scheme. Setting
// both bad values at once shows that each variable reports into its own error field while its
// proxy stays unset.
TEST(ProxyEnv, AnUnusableProxyValueIsReportedNotUsed) {
  CleanProxyEnvironment clean;
  ScopedEnv bad("HTTP_PROXY", "http://127.0.0.1:99999");
  ScopedEnv other("HTTPS_PROXY", "socks5://127.0.0.1:1080");
  const ProxySettings settings = proxySettingsFromEnvironment();
  EXPECT_FALSE(settings.httpProxy.has_value());
  EXPECT_EQ(settings.httpProxyError,
            R"(invalid proxy address "http://127.0.0.1:99999": invalid port ":99999" after host)");
  EXPECT_FALSE(settings.httpsProxy.has_value());
  EXPECT_EQ(settings.httpsProxyError,
            R"(invalid proxy address "socks5://127.0.0.1:1080": unsupported protocol scheme "socks5")");
}

// The first call in the process fixes the settings, so this test needs that call to be its own: an
// earlier one elsewhere in the same process would have kept other values.
TEST(ProxyEnv, ProcessSettingsAreReadOnceAndKept) {
  CleanProxyEnvironment clean;
  const ProxySettings* first = nullptr;
  {
    ScopedEnv proxy("HTTP_PROXY", "http://127.0.0.1:3128");
    first = &processProxySettings();
  }
  // A different address from the first, so that a second read of the environment would show in the
  // text below.
  ScopedEnv changed("HTTP_PROXY", "http://127.0.0.2:3128");
  const ProxySettings& again = processProxySettings();
  // The same address proves that one kept object is returned, not an equal one built anew.
  EXPECT_EQ(&again, first);
  ASSERT_TRUE(again.httpProxy.has_value());
  EXPECT_EQ(again.httpProxy->text, "http://127.0.0.1:3128");
}

TEST(ProxyEnv, NoProxyDecidesWhichRequestsGoDirect) {
  struct Case {
    const char* name;
    std::string noProxy;
    std::string target;
    bool viaProxy;
  };
  const Case cases[] = {
      {"empty list", "", "http://10.0.0.5:28889/api/signin", true},
      {"exact ipv4", "10.0.0.5", "http://10.0.0.5:28889/api/signin", false},
      {"other ipv4", "10.0.0.6", "http://10.0.0.5:28889/api/signin", true},
      {"ipv4 with matching port", "10.0.0.5:28889", "http://10.0.0.5:28889/api/signin", false},
      {"ipv4 with other port", "10.0.0.5:80", "http://10.0.0.5:28889/api/signin", true},
      {"ipv4 cidr", "10.0.0.0/8", "http://10.1.2.3:28889/", false},
      {"ipv4 cidr outside", "10.0.0.0/16", "http://10.1.2.3:28889/", true},
      {"ipv4 cidr /32", "192.168.1.7/32", "http://192.168.1.7:28889/", false},
      {"zero cidr", "0.0.0.0/0", "http://172.16.0.1:28889/", false},
      {"ipv4 cidr does not cover ipv6", "0.0.0.0/0", "http://fd00::1:28889/", true},
      {"bracketless ipv6 target", "fd00::1", "http://fd00::1:28889/api/signin", false},
      {"ipv6 other spelling", "fd00:0::0:1", "http://fd00::1:28889/api/signin", false},
      {"ipv6 cidr", "fd00::/64", "http://fd00::1:28889/api/signin", false},
      {"ipv6 cidr outside", "fd01::/64", "http://fd00::1:28889/api/signin", true},
      {"bracketed ipv6 with port", "[fd00::1]:28889", "http://fd00::1:28889/", false},
      {"bracketed ipv6 other port", "[fd00::1]:80", "http://fd00::1:28889/", true},
      {"star", "*", "http://10.0.0.5:28889/", false},
      {"star among others", "10.9.9.9, *", "http://10.0.0.5:28889/", false},
      {"list with blanks", " 10.0.0.9 ,  10.0.0.5 ", "http://10.0.0.5:28889/", false},
      {"empty entries", ",,", "http://10.0.0.5:28889/", true},
      {"name", "device.lan", "http://device.lan:28889/", false},
      {"subdomain of plain name", "lan", "http://device.lan:28889/", false},
      {"leading dot", ".lan", "http://device.lan:28889/", false},
      {"leading dot matches the name itself", ".lan", "http://lan:28889/", false},
      {"star dot", "*.lan", "http://a.device.lan/", false},
      {"suffix is not a subdomain", "lan", "http://mylan:28889/", true},
      {"name case", "Device.LAN", "http://DEVICE.lan/", false},
      {"name with port", "device.lan:8080", "http://device.lan:8080/", false},
      {"name with other port", "device.lan:8080", "http://device.lan/", true},
      {"partial address is no match", "10.0.0", "http://10.0.0.5:28889/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxySettings settings;
    // With an http proxy set and http targets throughout, a null result can come only from the
    // noProxy list.
    settings.httpProxy = url("http://127.0.0.1:3128");
    settings.noProxy = c.noProxy;
    // The target is a temporary that is gone after this statement, so the returned pointer must
    // not refer to it.
    const Url* proxy = settings.proxyFor(url(c.target));
    EXPECT_EQ(proxy != nullptr, c.viaProxy);
    if (proxy) EXPECT_EQ(proxy->text, "http://127.0.0.1:3128");
  }
}

TEST(ProxyEnv, TheProxyFollowsTheTargetScheme) {
  ProxySettings settings;
  // Without any proxy configured the answer is null, even with an empty noProxy list.
  EXPECT_EQ(settings.proxyFor(url("http://10.0.0.5:28889/")), nullptr);
  settings.httpsProxy = url("http://127.0.0.1:8443");
  // An https proxy alone is no fallback for an http target.
  EXPECT_EQ(settings.proxyFor(url("http://10.0.0.5:28889/")), nullptr);
  // Fatal on null, because the next line dereferences the result.
  ASSERT_NE(settings.proxyFor(url("https://10.0.0.5/")), nullptr);
  EXPECT_EQ(settings.proxyFor(url("https://10.0.0.5/"))->text, "http://127.0.0.1:8443");
  settings.httpProxy = url("http://127.0.0.1:3128");
  EXPECT_EQ(settings.proxyFor(url("http://10.0.0.5/"))->text, "http://127.0.0.1:3128");
}

}  // namespace
}  // namespace getid::device
