// What the device sees: the exact bytes of both requests, the password and the address forms.
#include <regex>

#include "client_test_helpers.h"

namespace getid::test {
namespace {

using device::getId;
using Requests = ClientTest;

TEST_F(Requests, RequestsAreExactAndCookiesReachTheNodeInfoRequest) {
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "sid=A1; Path=/"}})},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  EXPECT_EQ(result->oemName, "X");
  EXPECT_EQ(result->nodeId, "N1");
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = address_ + ":28889";
  EXPECT_EQ(requests[0].raw, expectedSignin(host, R"({"password":"870293"})"));
  EXPECT_EQ(requests[0].body.size(), 21u);
  EXPECT_EQ(requests[1].raw, expectedNodeInfo(host, "sid=A1"));
}

TEST_F(Requests, UserAgentIsOurProductTokenWithAVersion) {
  FakeDevice device(address_);
  ASSERT_TRUE(getId(address_));

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  // product = token "/" version (RFC 9110 section 10.1.5), the version in dotted numbers.
  const std::regex product(R"(getid/[0-9]+(\.[0-9]+)*)");
  for (const auto& request : requests)
    EXPECT_TRUE(std::regex_match(std::string(request.field("User-Agent").value_or("")), product))
        << request.raw;
}

TEST_F(Requests, NodeInfoWithoutCookiesWhenTheSigninSetNone) {
  FakeDevice device(address_);
  device.setScenario(
      byPath({{"/api/signin", signinOk()}, {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].raw, expectedNodeInfo(address_ + ":28889", ""));
}

TEST_F(Requests, PasswordComesFromThePreferencesAtEachCall) {
  struct Case {
    const char* name;
    std::optional<std::string> preferences;  // file content; nullopt: no file
    std::string body;                        // the sign-in body expected
  };
  const Case cases[] = {
      {"no file", std::nullopt, R"({"password":"870293"})"},
      {"no member", R"({"other":"x"})", R"({"password":"870293"})"},
      {"not a string", R"({"signinPassword":12345})", R"({"password":"870293"})"},
      {"set", R"({"signinPassword":"s3cret"})", R"({"password":"s3cret"})"},
      {"empty", R"({"signinPassword":""})", R"({"password":""})"},
      {"quote and backslash", R"({"signinPassword":"a\"b\\c"})", R"({"password":"a\"b\\c"})"},
      {"control characters", R"({"signinPassword":"a\nb\u0001\t"})",
       R"({"password":"a\u000ab\u0001\u0009"})"},
      {"non-ASCII unchanged", R"({"signinPassword":"pä€"})", R"({"password":"pä€"})"},
  };
  FakeDevice device(address_);
  device.setScenario(
      byPath({{"/api/signin", signinOk()}, {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(preferencesFile());
    if (c.preferences) writePreferences(*c.preferences);
    const auto before = device.requests().size();

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].raw, expectedSignin(address_ + ":28889", c.body));
  }
}

TEST_F(Requests, PasswordInTheOptionsWinsOverThePreferences) {
  writePreferences(R"({"signinPassword":"from-file"})");
  FakeDevice device(address_);
  device.setScenario(
      byPath({{"/api/signin", signinOk()}, {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  device::GetIdOptions options;
  options.password = "given";
  ASSERT_TRUE(getId(address_, options));

  EXPECT_EQ(device.requests().at(0).body, R"({"password":"given"})");
}

TEST_F(Requests, StandardDeviceAcceptsTheDefaultAndRefusesAWrongPassword) {
  FakeDevice device(address_);
  device.setScenario(tools::standardDevice("N-42", "Tolvane"));
  const auto good = getId(address_);
  ASSERT_TRUE(good) << messageOf(good);
  EXPECT_EQ(good->nodeId, "N-42");
  EXPECT_EQ(good->oemName, "Tolvane");

  writePreferences(R"({"signinPassword":"wrong-pass-7"})");
  const auto bad = getId(address_);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "401 Unauthorized");
  EXPECT_EQ(device.requests().size(), 3u) << "no node-information request after a failed sign-in";
}

TEST_F(Requests, Ipv6LoopbackHostFieldHasNoBrackets) {
  FakeDevice device("::1");
  device.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "sid=A1"}})},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  const auto result = getId("::1");

  ASSERT_TRUE(result) << messageOf(result);
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, expectedSignin("::1:28889", R"({"password":"870293"})"));
  EXPECT_EQ(requests[1].raw, expectedNodeInfo("::1:28889", "sid=A1"));
}

}  // namespace
}  // namespace getid::test
