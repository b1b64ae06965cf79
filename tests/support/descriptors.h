#pragma once
// The open file descriptors of this process, for leak checks (Linux: /proc/self/fd).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace getid::test {

inline std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count - 1;  // the iterator's own descriptor for the folder
}

// The count once closes still under way have landed: unchanged for 200 ms, or after `limit`.
inline std::size_t settledDescriptors(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  using Clock = std::chrono::steady_clock;
  std::size_t last = openDescriptors();
  auto stableSince = Clock::now();
  const auto giveUp = Clock::now() + limit;
  while (Clock::now() - stableSince < std::chrono::milliseconds(200) && Clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::size_t now = openDescriptors();
    if (now != last) stableSince = Clock::now();
    last = now;
  }
  return last;
}

// The count after a run that started at `before`: closes of connections whose last packets
// cross a damaged link land seconds late, so this waits up to `limit` for the count to come
// back before it settles; a descriptor really leaked stays counted.
inline std::size_t descriptorsAfterRun(std::size_t before,
                                       std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (openDescriptors() > before && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return settledDescriptors();
}

}  // namespace getid::test
