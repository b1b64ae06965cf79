#include "ordered_output.h"

namespace getid::cli {

void OrderedOutput::complete(std::size_t index, std::string line) {
  if (index < next_ || pending_.contains(index)) return;  // already written or waiting
  pending_.emplace(index, std::move(line));
  for (auto it = pending_.begin(); it != pending_.end() && it->first == next_;
       it = pending_.erase(it), ++next_)
    write_(it->second);
}

}  // namespace getid::cli
