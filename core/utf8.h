#pragma once
// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Texts from devices, files and users are checked with these before they are copied
// into places that must stay valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace getid {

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
