#include "output_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_password.h"
#include "qr_text.h"

namespace getid::cli {
namespace {

LookupLine success(std::string input, std::optional<std::string> png = std::nullopt) {
  return {std::move(input),
          LookupSuccess{"N1", "Tolvane", "https://bind.tolvane.com/antbind?device_id=N1",
                        "[web console]: http://10.0.0.1:28889  [password]:N1", "http://10.0.0.1:28889", "N1",
                        std::move(png), std::nullopt}};
}

LookupLine failure(std::string input, std::string message) {
  return {std::move(input), std::unexpected(Error{std::move(message)})};
}

TEST(TextLines, TabSeparatedFieldsEndingInALineFeed) {
  EXPECT_EQ(formatTextLine(success(" 10.0.0.1")),
            " 10.0.0.1\tN1\thttps://bind.tolvane.com/antbind?device_id=N1\t"
            "[web console]: http://10.0.0.1:28889  [password]:N1\n");
  EXPECT_EQ(formatTextLine(success("10.0.0.1", "out/N1-2.png")),
            "10.0.0.1\tN1\thttps://bind.tolvane.com/antbind?device_id=N1\t"
            "[web console]: http://10.0.0.1:28889  [password]:N1\tout/N1-2.png\n");
  EXPECT_EQ(formatTextLine(failure("8.8.8.8", "Not a private IP address")),
            "8.8.8.8\tNot a private IP address\n");
  EXPECT_EQ(formatTextLine(failure("", "IP address is empty")), "\tIP address is empty\n");
}

TEST(TextLines, FieldsCannotBreakTheLineFormat) {
  struct Case {
    const char* name;
    std::string field;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"plain", "AB-12_x", "AB-12_x"},
      {"tab", "a\tb", "a\\tb"},
      {"line feed", "a\nb", "a\\nb"},
      {"carriage return", "a\r", "a\\r"},
      {"backslash", "a\\tb", "a\\\\tb"},
      {"escape and nul", std::string("\x1b[2J\0", 5), "\\x1b[2J\\x00"},
      {"delete", "\x7f", "\\x7f"},
      {"valid UTF-8", "Gr\u00fc\u00dfe \u4e2d \U0001F600 \ufffd", "Gr\u00fc\u00dfe \u4e2d \U0001F600 \ufffd"},
      {"invalid bytes", "a\xff\xc0\x80z", "a\\xff\\xc0\\x80z"},
      {"cut sequence", "\xe4\xb8", "\\xe4\\xb8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapeTextField(c.field), c.escaped);
    const std::string line = formatTextLine(failure(c.field, c.field));
    EXPECT_EQ(line, c.escaped + "\t" + c.escaped + "\n");
  }
}

TEST(JsonLines, ObjectsWithEveryMember) {
  EXPECT_EQ(formatJsonLine(success(" 10.0.0.1 ")),
            "{\"input\":\" 10.0.0.1 \",\"ok\":true,\"nodeId\":\"N1\",\"oemName\":\"Tolvane\","
            "\"qrText\":\"https://bind.tolvane.com/antbind?device_id=N1\","
            "\"console\":\"[web console]: http://10.0.0.1:28889  [password]:N1\","
            "\"consoleUrl\":\"http://10.0.0.1:28889\",\"password\":\"N1\",\"png\":null}\n");
  EXPECT_EQ(formatJsonLine(success("10.0.0.1", "d/N1.png")).find(",\"png\":\"d/N1.png\"}\n") !=
                std::string::npos,
            true);
  EXPECT_EQ(formatJsonLine(failure("fd00::1", "Failed to get ID: 401 Unauthorized")),
            "{\"input\":\"fd00::1\",\"ok\":false,\"message\":\"Failed to get ID: 401 Unauthorized\"}\n");
}

TEST(JsonLines, StringsEscapeQuotesControlsAndInvalidBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string literal;
  };
  const std::vector<Case> cases = {
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other controls", std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"delete and slash stay", "\x7f/", "\"\x7f/\""},
      {"valid UTF-8 stays", "\u00e9\u4e2d\U0001F600\u2028", "\"\u00e9\u4e2d\U0001F600\u2028\""},
      {"stray continuation", "\x80", "\"\\udc80\""},
      {"overlong", "\xc0\xaf", "\"\\udcc0\\udcaf\""},
      {"overlong three-byte", "\xe0\x80\xaf", "\"\\udce0\\udc80\\udcaf\""},
      {"surrogate", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
      {"lead byte F5", "\xf5", "\"\\udcf5\""},
      {"cut off", "ab\xf0\x9f\x98", "\"ab\\udcf0\\udc9f\\udc98\""},
      {"valid after invalid", "\xff\u00e9", "\"\\udcff\u00e9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jsonString(c.text), c.literal);
  }
}

TEST(JsonLines, EveryControlCharacterIsEscaped) {
  for (int c = 0; c < 0x20; ++c) {
    SCOPED_TRACE(c);
    const std::string literal = jsonString(std::string(1, static_cast<char>(c)));
    for (char out : literal) EXPECT_GE(static_cast<unsigned char>(out), 0x20);
    EXPECT_EQ(literal[1], '\\');
  }
}

TEST(CsvRows, HeaderThenOneRowPerInputQuotedOnlyWhereNeeded) {
  EXPECT_EQ(csvHeader(), "address,node_id,qr_text,console_url,password,error\r\n");
  struct Case {
    const char* name;
    LookupLine line;
    std::string row;
  };
  LookupLine awkward = success("10.0.0.1");
  awkward.result->nodeId = "a,\"b\"\r\nc";
  LookupLine unsaved = success("10.0.0.1");
  unsaved.result->saveError = "create folder d: Not a directory";
  const std::vector<Case> cases = {
      {"success", success(" 10.0.0.1"),
       " 10.0.0.1,N1,https://bind.tolvane.com/antbind?device_id=N1,http://10.0.0.1:28889,N1,\r\n"},
      {"failure", failure("8.8.8.8", "Not a private IP address"), "8.8.8.8,,,,,Not a private IP address\r\n"},
      {"quoted", failure("a,b", "say \"no\""), "\"a,b\",,,,,\"say \"\"no\"\"\"\r\n"},
      {"line breaks quoted", awkward,
       "10.0.0.1,\"a,\"\"b\"\"\r\nc\",https://bind.tolvane.com/antbind?device_id=N1,http://10.0.0.1:28889,N1,\r\n"},
      {"save error beside the node ID", unsaved,
       "10.0.0.1,N1,https://bind.tolvane.com/antbind?device_id=N1,http://10.0.0.1:28889,N1,"
       "create folder d: Not a directory\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatCsvLine(c.line), c.row);
    EXPECT_EQ(formatLine(OutputFormat::Csv, c.line), c.row);
  }
}

// The password alone is the one the console line shows, for every length of node ID.
TEST(ConsolePassword, IsTheConsoleLinesPassword) {
  for (const std::string nodeId : {"", "A", "ABCDEF", "ABCDEFG", "NODE-V6-abcdef", "\xe4\xb8\xad\xe4\xb8\xad\xe4"}) {
    SCOPED_TRACE(nodeId);
    const std::string line = consoleLine("10.0.0.1", nodeId);
    EXPECT_EQ(line, "[web console]: http://10.0.0.1:28889  [password]:" + std::string(consolePassword(nodeId)));
    EXPECT_LE(consolePassword(nodeId).size(), 6u);
  }
}

}  // namespace
}  // namespace getid::cli
