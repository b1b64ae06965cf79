// Which cookies of the sign-in come back with the node-information request.
#include "client_test_helpers.h"

namespace getid::test {
namespace {

using device::getId;
using Cookies = ClientTest;

// Lets the device set cookies in its sign-in reply and looks at the Cookie field of the
// node-information request that follows. The table covers path, domain, Secure, expiry, order and
// quoting, with nullopt where no field may be sent. The second test shows that cookies live for
// one lookup, even though connections may outlast it.
TEST_F(Cookies, SigninCookiesReachTheNodeInfoRequestByTheStoreRules) {
  struct Case {
    const char* name;
    std::vector<std::string> setCookies;
    std::optional<std::string> cookie;  // the node-information request's Cookie field
  };
  // One case names this address as its Domain, so it must be the one the lookup goes to.
  const std::string host = uniqueLoopback();
  const Case cases[] = {
      {"path /", {"sid=A1; Path=/"}, "sid=A1"},
      {"default path /api covers /api/node/info", {"sid=A1"}, "sid=A1"},
      {"Secure is stored but not sent", {"sid=A1; Path=/; Secure"}, std::nullopt},
      {"Domain of another address", {"sid=A1; Domain=10.0.0.9"}, std::nullopt},
      {"Domain equal to the host", {"sid=A1; Domain=" + host}, "sid=A1"},
      {"path /login", {"sid=A1; Path=/login"}, std::nullopt},
      {"expired", {"sid=A1; Max-Age=0"}, std::nullopt},
      {"longer path first", {"a=1; Path=/", "b=2; Path=/api"}, "b=2; a=1"},
      {"quoted value kept", {"a=\"x y\"; Path=/"}, "a=\"x y\""},
  };
  // One device serves all the cases and its record keeps growing, so each case notes the count
  // beforehand and looks at the two requests after it.
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& value : c.setCookies) fields.emplace_back("Set-Cookie", value);
    device.setScenario(byPath({{"/api/signin", signinOk(fields)}, {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
    const auto before = device.requests().size();

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), before + 2);
    // Index `before` is the sign-in and the next one is the node-information request.
    const auto cookie = requests[before + 1].field("Cookie");
    EXPECT_EQ(cookie ? std::optional<std::string>(*cookie) : std::nullopt, c.cookie);
  }
}

TEST_F(Cookies, EachLookupStartsWithAnEmptyStore) {
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "sid=A1; Path=/"}})},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  ASSERT_TRUE(getId(address_));

  ASSERT_TRUE(getId(address_));

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 4u);
  // Request 2 is the second sign-in. The cookie's path / covers it too, so a store carried over
  // from the first lookup would have shown here.
  EXPECT_FALSE(requests[2].field("Cookie")) << requests[2].raw;
}

}  // namespace
}  // namespace getid::test
