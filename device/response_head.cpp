#include "response_head.h"

#include <cstring>

#include "ascii.h"
#include "url.h"

namespace getid::device {
namespace {

// RFC 9110 token characters, the only ones a field name may hold.
bool isTokenChar(char c) {
  if (isAsciiAlpha(c) || isAsciiDigit(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Control characters other than the tab may not stand in a value; a bare CR or NUL passed on
// (a cookie sent back, a Location followed) could split the next request.
bool isValidValueChar(char c) {
  return c == '\t' || !isAsciiControl(c);
}

std::string malformedLine(std::string_view line) {
  return "malformed MIME header line: " + quoteForMessage(line);
}

}  // namespace

std::optional<std::string_view> ResponseHead::field(std::string_view name) const {
  for (const auto& [n, v] : fields)
    if (equalsIgnoringAsciiCase(n, name)) return std::string_view(v);
  return std::nullopt;
}

std::vector<std::string_view> ResponseHead::fieldValues(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [n, v] : fields)
    if (equalsIgnoringAsciiCase(n, name)) values.emplace_back(v);
  return values;
}

std::optional<std::size_t> findHeadEnd(std::string_view buffer, std::size_t from) {
  // The head ends at a line feed that closes an empty line ("\n\n" or "\n\r\n"). Any such line
  // feed lies after the status line's, so the first line needs no special case.
  std::size_t pos = from;
  while (pos < buffer.size()) {
    const void* hit = std::memchr(buffer.data() + pos, '\n', buffer.size() - pos);
    if (!hit) return std::nullopt;
    const auto j = static_cast<std::size_t>(static_cast<const char*>(hit) - buffer.data());
    if ((j >= 1 && buffer[j - 1] == '\n') || (j >= 2 && buffer[j - 1] == '\r' && buffer[j - 2] == '\n'))
      return j + 1;
    pos = j + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> findHeadEnd(std::string_view buffer) { return findHeadEnd(buffer, 0); }

std::expected<ResponseHead, std::string> parseResponseHead(std::string_view head) {
  auto nextLine = [&head]() {
    const auto lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  };
  ResponseHead result;
  result.fields.reserve(8);  // a device's replies carry a handful
  auto status = parseStatusLine(nextLine());
  if (!status) return std::unexpected(status.error());
  result.status = std::move(*status);

  while (!head.empty()) {
    const std::string_view line = nextLine();
    if (line.empty()) break;
    for (const char c : line)
      if (!isValidValueChar(c)) return std::unexpected(malformedLine(line));
    // Obsolete line folding: a line that starts with a blank continues the previous value.
    if (line.front() == ' ' || line.front() == '\t') {
      if (result.fields.empty()) return std::unexpected(malformedLine(line));
      const auto more = trimBlanks(line);
      std::string& value = result.fields.back().second;
      if (!more.empty()) value += (value.empty() ? "" : " ") + std::string(more);
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::unexpected(malformedLine(line));
    const std::string_view name = line.substr(0, colon);
    for (const char c : name)
      if (!isTokenChar(c)) return std::unexpected(malformedLine(line));
    result.fields.emplace_back(std::string(name), std::string(trimBlanks(line.substr(colon + 1))));
  }
  return result;
}

}  // namespace getid::device
