#pragma once
// The progress line on standard error while a batch runs: rewritten in place with '\r'.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace getid::cli {

// "12/64 done, 3 failed, 5.0/s"
std::string progressText(std::size_t done, std::size_t total, std::size_t failed,
                         std::chrono::duration<double> elapsed);

class ProgressLine {
 public:
  using Writer = std::function<void(std::string_view)>;
  // A disabled line writes nothing (standard error is no terminal).
  ProgressLine(std::size_t total, bool enabled, Writer write);

  // Redraws at most every 100 ms unless forced, and always for the last result.
  void update(std::size_t done, std::size_t failed, bool force = false);
  // Blanks the line and returns the cursor to its start.
  void clear();

 private:
  std::size_t total_;
  bool enabled_;
  Writer write_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t drawnWidth_ = 0;
};

}  // namespace getid::cli
