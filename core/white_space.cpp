#include <array>
#include <string_view>

#include "address.h"
#include "ascii.h"

namespace getid {
namespace {

// UTF-8 encodings of the characters with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85",                                      // U+0085 next line
    "\xC2\xA0",                                      // U+00A0 no-break space
    "\xE1\x9A\x80",                                  // U+1680 ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",  // U+2000..U+200A
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8",                                  // U+2028 line separator
    "\xE2\x80\xA9",                                  // U+2029 paragraph separator
    "\xE2\x80\xAF",                                  // U+202F narrow no-break space
    "\xE2\x81\x9F",                                  // U+205F medium mathematical space
    "\xE3\x80\x80",                                  // U+3000 ideographic space
};

// Printable ASCII other than the space begins and ends no white-space character: the common case
// needs no look at the table.
bool isVisibleAscii(char c) { return isAsciiPrintable(c) && c != ' '; }

// Byte length of the white-space character that `text` starts (or ends) with; 0 when none.
// Matching whole encodings at the end is safe: a UTF-8 lead byte never doubles as a
// continuation byte, so a match there is always a complete character.
std::size_t leadingWhiteSpace(std::string_view text) {
  if (text.empty() || isVisibleAscii(text.front())) return 0;
  for (std::string_view ws : kWhiteSpace)
    if (text.starts_with(ws)) return ws.size();
  return 0;
}

std::size_t trailingWhiteSpace(std::string_view text) {
  if (text.empty() || isVisibleAscii(text.back())) return 0;
  for (std::string_view ws : kWhiteSpace)
    if (text.ends_with(ws)) return ws.size();
  return 0;
}

}  // namespace

std::string_view trimWhiteSpace(std::string_view text) {
  while (std::size_t n = leadingWhiteSpace(text)) text.remove_prefix(n);
  while (std::size_t n = trailingWhiteSpace(text)) text.remove_suffix(n);
  return text;
}

}  // namespace getid
