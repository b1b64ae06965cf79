#include "progress.h"

#include <algorithm>

namespace getid::cli {

ProgressLine::ProgressLine(bool enabled, Writer write) : enabled_(enabled), write_(std::move(write)) {}

void ProgressLine::update(const ResultTally& tally, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && tally.done() < tally.total && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  std::string text = progressText(tally, now - start_);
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
