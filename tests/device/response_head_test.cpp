/*
 * Checks the two steps of reading an HTTP response head: findHeadEnd locates the end of the head
 * in the bytes received so far, and parseResponseHead turns a complete head into a status and an
 * ordered list of fields, or into an error text. The search can be resumed as more bytes arrive.
 */
#include "response_head.h"

#include <gtest/gtest.h>

namespace getid::device {
namespace {

TEST(ResponseHead, EndIsFoundAfterTheBlankLineOnlyWhenComplete) {
  struct Case {
    const char* name;
    std::string_view buffer;
    // The offset just past the blank line, where the body starts. For "crlf" that is 15 + 2 + 4 +
    // 2 + 2 = 25; nullopt means more bytes are needed.
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"crlf", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", 25},
      {"bare lf", "HTTP/1.1 200 OK\nA: 1\n\nbody", 22},
      {"mixed", "HTTP/1.1 200 OK\r\nA: 1\n\r\nbody", 24},
      {"no fields", "HTTP/1.1 204\r\n\r\n", 16},
      {"incomplete", "HTTP/1.1 200 OK\r\nA: 1\r\n", std::nullopt},
      {"half blank line", "HTTP/1.1 200 OK\r\nA: 1\r\n\r", std::nullopt},
      {"cr alone is no line end", "HTTP/1.1 200 OK\r\r\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findHeadEnd(c.buffer), c.end);
  }
}

TEST(ResponseHead, ResumedSearchFindsABlankLineSplitAcrossReads) {
  const std::string_view full = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n{}";
  // The body "{}" is the last two bytes, so the head ends at 36 of 38.
  const std::size_t expected = full.size() - 2;
  // Every way of receiving the head in two reads gives the same end.
  for (std::size_t split = 0; split <= full.size(); ++split) {
    SCOPED_TRACE(split);
    const auto first = findHeadEnd(full.substr(0, split));
    // Splits 36 to 38 already hold the whole head, so there is nothing to resume.
    if (first) {
      EXPECT_EQ(*first, expected);
      continue;
    }
    // The second argument is the number of bytes already searched. At split 35 only the final line
    // feed is new, so the search must look back before that offset to recognise the blank line.
    EXPECT_EQ(findHeadEnd(full, split), expected);
  }
}

TEST(ResponseHead, FieldsKeepOrderNamesAndTrimmedValues) {
  const auto head = parseResponseHead(
      "HTTP/1.1 200 OK\r\n"
      "Set-Cookie: sid=A1; Path=/\r\n"
      "content-encoding:\t gzip \t\r\n"
      "X-Empty:\r\n"
      "SET-COOKIE: b=2\r\n"
      "X-Folded: one\r\n"
      "  two\r\n"
      "\r\n");
  ASSERT_TRUE(head.has_value()) << head.error();
  EXPECT_EQ(head->status.code, 200);
  EXPECT_EQ(head->status.text, "200 OK");
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Names keep the spelling received, repeated fields stay separate, and a folded line joins the
  // value before it with a single space.
  EXPECT_EQ(head->fields, (Fields{{"Set-Cookie", "sid=A1; Path=/"},
                                  {"content-encoding", "gzip"},
                                  {"X-Empty", ""},
                                  {"SET-COOKIE", "b=2"},
                                  {"X-Folded", "one two"}}));
  EXPECT_EQ(head->field("Content-Encoding"), "gzip");
  // A field that is present but empty gives "", whereas a missing one gives nullopt.
  EXPECT_EQ(head->field("x-empty"), "");
  EXPECT_EQ(head->field("Location"), std::nullopt);
  // Lookup ignores case and returns both cookies in order of arrival.
  EXPECT_EQ(head->fieldValues("set-cookie"), (std::vector<std::string_view>{"sid=A1; Path=/", "b=2"}));
}

TEST(ResponseHead, BareLineFeedsAreAccepted) {
  const auto head = parseResponseHead("HTTP/1.1 302 Found\nLocation: /home\n\n");
  ASSERT_TRUE(head.has_value()) << head.error();
  EXPECT_EQ(head->status.text, "302 Found");
  EXPECT_EQ(head->field("location"), "/home");
}

TEST(ResponseHead, BrokenHeadsFailWithTheirCause) {
  struct Case {
    const char* name;
    // The case with a NUL passes its length, 17 + 6 + 4 = 27, since a view made from the bare
    // literal would stop at the NUL.
    std::string_view head;
    // Raw strings: the error shows a carriage return as the two characters \r and a NUL as \x00,
    // not as the bytes themselves.
    std::string cause;
  };
  const Case cases[] = {
      {"status line", "HTTP/1.1 -20 OK\r\n\r\n", R"(malformed HTTP status code "-20")"},
      {"no colon", "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", R"(malformed MIME header line: "NoColon")"},
      {"empty name", "HTTP/1.1 200 OK\r\n: v\r\n\r\n", R"(malformed MIME header line: ": v")"},
      {"blank in name", "HTTP/1.1 200 OK\r\nBad Name: v\r\n\r\n",
       R"(malformed MIME header line: "Bad Name: v")"},
      {"blank before colon", "HTTP/1.1 200 OK\r\nName : v\r\n\r\n",
       R"(malformed MIME header line: "Name : v")"},
      {"fold before any field", "HTTP/1.1 200 OK\r\n folded\r\n\r\n",
       R"(malformed MIME header line: " folded")"},
      // A bare CR or NUL in a value would travel on in a Cookie or a redirect's request line.
      {"bare cr in value", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\rX: 2\r\n\r\n",
       R"(malformed MIME header line: "Set-Cookie: a=1\rX: 2")"},
      {"nul in value", std::string_view("HTTP/1.1 200 OK\r\nA: x\0y\r\n\r\n", 27),
       R"(malformed MIME header line: "A: x\x00y")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto head = parseResponseHead(c.head);
    ASSERT_FALSE(head.has_value());
    EXPECT_EQ(head.error(), c.cause);
  }
}

}  // namespace
}  // namespace getid::device
