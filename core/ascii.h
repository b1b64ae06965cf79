#pragma once
// ASCII rules for the protocol's own words (field names, cookie attributes, schemes, hex
// digits): never the C locale's, which could fold other bytes on a user's machine.
#include <string>
#include <string_view>

namespace getid {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string toAsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// 0-15 for a hex digit of either case, -1 for anything else.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hex digit of the low four bits: lower case as messages show bytes, upper case as
// percent-encoding writes them.
constexpr char lowerHexDigit(unsigned value) { return "0123456789abcdef"[value & 15]; }
constexpr char upperHexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

constexpr bool isAsciiAlpha(char c) { return isAsciiUpper(c) || (c >= 'a' && c <= 'z'); }
// C0 controls and DEL.
constexpr bool isAsciiControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }
// The space and the visible ASCII characters: neither a control nor a byte of a multi-byte one.
constexpr bool isAsciiPrintable(char c) { return c >= 0x20 && c < 0x7f; }
constexpr bool hasAsciiControl(std::string_view text) {
  for (const char c : text)
    if (isAsciiControl(c)) return true;
  return false;
}

// Without the blanks (spaces and tabs) at either end: the optional white space of HTTP fields.
constexpr std::string_view trimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace getid
