#include "progress.h"

#include <algorithm>
#include <cstdio>

namespace getid::cli {

std::string progressText(std::size_t done, std::size_t total, std::size_t failed,
                         std::chrono::duration<double> elapsed) {
  const double seconds = elapsed.count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%zu/%zu done, %zu failed, %.1f/s", done, total, failed, rate);
  return buffer;
}

ProgressLine::ProgressLine(std::size_t total, bool enabled, Writer write)
    : total_(total), enabled_(enabled), write_(std::move(write)) {}

void ProgressLine::update(std::size_t done, std::size_t failed, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && done < total_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  std::string text = progressText(done, total_, failed, now - start_);
  const std::size_t width = text.size();
  // Blanks cover what a longer earlier text left behind.
  if (width < drawnWidth_) text.append(drawnWidth_ - width, ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  write_("\r" + text);
}

void ProgressLine::clear() {
  if (!enabled_ || drawnWidth_ == 0) return;
  write_("\r" + std::string(drawnWidth_, ' ') + "\r");
  drawnWidth_ = 0;
}

}  // namespace getid::cli
