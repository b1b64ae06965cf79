#include "url.h"

#include <algorithm>
#include <cstdint>

#include "ascii.h"
#include "utf8.h"

namespace getid::device {
namespace {

bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }

// RFC 3986 pchar plus "/" and "?" and the escape sign: what a request target may carry as is.
bool targetByteAllowed(unsigned char c) {
  if (c >= 0x80) return false;
  if (isAsciiAlpha(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c))) return true;
  return std::string_view("-._~!$&'()*+,;=:@/?%").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// Checks the escapes and percent-encodes what may not stand in a request line (blanks,
// non-ASCII bytes, quotes...), so a Location like "/a b" becomes "/a%20b".
std::expected<std::string, std::string> encodeTargetPart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == '%') {
      if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2]))
        return std::unexpected("invalid URL escape " + quoteForMessage(part.substr(i, 3)));
      out.append(part.substr(i, 3));
      i += 2;
    } else if (targetByteAllowed(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(upperHexDigit(c >> 4));
      out.push_back(upperHexDigit(c));
    }
  }
  return out;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const auto slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const auto next = in.find('/', 1);
      const auto segment = in.substr(0, next);
      out.append(segment);
      in.remove_prefix(segment.size());
    }
  }
  return out;
}

// Length of a leading "scheme:" (without the colon), or 0 when the text has none.
std::size_t schemeLength(std::string_view text) {
  if (text.empty() || !isAsciiAlpha(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

bool hostByteAllowed(char c) {
  return isAsciiAlpha(c) || isAsciiDigit(c) ||
         std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
}

std::expected<void, std::string> checkPort(std::string_view port) {
  unsigned long value = 0;
  const bool digits = std::all_of(port.begin(), port.end(), isAsciiDigit);
  for (std::size_t i = 0; digits && i < port.size() && i < 6; ++i) value = value * 10 + (port[i] - '0');
  if (!digits || port.size() > 5 || value > 65535)
    return std::unexpected("invalid port " + quoteForMessage(":" + std::string(port)) +
                           " after host");
  return {};
}

struct Authority {
  std::string userinfo, host, port, hostPort;
};

std::expected<Authority, std::string> parseAuthority(std::string_view text) {
  Authority a;
  std::string_view hostPort = text;
  if (const auto at = text.rfind('@'); at != std::string_view::npos) {
    a.userinfo = std::string(text.substr(0, at));
    hostPort = text.substr(at + 1);
  }
  std::string_view port;
  bool bracketlessIpv6 = false;
  if (hostPort.starts_with('[')) {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) return std::unexpected("missing \"]\" in host");
    a.host = std::string(hostPort.substr(1, close - 1));
    const auto rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::unexpected("invalid port " + quoteForMessage(rest) + " after host");
      port = rest.substr(1);
    }
    const bool literal = !a.host.empty() && a.host.find(':') != std::string::npos &&
                         std::all_of(a.host.begin(), a.host.end(),
                                     [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
    if (!literal) return std::unexpected("invalid IPv6 host " + quoteForMessage(a.host));
  } else {
    // With one colon it separates the port; in a bracketless IPv6 authority the last one does.
    const auto colon = hostPort.rfind(':');
    a.host = std::string(hostPort.substr(0, colon));
    if (colon != std::string_view::npos) port = hostPort.substr(colon + 1);
    const bool ipv6 = a.host.find(':') != std::string::npos;
    for (const char c : a.host)
      if (ipv6 ? !(isHexDigit(c) || c == ':' || c == '.') : !hostByteAllowed(c))
        return std::unexpected("invalid character " + quoteForMessage(std::string(1, c)) +
                               " in host name");
    bracketlessIpv6 = ipv6;
  }
  if (a.host.empty()) return std::unexpected("missing host");
  if (auto ok = checkPort(port); !ok) return std::unexpected(ok.error());
  a.port = std::string(port);
  // An empty port ("host:") means the default one, and the Host field drops the colon; not in
  // the bracketless IPv6 form, where that colon is what marks the end of the address.
  a.hostPort = std::string(port.empty() && hostPort.ends_with(':') && !bracketlessIpv6
                               ? hostPort.substr(0, hostPort.size() - 1)
                               : hostPort);
  return a;
}

// "scheme://[userinfo@]host[:port]"
std::string originText(const Url& url) {
  return url.scheme + "://" + (url.userinfo.empty() ? "" : url.userinfo + "@") + url.hostField();
}

}  // namespace

std::string Url::hostField() const {
  if (!authority.empty()) return authority;
  const bool defaultPort = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return defaultPort || port.empty() ? h : h + ":" + port;
}

std::string Url::cookieHost() const {
  // A bracketless IPv6 authority cannot be split unambiguously, so the whole text is the host.
  if (!authority.empty() && !authority.starts_with('[') && host.find(':') != std::string::npos)
    return toAsciiLower(authority);
  return toAsciiLower(host);
}

std::string Url::path() const { return target.substr(0, target.find('?')); }

std::expected<Url, std::string> parseUrl(std::string_view text) {
  if (hasAsciiControl(text)) return std::unexpected("invalid control character in URL");
  const auto schemeLen = schemeLength(text);
  if (schemeLen == 0) return std::unexpected("missing protocol scheme");
  Url url;
  url.scheme = toAsciiLower(text.substr(0, schemeLen));
  if (url.scheme != "http" && url.scheme != "https")
    return std::unexpected("unsupported protocol scheme " + quoteForMessage(url.scheme));
  std::string_view rest = text.substr(schemeLen + 1);
  if (!rest.starts_with("//")) return std::unexpected("missing host");
  rest.remove_prefix(2);
  rest = rest.substr(0, rest.find('#'));
  const auto authorityEnd = std::min(rest.find('/'), rest.find('?'));
  auto authority = parseAuthority(rest.substr(0, authorityEnd));
  if (!authority) return std::unexpected(authority.error());
  const std::string_view pathAndQuery =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  auto target = encodeTargetPart(pathAndQuery);
  if (!target) return std::unexpected(target.error());

  url.host = std::move(authority->host);
  url.port = authority->port.empty() ? (url.scheme == "https" ? "443" : "80") : authority->port;
  url.userinfo = std::move(authority->userinfo);
  url.authority = std::move(authority->hostPort);
  url.target = target->empty() || target->front() == '?' ? "/" + *target : *target;
  url.text = originText(url) + (pathAndQuery.empty() ? "" : url.target);
  return url;
}

std::expected<Url, std::string> resolveLocation(const Url& base, std::string_view location) {
  if (hasAsciiControl(location)) return std::unexpected("invalid control character in URL");
  const std::string_view reference = location.substr(0, location.find('#'));
  const std::string origin = originText(base);

  auto withCleanPath = [](std::expected<Url, std::string> url) -> std::expected<Url, std::string> {
    if (!url) return url;
    const auto query = url->target.find('?');
    const std::string path = removeDotSegments(url->target.substr(0, query));
    const std::string tail = query == std::string::npos ? "" : url->target.substr(query);
    url->target = (path.empty() ? "/" : path) + tail;
    url->text = originText(*url) + url->target;
    return url;
  };

  if (schemeLength(reference) != 0) return withCleanPath(parseUrl(reference));
  if (reference.starts_with("//")) return withCleanPath(parseUrl(base.scheme + ":" + std::string(reference)));

  const auto queryPos = reference.find('?');
  const std::string_view refPath = reference.substr(0, queryPos);
  const std::string_view refQuery =
      queryPos == std::string_view::npos ? std::string_view() : reference.substr(queryPos);
  if (refPath.substr(0, refPath.find('/')).find(':') != std::string_view::npos)
    return std::unexpected("first path segment in URL cannot contain colon");

  const std::string basePath = base.path().empty() ? "/" : base.path();
  const auto baseQueryPos = base.target.find('?');
  const std::string baseQuery =
      baseQueryPos == std::string::npos ? "" : base.target.substr(baseQueryPos);
  std::string path;
  std::string query(refQuery);
  if (refPath.empty()) {
    path = basePath;
    if (queryPos == std::string_view::npos) query = baseQuery;
  } else if (refPath.starts_with('/')) {
    path = removeDotSegments(refPath);
  } else {
    path = removeDotSegments(basePath.substr(0, basePath.rfind('/') + 1) + std::string(refPath));
  }
  return parseUrl(origin + path + query);
}

std::string quoteForMessage(std::string_view text) {
  std::string out = "\"";
  auto hexEscape = [&](char prefix, std::uint32_t value, int digits) {
    out.push_back('\\');
    out.push_back(prefix);
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(lowerHexDigit(value >> shift));
  };
  // Code points that do not print: C1 controls, separators other than the blank, format
  // characters, private use and non-characters.
  auto printable = [](std::uint32_t cp) {
    if (cp >= 0x80 && cp <= 0xa0) return false;
    if (cp == 0xad || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200f) ||
        (cp >= 0x2028 && cp <= 0x202f) || (cp >= 0x205f && cp <= 0x206f) || cp == 0x3000 ||
        cp == 0xfeff || (cp >= 0xe000 && cp <= 0xf8ff) || (cp >= 0xfff9 && cp <= 0xfffb) ||
        (cp & 0xfffe) == 0xfffe || cp >= 0xf0000)
      return false;
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (isAsciiControl(static_cast<char>(c)))
            hexEscape('x', c, 2);
          else
            out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    // Anything that is not well-formed UTF-8 is shown byte by byte.
    const Utf8Char decoded = decodeUtf8Char(text.substr(i));
    if (decoded.length == 0) {
      hexEscape('x', c, 2);
      ++i;
      continue;
    }
    const std::uint32_t cp = decoded.codePoint;
    if (printable(cp))
      out.append(text.substr(i, decoded.length));
    else if (cp < 0x10000)
      hexEscape('u', cp, 4);
    else
      hexEscape('U', cp, 8);
    i += decoded.length;
  }
  out.push_back('"');
  return out;
}

}  // namespace getid::device
