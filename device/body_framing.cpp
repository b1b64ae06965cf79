#include "body_framing.h"

#include <algorithm>
#include <charconv>

#include "ascii.h"
#include "url.h"

namespace getid::device {

namespace {

// Whether a comma-separated field value holds `token` (any letter case).
bool hasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (equalsIgnoringAsciiCase(trimBlanks(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::string_view lastToken(std::string_view list) {
  const auto comma = list.rfind(',');
  return trimBlanks(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

}  // namespace

std::expected<BodyFraming, std::string> bodyFraming(const ResponseHead& head) {
  const int code = head.status.code;
  if ((code >= 100 && code < 200) || code == 204 || code == 304) return BodyFraming{};

  const auto codings = head.fieldValues("Transfer-Encoding");
  if (!codings.empty()) {
    if (equalsIgnoringAsciiCase(lastToken(codings.back()), "chunked"))
      return BodyFraming{BodyFraming::Kind::Chunked};
    return BodyFraming{BodyFraming::Kind::UntilClose};
  }

  const auto lengths = head.fieldValues("Content-Length");
  if (lengths.empty()) return BodyFraming{BodyFraming::Kind::UntilClose};
  // Repeats of one value ("5, 5" or two fields) are allowed; anything else is a broken reply.
  std::optional<std::uint64_t> length;
  for (std::string_view field : lengths) {
    while (true) {
      const auto comma = field.find(',');
      const std::string_view text = trimBlanks(field.substr(0, comma));
      std::uint64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
          (length && *length != value))
        return std::unexpected("bad Content-Length " + quoteForMessage(lengths.front()));
      length = value;
      if (comma == std::string_view::npos) break;
      field.remove_prefix(comma + 1);
    }
  }
  if (*length == 0) return BodyFraming{};
  return BodyFraming{BodyFraming::Kind::Length, *length};
}

bool allowsReuse(const ResponseHead& head, std::string_view statusLine) {
  const auto connection = head.fieldValues("Connection");
  auto says = [&connection](std::string_view token) {
    return std::any_of(connection.begin(), connection.end(),
                       [token](std::string_view v) { return hasToken(v, token); });
  };
  if (says("close")) return false;
  if (statusLine.starts_with("HTTP/1.0")) return says("keep-alive");
  return true;
}

}  // namespace getid::device
