#include "json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf8.h"

namespace getid {
namespace {

using InvalidUtf8 = JsonStringStyle::InvalidUtf8;

std::string literal(std::string_view text, JsonStringStyle style) {
  std::string out = "prefix:";
  appendJsonString(out, text, style);
  EXPECT_EQ(out.substr(0, 7), "prefix:") << "appends, keeping what was there";
  return out.substr(7);
}

// One text, the literal each writer makes of it: preferences (replace), the CLI (surrogate
// escapes) and the sign-in body (bytes kept, controls as \u00XX).
TEST(JsonString, EachStyleEscapesWhatJsonRequires) {
  struct Case {
    const char* name;
    std::string text;
    std::string replaced, surrogateEscaped, keptLong;
  };
  const std::vector<Case> cases = {
      {"plain", "s3cret 870293", "\"s3cret 870293\"", "\"s3cret 870293\"", "\"s3cret 870293\""},
      {"empty", "", "\"\"", "\"\"", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "\"\\b\\f\\n\\r\\t\"",
       "\"\\u0008\\u000c\\u000a\\u000d\\u0009\""},
      {"other controls", std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\"",
       "\"\\u0000\\u0001\\u001f\"", "\"\\u0000\\u0001\\u001f\""},
      {"delete and slash stay", "\x7f/", "\"\x7f/\"", "\"\x7f/\"", "\"\x7f/\""},
      {"valid UTF-8 stays", "p\u00e4\u20ac\U0001F600", "\"p\u00e4\u20ac\U0001F600\"",
       "\"p\u00e4\u20ac\U0001F600\"", "\"p\u00e4\u20ac\U0001F600\""},
      {"stray continuation", "\x80", "\"\uFFFD\"", "\"\\udc80\"", "\"\x80\""},
      {"overlong", "\xc0\xaf", "\"\uFFFD\uFFFD\"", "\"\\udcc0\\udcaf\"", "\"\xc0\xaf\""},
      {"surrogate", "\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\"", "\"\\udced\\udca0\\udc80\"",
       "\"\xed\xa0\x80\""},
      {"cut off, then valid", "\xf0\x9f\x98\u00e9", "\"\uFFFD\uFFFD\uFFFD\u00e9\"",
       "\"\\udcf0\\udc9f\\udc98\u00e9\"", "\"\xf0\x9f\x98\u00e9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(literal(c.text, {.invalid = InvalidUtf8::Replace}), c.replaced);
    EXPECT_EQ(literal(c.text, {.invalid = InvalidUtf8::SurrogateEscape}), c.surrogateEscaped);
    EXPECT_EQ(literal(c.text, {.invalid = InvalidUtf8::Keep, .shortEscapes = false}), c.keptLong);
  }
}

TEST(Utf8, CharLengthAndValidity) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t firstLength;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"empty", "", 0, true},
      {"ASCII", "a\x7f", 1, true},
      {"two bytes, lowest", "\xc2\x80", 2, true},
      {"three bytes", "\u20ac", 3, true},
      {"four bytes, highest", "\xf4\x8f\xbf\xbf", 4, true},
      {"lead C1 is overlong", "\xc1\xbf", 0, false},
      {"three-byte overlong", "\xe0\x9f\xbf", 0, false},
      {"highest before the surrogates", "\xed\x9f\xbf", 3, true},
      {"surrogate", "\xed\xa0\x80", 0, false},
      {"four-byte overlong", "\xf0\x8f\xbf\xbf", 0, false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0, false},
      {"lead F5", "\xf5\x80\x80\x80", 0, false},
      {"continuation alone", "\x80", 0, false},
      {"bad third byte", "\xe2\x82\x41", 0, false},
      {"cut short", "\xe2\x82", 0, false},
      {"valid, then a cut-off character", "a\xe2\x82", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8CharLength(c.text), c.firstLength);
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
  }
}

TEST(Utf8, AppendEncodesAtEachLengthBoundary) {
  struct Case {
    char32_t c;
    std::string encoded;
  };
  const std::vector<Case> cases = {
      {U'\0', std::string(1, '\0')}, {0x7F, "\x7f"},         {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},           {0x800, "\xe0\xa0\x80"}, {0xFFFD, "\xef\xbf\xbd"},
      {0xFFFF, "\xef\xbf\xbf"},      {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    std::string out;
    appendUtf8(out, c.c);
    EXPECT_EQ(out, c.encoded);
  }
}

// Decoding gives back what appending encoded, at every length boundary, and nothing for bytes
// that are no character.
TEST(Utf8, DecodeIsTheInverseOfAppend) {
  for (const char32_t c : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF},
                           char32_t{0x800}, char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFF},
                           char32_t{0x10000}, char32_t{0x10FFFF}}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    std::string encoded;
    appendUtf8(encoded, c);
    const Utf8Char decoded = decodeUtf8Char(encoded + "tail");
    EXPECT_EQ(decoded.codePoint, c);
    EXPECT_EQ(decoded.length, encoded.size());
  }
  for (const std::string bad : {std::string(""), std::string("\x80"), std::string("\xc1\xbf"),
                                std::string("\xed\xa0\x80"), std::string("\xf4\x90\x80\x80")})
    EXPECT_EQ(decodeUtf8Char(bad).length, 0u);
}

}  // namespace
}  // namespace getid
