#include "input_list.h"

#include <iterator>

#include "address.h"
#include "address_range.h"

namespace getid::cli {

std::vector<std::string> splitInputLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::expected<CollectedInputs, Error> collectInputs(const std::vector<std::string>& arguments,
                                                    std::istream& standardInput) {
  CollectedInputs out;
  std::vector<std::string>& inputs = out.inputs;
  for (const std::string& argument : arguments) {
    if (argument == "-") {
      const std::string text{std::istreambuf_iterator<char>(standardInput), {}};
      for (std::string& line : splitInputLines(text)) {
        const std::string_view trimmed = trimWhiteSpace(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        inputs.push_back(std::move(line));
      }
    } else if (isRangeArgument(argument)) {
      auto expansion = expandRangeExpression(argument);
      if (!expansion) return std::unexpected(expansion.error());
      inputs.insert(inputs.end(), std::make_move_iterator(expansion->addresses.begin()),
                    std::make_move_iterator(expansion->addresses.end()));
      out.notes.insert(out.notes.end(), expansion->notes.begin(), expansion->notes.end());
    } else {
      inputs.push_back(argument);
    }
  }
  return out;
}

}  // namespace getid::cli
