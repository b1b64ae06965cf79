#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status_line.h"

namespace getid::device {

struct ResponseHead {
  StatusLine status;
  // In order received, names as received, values trimmed of blanks and tabs.
  std::vector<std::pair<std::string, std::string>> fields;
  // The first field called `name` (case-insensitive).
  std::optional<std::string_view> field(std::string_view name) const;
  // Every field called `name`, in order (Set-Cookie).
  std::vector<std::string_view> fieldValues(std::string_view name) const;
};

// Length of the response head in `buffer` including its blank line (CR LF CR LF; bare LF line
// ends accepted too), or nullopt while it is not complete.
std::optional<std::size_t> findHeadEnd(std::string_view buffer);
// The same, resuming a search: `from` is the length of a shorter prefix of `buffer` for which
// the search already returned nullopt, so a growing buffer is scanned only once.
std::optional<std::size_t> findHeadEnd(std::string_view buffer, std::size_t from);

// Parses a complete head (status line, fields, blank line). Failures are the causes of
// parseStatusLine, or `malformed MIME header line: "<line>"` for a field line without a colon.
std::expected<ResponseHead, std::string> parseResponseHead(std::string_view head);

}  // namespace getid::device
