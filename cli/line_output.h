#pragma once
// Result lines on their way to standard output. On a terminal each line goes out at once; into a
// file or a pipe they are gathered and written in large pieces, one system call per piece rather
// than per line. Whoever gathers calls flush() now and then, so that a reader of a slow batch
// still sees each line soon.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace getid::cli {

enum class WriteOutcome { Written, Closed, Failed };

class LineOutput {
 public:
  // Writes all of the text or says why not: Closed when the reader has gone.
  using Sink = std::function<WriteOutcome(std::string_view text)>;
  static constexpr std::size_t kPieceSize = 64 * 1024;

  LineOutput(Sink sink, bool gather) : sink_(std::move(sink)), gather_(gather) {}

  // Whole lines only, from any thread. After a failure or a close nothing more is written.
  void write(std::string_view line);
  // Writes what is held; from any thread.
  void flush();
  // flush(), and nothing is written after it: the process is about to end mid-batch, and no
  // line may be cut by that end.
  void flushLast();

  bool failed() const { return failed_; }
  bool closed() const { return closed_; }

 private:
  void writeHeld();

  Sink sink_;
  const bool gather_;
  std::mutex mutex_;  // a flush from another thread never splits a line nor reorders pieces
  std::string held_;
  bool last_ = false;
  std::atomic<bool> failed_{false}, closed_{false};
};

}  // namespace getid::cli
