#include "cookie_jar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "ascii.h"
#include "invariant.h"

namespace getid::device {
namespace {

using Clock = CookieJar::Clock;

Clock::time_point fromUnixSeconds(std::int64_t seconds) {
  using namespace std::chrono;
  const auto limit = duration_cast<std::chrono::seconds>(Clock::duration::max()).count() - 1;
  const auto clamped = std::clamp<std::int64_t>(seconds, -limit, limit);
  return Clock::time_point(duration_cast<Clock::duration>(std::chrono::seconds(clamped)));
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Leading 1 to `maxDigits` digits of `token`, followed by nothing or a non-digit.
std::optional<int> leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits) {
  std::size_t n = 0;
  while (n < token.size() && isAsciiDigit(token[n])) ++n;
  if (n < minDigits || n > maxDigits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (token[i] - '0');
  return value;
}

// hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT, then nothing or a non-digit.
std::optional<std::array<int, 3>> parseTime(std::string_view token) {
  std::array<int, 3> hms{};
  for (int part = 0; part < 3; ++part) {
    const std::optional<int> value = leadingNumber(token, 1, 2);
    if (!value) return std::nullopt;
    hms[part] = *value;
    token.remove_prefix(token.size() > 1 && isAsciiDigit(token[1]) ? 2 : 1);
    if (part < 2) {
      if (token.empty() || token[0] != ':') return std::nullopt;
      token.remove_prefix(1);
    }
  }
  return hms;
}

// The cookie date algorithm of RFC 6265 section 5.1.1.
std::optional<Clock::time_point> parseCookieDate(std::string_view text) {
  auto isDelimiter = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) ||
           (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
  };
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::optional<std::array<int, 3>> time;
  std::optional<int> day, month, year;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !isDelimiter(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end;
    if (token.empty()) continue;
    if (!time && (time = parseTime(token))) continue;
    if (!day && (day = leadingNumber(token, 1, 2))) continue;
    if (!month && token.size() >= 3) {
      const std::string prefix = toAsciiLower(token.substr(0, 3));
      const auto it = std::find(kMonths.begin(), kMonths.end(), prefix);
      if (it != kMonths.end()) {
        month = static_cast<int>(it - kMonths.begin()) + 1;
        continue;
      }
    }
    if (!year) year = leadingNumber(token, 2, 4);
  }
  if (!time || !day || !month || !year) return std::nullopt;
  int y = *year;
  if (y >= 70 && y <= 99) y += 1900;
  else if (y >= 0 && y <= 69) y += 2000;
  const auto [hour, minute, second] = *time;
  if (*day < 1 || *day > 31 || y < 1601 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  static constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (*day > kMonthDays[*month - 1] || (*month == 2 && *day == 29 && !leap)) return std::nullopt;
  const auto days = daysFromCivil(y, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  return fromUnixSeconds(days * 86400 + hour * 3600 + minute * 60 + second);
}

// Max-Age: an optional minus sign and digits, nothing else (RFC 6265 section 5.2.2).
std::optional<std::int64_t> parseMaxAge(std::string_view value) {
  if (value.empty()) return std::nullopt;
  const bool negative = value[0] == '-';
  const auto digits = negative ? value.substr(1) : value;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return std::nullopt;
  std::int64_t seconds = 0;
  for (const char c : digits) {
    seconds = seconds * 10 + (c - '0');
    if (seconds > std::int64_t{1} << 40) break;  // far beyond any clock; stops overflow
  }
  return negative ? -seconds : seconds;
}

// The directory of the request path (RFC 6265 section 5.1.4).
std::string defaultPath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath[0] != '/') return "/";
  const auto last = requestPath.rfind('/');
  return last == 0 ? "/" : std::string(requestPath.substr(0, last));
}

bool pathMatches(std::string_view cookiePath, std::string_view requestPath) {
  if (cookiePath == requestPath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// The attributes after a Set-Cookie's name=value pair. The last of each kind counts; one whose
// value does not parse is skipped.
struct CookieAttributes {
  std::optional<Clock::time_point> expires;
  std::optional<std::int64_t> maxAge;
  std::optional<std::string> domain;
  std::optional<std::string> path;
  bool secure = false;
};

CookieAttributes parseAttributes(std::string_view attributes) {
  CookieAttributes parsed;
  while (!attributes.empty()) {
    const auto next = attributes.find(';');
    const std::string_view av = attributes.substr(0, next);
    attributes = next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
    const auto eq = av.find('=');
    const std::string_view avName = trimBlanks(av.substr(0, eq));
    const std::string_view avValue =
        eq == std::string_view::npos ? std::string_view() : trimBlanks(av.substr(eq + 1));
    if (equalsIgnoringAsciiCase(avName, "expires")) {
      if (auto date = parseCookieDate(avValue)) parsed.expires = date;
    } else if (equalsIgnoringAsciiCase(avName, "max-age")) {
      if (auto seconds = parseMaxAge(avValue)) parsed.maxAge = seconds;
    } else if (equalsIgnoringAsciiCase(avName, "domain")) {
      if (!avValue.empty()) parsed.domain = toAsciiLower(avValue);
    } else if (equalsIgnoringAsciiCase(avName, "path")) {
      parsed.path = avValue.starts_with('/') ? std::string(avValue) : std::string();
    } else if (equalsIgnoringAsciiCase(avName, "secure")) {
      parsed.secure = true;
    }
  }
  return parsed;
}

}  // namespace

void CookieJar::store(const Url& url, std::string_view setCookie, Clock::time_point now) {
  const auto semicolon = setCookie.find(';');
  const std::string_view pair = setCookie.substr(0, semicolon);
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view name = trimBlanks(pair.substr(0, equals));
  const std::string_view value = trimBlanks(pair.substr(equals + 1));
  // Control characters would end up in the Cookie field of the next request.
  if (name.empty() || hasAsciiControl(name) || hasAsciiControl(value)) return;

  const std::string host = url.cookieHost();
  const CookieAttributes attributes = parseAttributes(
      semicolon == std::string_view::npos ? std::string_view() : setCookie.substr(semicolon + 1));
  // IP hosts have no parent domains: only the host's own text may be named.
  if (attributes.domain && *attributes.domain != host) return;

  Cookie cookie;
  cookie.name = std::string(name);
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  const bool needsQuotes = value.find_first_of(" ,") != std::string_view::npos;
  cookie.value = quoted || !needsQuotes ? std::string(value) : "\"" + std::string(value) + "\"";
  cookie.host = host;
  cookie.path = attributes.path && !attributes.path->empty() ? *attributes.path : defaultPath(url.path());
  cookie.secure = attributes.secure;
  if (const auto maxAge = attributes.maxAge) {
    cookie.persistent = true;
    cookie.expiry = *maxAge <= 0 ? Clock::time_point::min()
                                 : now + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::seconds(std::min<std::int64_t>(*maxAge, std::int64_t{1} << 32)));
  } else if (attributes.expires) {
    cookie.persistent = true;
    cookie.expiry = *attributes.expires;
  }

  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.name == cookie.name && c.host == cookie.host && c.path == cookie.path;
  });
  if (cookie.persistent && cookie.expiry <= now) {
    if (same != cookies_.end()) cookies_.erase(same);
    return;
  }
  // What is kept can go back into a Cookie field as it stands, and is still alive.
  GETID_ASSERT(!cookie.name.empty() && !hasAsciiControl(cookie.name) && !hasAsciiControl(cookie.value));
  GETID_ASSERT(cookie.path.starts_with('/') && (!cookie.persistent || cookie.expiry > now));
  if (same != cookies_.end()) {
    cookie.created = same->created;
    cookie.order = same->order;
    *same = std::move(cookie);
    return;
  }
  cookie.created = now;
  cookie.order = nextOrder_++;
  cookies_.push_back(std::move(cookie));
}

std::string CookieJar::cookieField(const Url& url, Clock::time_point now) const {
  const std::string host = url.cookieHost();
  const std::string requestPath = url.path();
  std::vector<const Cookie*> matching;
  for (const Cookie& c : cookies_) {
    if (c.host != host || !pathMatches(c.path, requestPath)) continue;
    if (c.persistent && c.expiry <= now) continue;
    if (c.secure && url.scheme != "https") continue;
    matching.push_back(&c);
  }
  // Every matching path is a prefix of the request path, so longer means more specific.
  std::sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    if (a->created != b->created) return a->created < b->created;
    return a->order < b->order;
  });
  std::string field;
  for (const Cookie* c : matching) {
    if (!field.empty()) field += "; ";
    field += c->name + "=" + c->value;
  }
  return field;
}

}  // namespace getid::device
