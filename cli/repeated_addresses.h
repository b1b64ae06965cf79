#pragma once
// Which lookups of a batch are followed by another of the same device: only those keep their
// connection in the pool for it; every other lookup closes its connection when it ends.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace getid::cli {

class RepeatedAddresses {
 public:
  // `inputs` as typed. An input given more than once counts under its checked address; inputs
  // that differ only in their spelling of one address are not matched, and their lookups each
  // open a connection of their own.
  explicit RepeatedAddresses(const std::vector<std::string>& inputs);

  // Called once per lookup as it starts, with its checked address: whether a later lookup of
  // the same address follows.
  bool comesAgain(const std::string& address);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> later_;  // lookups still to start, after the next
};

}  // namespace getid::cli
