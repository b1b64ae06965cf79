#include "input_list.h"

#include <iterator>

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

std::expected<std::vector<std::string>, Error> collectInputs(const std::vector<std::string>& arguments,
                                                            std::istream& standardInput) {
  std::vector<std::string> inputs;
  for (const std::string& argument : arguments) {
    if (argument == "-") {
      const std::string text{std::istreambuf_iterator<char>(standardInput), {}};
      for (std::string& line : splitInputLines(text)) inputs.push_back(std::move(line));
    } else if (isRangeArgument(argument)) {
      auto addresses = expandRange(argument);
      if (!addresses) return std::unexpected(addresses.error());
      inputs.insert(inputs.end(), std::make_move_iterator(addresses->begin()),
                    std::make_move_iterator(addresses->end()));
    } else {
      inputs.push_back(argument);
    }
  }
  return inputs;
}

}  // namespace getid::cli
