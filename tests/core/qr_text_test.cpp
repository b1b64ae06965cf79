#include "qr_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid {
namespace {

TEST(QrText, BindingLinkOnlyForTheExactOemName) {
  const std::string link = std::string(bindPageBase) + "/antbind?device_id=";
  struct Case {
    const char* name;
    std::string oemName;
    std::string nodeId;
    std::string qrText;
  };
  const std::vector<Case> cases = {
      {"exact name", "Tolvane", "N1abcdef", link + "N1abcdef"},
      {"node ID appended unescaped", "Tolvane", "a&b#c?d e/\u00E9\u4E2D", link + "a&b#c?d e/\u00E9\u4E2D"},
      {"empty node ID still links", "Tolvane", "", link},
      {"small letters", "tolvane", "N1", "N1"},
      {"capitals", "TOLVANE", "N1", "N1"},
      {"trailing blank", "Tolvane ", "N1", "N1"},
      {"leading blank", " Tolvane", "N1", "N1"},
      {"embedded NUL", std::string("Tolvane\0", 8), "N1", "N1"},
      {"empty name", "", "N1", "N1"},
      {"other vendor", "Acme", "N1 & more", "N1 & more"},
      {"empty name and ID", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qrTextFor(c.oemName, c.nodeId), c.qrText);
  }
}

TEST(QrText, BindPageBaseIsHttpsWithoutTrailingSlash) {
  EXPECT_TRUE(bindPageBase.starts_with("https://"));
  EXPECT_GT(bindPageBase.size(), std::string_view("https://").size());
  EXPECT_FALSE(bindPageBase.ends_with("/"));
  EXPECT_EQ(bindPageBase.find('/', 8), std::string_view::npos);
}

TEST(ConsoleLine, AddressAndTheLastSixBytesOfTheNodeId) {
  struct Case {
    const char* name;
    std::string address;
    std::string nodeId;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"ipv4", "192.168.1.20", "abcdef0123456789",
       "[web console]: http://192.168.1.20:28889  [password]:456789"},
      {"ipv6 as typed, in brackets", "FD00::1", "node-XYZ123",
       "[web console]: http://[FD00::1]:28889  [password]:XYZ123"},
      {"exactly six bytes", "10.0.0.1", "123456",
       "[web console]: http://10.0.0.1:28889  [password]:123456"},
      {"shorter: the whole ID", "10.0.0.1", "abc", "[web console]: http://10.0.0.1:28889  [password]:abc"},
      {"empty ID", "10.0.0.1", "", "[web console]: http://10.0.0.1:28889  [password]:"},
      {"six bytes of two CJK characters", "10.0.0.1", "id\u4E2D\u6587",
       "[web console]: http://10.0.0.1:28889  [password]:\u4E2D\u6587"},
      {"cut inside a character", "10.0.0.1", "x\u00E9abcde",
       "[web console]: http://10.0.0.1:28889  [password]:\xA9" "abcde"},
      {"embedded NUL kept", "10.0.0.1", std::string("ab\0cdefg", 8),
       "[web console]: http://10.0.0.1:28889  [password]:" + std::string("\0cdefg", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(consoleLine(c.address, c.nodeId), c.line);
  }
}

}  // namespace
}  // namespace getid
