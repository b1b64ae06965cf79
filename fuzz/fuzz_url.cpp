// URL parsing, Location resolution and message quoting on arbitrary text from a device. What
// comes out must be safe to put in a request line and a Host field, and parse back to itself.
#include <cctype>

#include "fuzz_support.h"
#include "url.h"

namespace {

using getid::device::Url;

// Printable ASCII without the space, quotation mark, angle brackets, backslash and '#', which
// would start a fragment.
bool isSafeTargetByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' && c != '#';
}

void checkUrl(const Url& url) {
  FUZZ_CHECK(url.scheme == "http" || url.scheme == "https");
  FUZZ_CHECK(!url.host.empty());
  FUZZ_CHECK(!url.port.empty() && url.port.size() <= 5);
  FUZZ_CHECK(url.target.starts_with('/'));
  for (const char c : url.target) FUZZ_CHECK(isSafeTargetByte(c));
  // Each '%' has to begin a complete escape: "%2F" passes, "%2" at the end fails on the length
  // test before the missing digit is read.
  for (std::size_t at = url.target.find('%'); at != std::string::npos;
       at = url.target.find('%', at + 1))
    FUZZ_CHECK(at + 2 < url.target.size() && std::isxdigit(static_cast<unsigned char>(url.target[at + 1])) &&
               std::isxdigit(static_cast<unsigned char>(url.target[at + 2])));
  for (const char c : url.hostField()) FUZZ_CHECK(isSafeTargetByte(c));
  // Looser than the test of the target: spaces and bytes above 0x7F may stand in the text, control
  // characters may not.
  for (const char c : url.text) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u >= 0x20 && u != 0x7f);
  }
  (void)url.cookieHost();

  // The text parses back to the same URL.
  const auto again = getid::device::parseUrl(url.text);
  // Has to come first, as the comparisons below dereference the result. They go part by part, so a
  // failed check names the part that changed.
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->scheme == url.scheme);
  FUZZ_CHECK(again->host == url.host);
  FUZZ_CHECK(again->port == url.port);
  FUZZ_CHECK(again->target == url.target);
  FUZZ_CHECK(again->text == url.text);
  FUZZ_CHECK(again->hostField() == url.hostField());
}

// Fit for a message line: valid UTF-8 without control characters.
void checkPrintable(std::string_view message) {
  FUZZ_CHECK(getid::fuzz::isValidUtf8(message));
  for (const char c : message) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u >= 0x20 && u != 0x7f);
  }
}

// Takes any bytes, invalid UTF-8 and control characters included; the quoted form has to be
// printable all the same.
void checkQuoted(std::string_view text) {
  const std::string quoted = getid::device::quoteForMessage(text);
  // The size test makes the two quotation marks separate characters; a lone one would pass as both
  // front and back.
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  checkPrintable(quoted);
}

// Parses a fixed base URL and stops the run if it is refused.
Url base(std::string_view text) {
  auto url = getid::device::parseUrl(text);
  FUZZ_CHECK(url.has_value());
  return *url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Parsed once, on the first input that gets here, and reused after that. The bases differ in
  // host form, port, user information, path depth and query, which gives relative references
  // different starting points.
  static const Url kBases[] = {base("http://10.0.0.5:28889/api/signin"),
                               base("http://fd00::1:28889/api/signin"),
                               base("https://[fd00::2]:8443/a/b/c?q=1"),
                               base("http://u:p@10.0.0.5/x/")};
  // The low two bits of the first byte pick the base; the remaining bytes are the text.
  const Url& from = kBases[data[0] & 3];
  const std::string_view text = getid::fuzz::asText(data + 1, size - 1);

  checkQuoted(text);
  // The same text is tried as a URL by itself and then as a Location relative to the base. Either
  // may fail, but then its error has to be fit for a message line.
  if (const auto url = getid::device::parseUrl(text)) checkUrl(*url);
  else checkPrintable(url.error());
  if (const auto resolved = getid::device::resolveLocation(from, text)) checkUrl(*resolved);
  else checkPrintable(resolved.error());
  return 0;
}
