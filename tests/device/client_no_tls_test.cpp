// A build without TLS (the Windows cross build) refuses a redirect to https with a clear error,
// before it opens any connection to the https target.
#include "client_test_helpers.h"

namespace getid::test {
namespace {

using device::getId;
using NoTls = ClientTest;

TEST_F(NoTls, RedirectToHttpsFailsClearlyWithoutConnecting) {
  struct Case {
    const char* name;
    std::string signinLocation, infoLocation;  // empty: no redirect there
    std::string method, failedPath;
  };
  const Case cases[] = {
      {"sign-in redirected", "/api/signin", "", "Post", "/api/signin"},
      {"node information redirected", "", "/api/node/info", "Get", "/api/node/info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    // Plain HTTP on the https port: had the client connected there, this device would know.
    FakeDevice httpsTarget(address_, 28890);
    const std::string target = "https://" + address_ + ":28890";
    device.setScenario(byPath({
        {"/api/signin", c.signinLocation.empty()
                            ? signinOk()
                            : response("HTTP/1.1 307 Temporary Redirect",
                                       {{"Location", target + c.signinLocation}}, "")},
        {"/api/node/info", c.infoLocation.empty()
                               ? jsonResponse(kNodeInfoJson)
                               : response("HTTP/1.1 302 Found", {{"Location", target + c.infoLocation}}, "")},
    }));

    const auto result = getId(address_);

    EXPECT_EQ(messageOf(result), c.method + " \"" + target + c.failedPath +
                                     "\": https is not supported by this build (it has no TLS)");
    EXPECT_EQ(httpsTarget.connectionsAccepted(), 0u);
  }
}

}  // namespace
}  // namespace getid::test
