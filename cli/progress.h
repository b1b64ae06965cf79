#pragma once
// The progress line on standard error while a batch runs: rewritten in place with '\r'.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "result_tally.h"

namespace getid::cli {

class ProgressLine {
 public:
  using Writer = std::function<void(std::string_view)>;
  // A disabled line writes nothing (standard error is no terminal, or --quiet).
  ProgressLine(bool enabled, Writer write);

  // Redraws at most every 100 ms unless forced, and always for the last result.
  void update(const ResultTally& tally, bool force = false);
  // Blanks the line and returns the cursor to its start.
  void clear();
  std::chrono::duration<double> elapsed() const { return std::chrono::steady_clock::now() - start_; }

 private:
  bool enabled_;
  Writer write_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::size_t drawnWidth_ = 0;
};

}  // namespace getid::cli
