// The address checks on arbitrary typed text. checkAddress hands on exactly the trimmed text and
// only for a private address; parseIpAddress agrees with the C library's strict parser (which
// takes the same RFC 4291 forms and refuses leading zeros in dotted fields).
#include <arpa/inet.h>

#include <cstring>

#include "address.h"
#include "fuzz_support.h"

namespace {

using getid::IpAddress;

std::optional<IpAddress> parseWithLibc(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  IpAddress address;
  if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1) return address;
  std::uint8_t v4[4];
  if (inet_pton(AF_INET, copy.c_str(), v4) == 1) {
    address.bytes[10] = address.bytes[11] = 0xFF;
    std::memcpy(address.bytes.data() + 12, v4, 4);
    return address;
  }
  return std::nullopt;
}

// The code points with Unicode's White_Space property; the zero-width space U+200B is not among
// them.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes well-formed UTF-8; nullopt for anything else.
std::optional<std::u32string> decodeUtf8(std::string_view text) {
  if (!getid::fuzz::isValidUtf8(text)) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The validity test above lets the lead byte alone give the length, and keeps text[i + k]
    // inside the text.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (text[i + k] & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

// What trimming removed is white space only, and what it kept neither starts nor ends with it.
void checkTrimmed(std::string_view typed, std::string_view trimmed) {
  // An empty view need not point into the typed text, so no offset is taken from it; instead the
  // whole input has to be white space. Empty input passes, with no characters to test.
  if (trimmed.empty()) {
    const auto chars = decodeUtf8(typed);
    FUZZ_CHECK(chars.has_value());
    for (const char32_t c : *chars) FUZZ_CHECK(isWhiteSpace(c));
    return;
  }
  // The offset comes from the pointers, so the trimmed text has to be a view into the typed text,
  // not a copy of it.
  const std::size_t at = static_cast<std::size_t>(trimmed.data() - typed.data());
  // Subtracting instead of adding the two sizes keeps the bounds test from overflowing.
  FUZZ_CHECK(at <= typed.size() && trimmed.size() <= typed.size() - at);
  for (const std::string_view removed :
       {typed.substr(0, at), typed.substr(at + trimmed.size())}) {
    const auto chars = decodeUtf8(removed);
    FUZZ_CHECK(chars.has_value());
    for (const char32_t c : *chars) FUZZ_CHECK(isWhiteSpace(c));
  }
  // Text that is kept may be invalid UTF-8, and its ends are then not tested. When it decodes, it
  // has at least one character, so front() and back() exist.
  const auto kept = decodeUtf8(trimmed);
  if (kept) {
    FUZZ_CHECK(!isWhiteSpace(kept->front()));
    FUZZ_CHECK(!isWhiteSpace(kept->back()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed = getid::fuzz::asText(data, size);

  const auto parsed = getid::parseIpAddress(typed);
  const auto expected = parseWithLibc(typed);
  // Equal verdicts come first, so that the expected address can be dereferenced on the next line.
  // Both parsers get the untrimmed text.
  FUZZ_CHECK(parsed.has_value() == expected.has_value());
  if (parsed) FUZZ_CHECK(parsed->bytes == expected->bytes);

  const std::string_view trimmed = getid::trimWhiteSpace(typed);
  FUZZ_CHECK(getid::trimWhiteSpace(trimmed) == trimmed);
  checkTrimmed(typed, trimmed);

  const auto checked = getid::checkAddress(typed);
  if (checked) {
    FUZZ_CHECK(*checked == trimmed);
    FUZZ_CHECK(!checked->empty());
    const auto address = getid::parseIpAddress(*checked);
    FUZZ_CHECK(address.has_value());
    FUZZ_CHECK(getid::isPrivateAddress(*address));
  } else {
    const std::string& message = checked.error().message;
    FUZZ_CHECK(message == "IP address is empty" || message == "Invalid IP address" ||
               message == "Not a private IP address");
    // The message for an empty address has to appear exactly when trimming leaves nothing, so
    // input of blanks alone must not be reported as invalid.
    FUZZ_CHECK((message == "IP address is empty") == trimmed.empty());
  }
  return 0;
}
