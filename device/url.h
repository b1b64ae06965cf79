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
  std::string authority;  // host[:port] exactly as written (no userinfo, no empty port);
                          // empty in a Url built by hand, whose hostField() is then composed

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
// "fd00::1:28889" the text after the last colon is the port. Control characters fail the URL;
// blanks, quotes, non-ASCII bytes and the like in path and query are percent-encoded in
// `target` and `text`, so neither can break a request line. Failure: the reason.
std::expected<Url, std::string> parseUrl(std::string_view text);

// RFC 3986 reference resolution of a Location value against the URL of the request that
// received it (absolute, scheme-relative, absolute-path, relative-path and query-only
// references; dot segments removed; fragment dropped). Failure: the reason.
std::expected<Url, std::string> resolveLocation(const Url& base, std::string_view location);

// `text` in double quotes with backslash escapes for ", \ and anything that does not print:
// \n, \t and the like, \x00 for other ASCII controls and for bytes of invalid UTF-8, \u2028
// style for characters that do not print (C1 controls, format characters, odd spaces).
std::string quoteForMessage(std::string_view text);

}  // namespace getid::device
