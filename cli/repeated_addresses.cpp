#include "repeated_addresses.h"

#include <algorithm>
#include <string_view>

#include "address.h"

namespace getid::cli {

RepeatedAddresses::RepeatedAddresses(const std::vector<std::string>& inputs) {
  // Sorted views find the repeats without a table of every input (a /16 holds 65,534).
  std::vector<std::string_view> sorted(inputs.begin(), inputs.end());
  std::sort(sorted.begin(), sorted.end());
  for (auto run = sorted.begin(); run != sorted.end();) {
    const auto end = std::find_if(run, sorted.end(), [&](std::string_view s) { return s != *run; });
    if (end - run > 1)
      if (auto checked = checkAddress(*run)) later_[*checked] += static_cast<std::size_t>(end - run);
    run = end;
  }
  // Each count becomes the lookups after the first.
  for (auto& [address, count] : later_) --count;
}

bool RepeatedAddresses::comesAgain(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (later_.empty()) return false;
  const auto it = later_.find(address);
  if (it == later_.end() || it->second == 0) return false;
  --it->second;
  return true;
}

}  // namespace getid::cli
