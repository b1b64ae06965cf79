#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace getid::device {

struct Url {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // without brackets, as written (IPv6 may be bracketless in our base URLs)
  std::string port;    // as written, or "80"/"443" by scheme when none is given
  std::string target;  // path and query, "/" when empty; fragment dropped
  std::string text;    // the whole URL as text, for messages and Referer
  std::string userinfo;   // "user:password" before an "@", as written; empty when none
  std::string authority;  // host[:port] exactly as written (no userinfo, no empty port)

  // What the Host field carries: host[:port] as written in the URL
  // (e.g. "fd00::1:28889", "[fd00::2]:8080", "10.0.0.5:28889").
  std::string hostField() const;
  // Host text in lower case without the port; for a bracketless IPv6 URL the whole host:port
  // text, as the cookie rules see it.
  std::string cookieHost() const;
  // The target without its query.
  std::string path() const;
};

// Parses an absolute http or https URL. In a bracketless IPv6 authority such as
// "fd00::1:28889" the text after the last colon is the port. Failure: the reason.
std::expected<Url, std::string> parseUrl(std::string_view text);

// RFC 3986 reference resolution of a Location value against the URL of the request that
// received it. Failure: the reason.
std::expected<Url, std::string> resolveLocation(const Url& base, std::string_view location);

// `text` in double quotes with backslash escapes for ", \ and anything that does not print
// (\n, \t, \x00; \u style for control characters, \x style for invalid UTF-8 bytes).
std::string quoteForMessage(std::string_view text);

}  // namespace getid::device
