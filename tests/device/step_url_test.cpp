#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_error.h"
#include "url.h"

namespace getid::device {
namespace {

// The URL built directly must be the one the parser makes of the same text, field by field.
TEST(StepTarget, EqualsTheParsedStepUrl) {
  const std::vector<std::string> addresses = {
      "10.0.0.5", "192.168.1.254", "172.16.0.1", "fd00::1", "FD00:0:0::A", "fd12:3456:789a:1::1",
      "fc00::", "::ffff:10.0.0.1", "fd00:1:2:3:4:5:6:7",
      // Not an IP literal: parsed, as before.
      "device.local"};
  for (const std::string& address : addresses)
    for (const Step step : {Step::Signin, Step::NodeInfo}) {
      SCOPED_TRACE(address);
      const auto parsed = parseUrl(stepUrl(address, step));
      const auto built = stepTarget(address, step);
      ASSERT_TRUE(parsed && built);
      EXPECT_EQ(built->scheme, parsed->scheme);
      EXPECT_EQ(built->host, parsed->host);
      EXPECT_EQ(built->port, parsed->port);
      EXPECT_EQ(built->target, parsed->target);
      EXPECT_EQ(built->text, parsed->text);
      EXPECT_EQ(built->userinfo, parsed->userinfo);
      EXPECT_EQ(built->authority, parsed->authority);
      EXPECT_EQ(built->hostField(), parsed->hostField());
      EXPECT_EQ(built->cookieHost(), parsed->cookieHost());
    }
}

}  // namespace
}  // namespace getid::device
