#pragma once
// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Texts from devices, files and users are checked with these before they are copied
// into places that must stay valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace getid {

// What a lead byte starts: the character's byte length (0 for a byte that starts none: ASCII
// counts as 1) and the range its second byte must fall in, which excludes overlong forms,
// surrogates and code points above U+10FFFF. For readers that take UTF-8 a byte at a time.
struct Utf8Lead {
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
};
constexpr Utf8Lead utf8Lead(unsigned char lead) {
  if (lead < 0x80) return {1};
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  return {};
}

// Byte length of the well-formed character at the start of `text`; 0 when there is none (empty,
// a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8CharLength(std::string_view text);

bool isValidUtf8(std::string_view text);

// The well-formed character at the start of `text` and its byte length; length 0 when there is
// none (as utf8CharLength).
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
Utf8Char decodeUtf8Char(std::string_view text);

// Appends the encoding of a code point up to U+10FFFF.
void appendUtf8(std::string& out, char32_t c);

}  // namespace getid
