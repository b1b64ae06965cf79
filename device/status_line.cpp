#include "status_line.h"

#include <algorithm>

#include "url.h"

namespace getid::device {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/x.y" with one digit each.
bool isHttpVersion(std::string_view v) {
  return v.size() == 8 && v.starts_with("HTTP/") && isDigit(v[5]) && v[6] == '.' && isDigit(v[7]);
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
  // Digits only: a sign ("+20") is not a status code.
  if (code.size() != 3 || !std::all_of(code.begin(), code.end(), isDigit))
    return std::unexpected("malformed HTTP status code " + quoteForMessage(code));
  if (!isHttpVersion(version))
    return std::unexpected("malformed HTTP version " + quoteForMessage(version));
  StatusLine result;
  result.code = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  result.text = std::string(status);
  return result;
}

}  // namespace getid::device
