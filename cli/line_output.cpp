#include "line_output.h"

namespace getid::cli {

void LineOutput::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (closed_ || failed_ || last_) return;
  held_ += line;
  if (!gather_ || held_.size() >= kPieceSize) writeHeld();
}

void LineOutput::flush() {
  std::lock_guard lock(mutex_);
  writeHeld();
}

void LineOutput::flushLast() {
  std::lock_guard lock(mutex_);
  writeHeld();
  last_ = true;
}

void LineOutput::writeHeld() {
  if (held_.empty() || closed_ || failed_) return;
  switch (sink_(held_)) {
    case WriteOutcome::Written:
      break;
    case WriteOutcome::Closed:
      closed_ = true;
      break;
    case WriteOutcome::Failed:
      failed_ = true;
      break;
  }
  held_.clear();
}

}  // namespace getid::cli
