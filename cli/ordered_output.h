#pragma once
// Results that finish in any order, handed on in input order as soon as every earlier one is.
#include <cstddef>
#include <functional>
#include <map>
#include <utility>

namespace getid::cli {

template <class Item>
class OrderedOutput {
 public:
  using Writer = std::function<void(std::size_t index, Item& item)>;
  explicit OrderedOutput(Writer write) : write_(std::move(write)) {}

  // Each index from 0 is completed once; a repeated index is ignored. Items wait only for
  // their predecessors.
  void complete(std::size_t index, Item item) {
    if (index < next_ || pending_.contains(index)) return;
    pending_.emplace(index, std::move(item));
    for (auto it = pending_.begin(); it != pending_.end() && it->first == next_;
         it = pending_.erase(it), ++next_)
      write_(it->first, it->second);
  }

  std::size_t written() const { return next_; }
  std::size_t waiting() const { return pending_.size(); }

 private:
  Writer write_;
  std::size_t next_ = 0;
  std::map<std::size_t, Item> pending_;
};

}  // namespace getid::cli
