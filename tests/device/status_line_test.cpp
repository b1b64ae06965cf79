#include "status_line.h"

#include <gtest/gtest.h>

namespace getid::device {
namespace {

TEST(StatusLine, TextIsEverythingAfterTheVersionAndItsBlanks) {
  struct Case {
    const char* name;
    std::string_view line;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {"reason", "HTTP/1.1 401 Unauthorized", 401, "401 Unauthorized"},
      {"no reason", "HTTP/1.1 204", 204, "204"},
      {"two blanks after version", "HTTP/1.1  200 OK", 200, "200 OK"},
      {"reason kept verbatim", "HTTP/1.1 200  Fine\tthanks ", 200, "200  Fine\tthanks "},
      {"code with leading zero", "HTTP/1.1 099 Odd", 99, "099 Odd"},
      {"trailing blank only", "HTTP/1.0 500 ", 500, "500 "},
      {"other version digits", "HTTP/2.0 302 Found", 302, "302 Found"},
      {"non-standard code", "HTTP/1.1 999 Whatever", 999, "999 Whatever"},
      // A plain integer conversion reads a sign: three characters, a number of at least zero.
      {"plus sign before code", "HTTP/1.1 +20 OK", 20, "+20 OK"},
      {"minus zero", "HTTP/1.1 -00 Zero", 0, "-00 Zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto status = parseStatusLine(c.line);
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(status->code, c.code);
    EXPECT_EQ(status->text, c.text);
  }
}

TEST(StatusLine, BrokenLinesNameTheOffendingText) {
  struct Case {
    const char* name;
    std::string_view line;
    std::string cause;
  };
  const Case cases[] = {
      {"no blank", "garbage", R"(malformed HTTP response "garbage")"},
      {"empty line", "", R"(malformed HTTP response "")"},
      {"negative code", "HTTP/1.1 -20 OK", R"(malformed HTTP status code "-20")"},
      {"four digits", "HTTP/1.1 2000 OK", R"(malformed HTTP status code "2000")"},
      {"two digits", "HTTP/1.1 20 OK", R"(malformed HTTP status code "20")"},
      {"letters", "HTTP/1.1 2x0 OK", R"(malformed HTTP status code "2x0")"},
      {"no code", "HTTP/1.1 ", R"(malformed HTTP status code "")"},
      {"tab is no separator", "HTTP/1.1 200\tOK", R"(malformed HTTP status code "200\tOK")"},
      {"wrong protocol", "HTTX/1.1 200 OK", R"(malformed HTTP version "HTTX/1.1")"},
      {"two-digit major", "HTTP/10.1 200 OK", R"(malformed HTTP version "HTTP/10.1")"},
      {"no minor", "HTTP/1 200 OK", R"(malformed HTTP version "HTTP/1")"},
      {"lower case", "http/1.1 200 OK", R"(malformed HTTP version "http/1.1")"},
      // The code is checked first, as the message shows only one cause.
      {"both broken", "HTTX/1.1 20 OK", R"(malformed HTTP status code "20")"},
      {"quotes escaped", "HTTP/1.1 \"20 x", R"(malformed HTTP status code "\"20")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto status = parseStatusLine(c.line);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), c.cause);
  }
}

}  // namespace
}  // namespace getid::device
