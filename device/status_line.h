#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace getid::device {

struct StatusLine {
  int code = 0;
  // Everything after the version and the blanks after it, verbatim ("204" alone when no reason).
  std::string text;
};

// Parses `line` (without its CR LF). The failure value is the cause:
// `malformed HTTP response "<line>"` (no blank at all), `malformed HTTP status code "<code>"`
// (code not three characters forming a non-negative number), `malformed HTTP version "<v>"`
// (version not HTTP/x.y); texts quoted with quoteForMessage.
std::expected<StatusLine, std::string> parseStatusLine(std::string_view line);

}  // namespace getid::device
