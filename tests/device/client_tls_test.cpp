// Redirects to https: the peer is checked against the trusted certificates (a test CA, trusted as
// the platform trusts: SSL_CERT_FILE on Linux, the user's ROOT store on Windows) and against the
// address, and the handshake has its own time limit. Each TEST runs in its own process, so each
// reads the trusted certificates anew.
#include "client_test_helpers.h"
#include "trusted_ca.h"

namespace getid::test {
namespace {

using device::getId;
using namespace std::chrono_literals;

class Tls : public ClientTest {
 protected:
  Reply redirectTo(const std::string& url, const char* status = "HTTP/1.1 307 Temporary Redirect") {
    return response(status, {{"Location", url}}, "");
  }

  TempDir certificates_;
  const std::string secureAddress_ = uniqueLoopback(1);
  const std::string secureBase_ = "https://" + secureAddress_ + ":28890";
};

TEST_F(Tls, SigninRedirectedToHttpsIsVerifiedAndSent) {
  const auto files = makeTestCa(certificates_.path(), secureAddress_);
  TrustedCa trust(certificates_.path() / "ca.pem");
  FakeDevice device(address_);
  FakeDevice secure(secureAddress_, 28890, files);
  device.setScenario(byPath({{"/api/signin", redirectTo(secureBase_ + "/api/signin")},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  secure.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "s=1; Path=/; Secure"}})}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto there = secure.requests();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].method, "POST");
  EXPECT_EQ(there[0].body, R"({"password":"870293"})");
  EXPECT_EQ(there[0].field("Host").value_or(""), secureAddress_ + ":28890");
  EXPECT_EQ(there[0].field("Referer").value_or(""), "http://" + address_ + ":28889/api/signin");
  const auto here = device.requests();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_FALSE(here[1].field("Cookie")) << "the https host's cookie stays there";
}

