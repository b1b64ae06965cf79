#pragma once
// Lines that finish in any order, written in input order as soon as every earlier one is out.
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace getid::cli {

class OrderedOutput {
 public:
  using Writer = std::function<void(const std::string& line)>;
  explicit OrderedOutput(Writer write) : write_(std::move(write)) {}

  // Each index from 0 is completed exactly once; lines wait only for their predecessors.
  void complete(std::size_t index, std::string line);

  std::size_t written() const { return next_; }
  std::size_t waiting() const { return pending_.size(); }

 private:
  Writer write_;
  std::size_t next_ = 0;
  std::map<std::size_t, std::string> pending_;
};

}  // namespace getid::cli
