/*
 * Checks how text and arguments become the list of inputs. splitInputLines only cuts text into
 * lines and keeps blank ones, while collectInputs expands ranges, puts the lines of standard input
 * where "-" stands and drops blank and comment lines.
 */
#include "input_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace getid::cli {
namespace {

TEST(InputLines, OneInputPerLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // A line feed ends a line instead of separating two, so "a\n\n" gives "a" and "". The NUL row
  // passes explicit lengths, since a string built from the bare literal would stop at the zero
  // byte.
  const std::vector<Case> cases = {
      {"empty input", "", {}},
      {"final line feed is no extra input", "10.0.0.1\n10.0.0.2\n", {"10.0.0.1", "10.0.0.2"}},
      {"last line without line feed", "10.0.0.1\n10.0.0.2", {"10.0.0.1", "10.0.0.2"}},
      {"CR LF", "10.0.0.1\r\nfd00::1\r\n", {"10.0.0.1", "fd00::1"}},
      {"only one CR is dropped", "a\r\r\n", {"a\r"}},
      {"blank lines are inputs", "\n \n\r\n", {"", " ", ""}},
      {"two final line feeds", "a\n\n", {"a", ""}},
      {"other white space kept for the check", "\t10.0.0.1 \n", {"\t10.0.0.1 "}},
      {"lone CR at the end", "a\r", {"a"}},
      {"NUL bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitInputLines(c.text), c.lines);
  }
}

TEST(InputLines, ArgumentsExpandInPlace) {
  std::istringstream standardInput("# site A\r\n10.0.0.9\r\n\n \t\n  # spare\n 10.0.0.10 \n10.0.0.0/30\n");
  const auto inputs =
      collectInputs({"10.0.0.1", "192.168.5.0/30", "-", " fd00::1 ", "10.0.0.20-21,192.168.5.1/31"}, standardInput);
  ASSERT_TRUE(inputs) << inputs.error().message;
  // Blank and comment lines are skipped; lines are addresses, never ranges.
  EXPECT_EQ(inputs->inputs, (std::vector<std::string>{"10.0.0.1", "192.168.5.1", "192.168.5.2", "10.0.0.9",
                                                      " 10.0.0.10 ", "10.0.0.0/30", " fd00::1 ", "10.0.0.20",
                                                      "10.0.0.21", "192.168.5.0", "192.168.5.1"}));
  EXPECT_EQ(inputs->notes, std::vector<std::string>{"192.168.5.1/31 has host bits set: taken as 192.168.5.0/31"});

  std::istringstream unused;
  const auto refused = collectInputs({"10.0.0.1", "10.0.0.0/8"}, unused);
  ASSERT_FALSE(refused);
  // One refused argument fails the whole call. Only the argument's text is looked for, which
  // leaves the wording of the message free.
  EXPECT_NE(refused.error().message.find("10.0.0.0/8"), std::string::npos);
}

}  // namespace
}  // namespace getid::cli