TEST_F(Tls, SecureCookieReturnsOnlyOverHttpsToItsHost) {
  // One host on two ports: https on 28890 sets a Secure and a plain cookie, plain http on 28891
  // gets only the plain one, and https again gets both.
  const auto files = makeTestCa(certificates_.path(), secureAddress_);
  TrustedCa trust(certificates_.path() / "ca.pem");
  FakeDevice device(address_);
  FakeDevice secure(secureAddress_, 28890, files);
  FakeDevice plain(secureAddress_, 28891);
  device.setScenario(byPath({{"/api/signin", redirectTo(secureBase_ + "/api/signin")},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  secure.setScenario(byPath(
      {{"/api/signin", response("HTTP/1.1 302 Found",
                                {{"Location", "http://" + secureAddress_ + ":28891/plain"},
                                 {"Set-Cookie", "s=1; Path=/; Secure"},
                                 {"Set-Cookie", "p=2; Path=/"}},
                                "")},
       {"/again", signinOk()}}));
  plain.setScenario(byPath({{"/plain", redirectTo(secureBase_ + "/again", "HTTP/1.1 302 Found")}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto overHttp = plain.requests();
  ASSERT_EQ(overHttp.size(), 1u);
  EXPECT_EQ(overHttp[0].field("Cookie").value_or("(none)"), "p=2");
  const auto overHttps = secure.requests();
  ASSERT_EQ(overHttps.size(), 2u);
  EXPECT_EQ(overHttps[1].target, "/again");
  EXPECT_EQ(overHttps[1].field("Cookie").value_or("(none)"), "s=1; p=2");
  const auto here = device.requests();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_FALSE(here[1].field("Cookie")) << "neither belongs to the device's host";
}

TEST_F(Tls, HttpsToHttpRedirectSendsNoReferer) {
  const auto files = makeTestCa(certificates_.path(), secureAddress_);
  TrustedCa trust(certificates_.path() / "ca.pem");
  FakeDevice device(address_);
  FakeDevice secure(secureAddress_, 28890, files);
  device.setScenario(byPath({{"/api/signin", redirectTo(secureBase_ + "/step", "HTTP/1.1 302 Found")},
                             {"/home", signinOk()},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  secure.setScenario(byPath({{"/step", redirectTo("http://" + address_ + ":28889/home", "HTTP/1.1 302 Found")}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  ASSERT_EQ(secure.requests().size(), 1u);
  EXPECT_EQ(secure.requests()[0].field("Referer").value_or(""), "http://" + address_ + ":28889/api/signin");
  const auto here = device.requests();
  ASSERT_EQ(here.size(), 3u);
  EXPECT_EQ(here[1].target, "/home");
  EXPECT_FALSE(here[1].field("Referer")) << here[1].raw;
}

TEST_F(Tls, BodyEndedByTheConnectionEndsAsOverHttp) {
  // No length and no close_notify: the device drops the connection after the body, whose end
  // the end of the stream marks. A body cut short then fails for what it holds, as over http,
  // not for how the stream ended. The same reply comes over https and, from the device's own
  // /info, over http.
  const auto files = makeTestCa(certificates_.path(), secureAddress_);
  TrustedCa trust(certificates_.path() / "ca.pem");
  FakeDevice device(address_);
  FakeDevice secure(secureAddress_, 28890, files);
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> nodeId;  // nullopt: the lookup fails
  };
  const Case cases[] = {
      {"whole body", R"({"nodeID":"N7","osInfo":{"oemName":"Y"}})", "N7"},
      {"body cut short", R"({"nodeID":"N7","osInfo":{"oem)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply untilClose =
        response("HTTP/1.1 200 OK", {{"Content-Type", "application/json"}}, c.body, false);
    untilClose.then = Reply::Then::Close;
    secure.setScenario(byPath({{"/info", untilClose}}));
    std::vector<std::string> failures;  // https first, then http
    for (const std::string& base : {secureBase_, device.baseUrl()}) {
      device.setScenario(byPath({{"/api/signin", signinOk()},
                                 {"/api/node/info", redirectTo(base + "/info")},
                                 {"/info", untilClose}}));
      const auto result = getId(address_);
      if (c.nodeId) {
        ASSERT_TRUE(result) << base << ": " << messageOf(result);
        EXPECT_EQ(result->nodeId, *c.nodeId) << base;
      } else {
        ASSERT_FALSE(result) << base;
        failures.push_back(messageOf(result));
      }
    }
    if (!c.nodeId) {
      EXPECT_EQ(failures.at(0), failures.at(1));
    }
  }
}

TEST_F(Tls, PeerThatTheTrustedCertificatesDoNotVouchForIsRefused) {
  // The trusted certificates are read once per process: one trusted CA, whose certificate names
  // another address, and a stranger CA that names the right one.
  TempDir trustedDir, strangerDir;
  const auto otherAddress = makeTestCa(trustedDir.path(), "127.0.0.1");
  const auto stranger = makeTestCa(strangerDir.path(), secureAddress_);
  TrustedCa trust(trustedDir.path() / "ca.pem");
  struct Case {
    const char* name;
    tools::TlsFiles files;
  };
  const Case cases[] = {
      {"certificate for another address", otherAddress},
      {"unknown CA", stranger},
  };
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", redirectTo(secureBase_ + "/api/signin")}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice secure(secureAddress_, 28890, c.files);
    secure.setScenario(byPath({{"/api/signin", signinOk()}}));

    const std::string message = messageOf(getId(address_));

    EXPECT_TRUE(message.starts_with("Post \"" + secureBase_ + "/api/signin\": tls handshake: ")) << message;
    EXPECT_NE(message.find("certificate verify failed"), std::string::npos) << message;
    EXPECT_TRUE(secure.requests().empty());
  }
}

TEST_F(Tls, HandshakeHasItsOwnTenSecondLimit) {
  // A peer that accepts the connection and never answers the TLS greeting; the node-information
  // bound is long enough for the handshake limit to come first.
  FakeDevice device(address_);
  FakeDevice mute(secureAddress_, 28890);
  Reply never;
  never.silent = true;
  mute.setScenario([never](const tools::RecordedRequest&) { return never; });
  device.setScenario(byPath({{"/api/signin", signinOk()},
                             {"/api/node/info", redirectTo(secureBase_ + "/api/node/info", "HTTP/1.1 302 Found")}}));
  device::GetIdOptions options;
  options.nodeInfoLimit = 30s;
  const auto start = Clock::now();

  const auto result = getId(address_, options);

  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 9500ms);
  EXPECT_LT(elapsed, 15s);
  EXPECT_EQ(messageOf(result),
            "Get \"" + secureBase_ + "/api/node/info\": tls handshake: no answer within 10 seconds");
}

}  // namespace
}  // namespace getid::test
