#include "status_line.h"

#include <algorithm>
#include <optional>

#include "ascii.h"
#include "url.h"

namespace getid::device {
namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isAsciiDigit);
}

// "HTTP/x.y" with one digit each.
bool isHttpVersion(std::string_view v) {
  return v.size() == 8 && v.starts_with("HTTP/") && isAsciiDigit(v[5]) && v[6] == '.' && isAsciiDigit(v[7]);
}

// Three characters that read as a decimal number of at least zero; a sign counts ("+20" is
// 20, "-00" is 0), as a plain integer conversion would read it.
std::optional<int> statusCode(std::string_view code) {
  if (code.size() != 3) return std::nullopt;
  bool negative = false;
  if (code[0] == '+' || code[0] == '-') {
    negative = code[0] == '-';
    code.remove_prefix(1);
  }
  if (!allDigits(code)) return std::nullopt;
  int value = 0;
  for (char c : code) value = value * 10 + (c - '0');
  if (negative && value != 0) return std::nullopt;
  return value;
}

}  // namespace

std::expected<StatusLine, std::string> parseStatusLine(std::string_view line) {
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos)
    return std::unexpected("malformed HTTP response " + quoteForMessage(line));
  const std::string_view version = line.substr(0, blank);
  std::string_view status = line.substr(blank + 1);
  status.remove_prefix(std::min(status.find_first_not_of(' '), status.size()));
  const std::string_view code = status.substr(0, status.find(' '));
  const std::optional<int> value = statusCode(code);
  if (!value) return std::unexpected("malformed HTTP status code " + quoteForMessage(code));
  if (!isHttpVersion(version))
    return std::unexpected("malformed HTTP version " + quoteForMessage(version));
  StatusLine result;
  result.code = *value;
  result.text = std::string(status);
  return result;
}

}  // namespace getid::device
