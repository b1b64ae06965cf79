#pragma once
// The command line's ADDRESS, RANGE and "-" arguments turned into the list of inputs.
#include <expected>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace getid::cli {

// One input per line: a line feed ends a line, one carriage return at its end is dropped, and
// text after the last line feed is a line only when not empty. Lines are otherwise kept as they
// are (blank ones too), to be checked like typed addresses.
std::vector<std::string> splitInputLines(std::string_view text);

struct CollectedInputs {
  std::vector<std::string> inputs;
  std::vector<std::string> notes;  // for standard error, e.g. a range read without its host bits
};

// Range expressions are expanded (an unusable one is a usage error), "-" is replaced by the
// lines read from `standardInput` except blank ones and comments (first non-blank character
// '#'), addresses stay as given.
std::expected<CollectedInputs, Error> collectInputs(const std::vector<std::string>& arguments,
                                                    std::istream& standardInput);

}  // namespace getid::cli
