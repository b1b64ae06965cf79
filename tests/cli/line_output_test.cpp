/*
 * Drives LineOutput with a recording sink instead of a real descriptor, to pin down when text is
 * handed on and when it stops. Without gathering each line goes out at once; with it, text is held
 * until a piece is full or a flush comes. Scripted outcomes let the tests play a closed reader or
 * a failed write.
 */
#include "line_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid::cli {
namespace {

// Records each piece the output hands on, answering with the outcomes it is given in turn.
struct Sink {
  std::vector<std::string> pieces;
  // The answers in call order; left empty, every write succeeds.
  std::vector<WriteOutcome> outcomes;
  // The returned function holds `this`, so the Sink must outlive the LineOutput using it and stay
  // where it is; the tests declare it first.
  LineOutput::Sink function() {
    return [this](std::string_view text) {
      pieces.emplace_back(text);
      // The piece is already recorded, so the first call reads outcomes[0]; calls past the end of
      // the list answer Written.
      return pieces.size() <= outcomes.size() ? outcomes[pieces.size() - 1] : WriteOutcome::Written;
    };
  }
};

TEST(LineOutput, ATerminalGetsEachLineAtOnceAFileGetsPieces) {
  struct Case {
    const char* name;
    bool gather;
    std::vector<std::string> beforeFlush;
  };
  const Case cases[] = {
      {"terminal", false, {"a\n", "b\n"}},
      {"file or pipe", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sink sink;
    LineOutput out(sink.function(), c.gather);
    out.write("a\n");
    out.write("b\n");
    EXPECT_EQ(sink.pieces, c.beforeFlush);
    out.flush();
    EXPECT_EQ(sink.pieces, c.gather ? std::vector<std::string>{"a\nb\n"} : c.beforeFlush);
    out.flush();  // nothing held: no empty write
    EXPECT_EQ(sink.pieces.size(), c.gather ? 1u : 2u);
  }
}

TEST(LineOutput, AFullPieceGoesOutWithoutAFlush) {
  Sink sink;
  LineOutput out(sink.function(), true);
  const std::string line(1000, 'x');
  std::size_t written = 0;
  // Each round adds 1001 bytes, and the loop ends with the write that makes the first piece go
  // out.
  while (sink.pieces.empty()) {
    out.write(line + "\n");
    written += line.size() + 1;
  }
  ASSERT_EQ(sink.pieces.size(), 1u);
  EXPECT_EQ(sink.pieces[0].size(), written);
  EXPECT_GE(written, LineOutput::kPieceSize);
  // Together with the check above, this puts the hand-over at the first write that reaches
  // kPieceSize, so the excess is at most 1000 bytes. The piece holds all that was written, so no
  // line is split.
  EXPECT_LT(written, LineOutput::kPieceSize + line.size() + 1);
}

TEST(LineOutput, AfterAClosedReaderOrAFailureNothingMoreIsWritten) {
  for (const WriteOutcome outcome : {WriteOutcome::Closed, WriteOutcome::Failed}) {
    SCOPED_TRACE(outcome == WriteOutcome::Closed ? "closed" : "failed");
    Sink sink;
    sink.outcomes = {outcome};
    LineOutput out(sink.function(), true);
    out.write("a\n");
    out.flush();
    EXPECT_EQ(out.closed(), outcome == WriteOutcome::Closed);
    EXPECT_EQ(out.failed(), outcome == WriteOutcome::Failed);
    // Written after the outcome is known: the line must be dropped, not held for the next flush.
    out.write("b\n");
    out.flush();
    EXPECT_EQ(sink.pieces, std::vector<std::string>{"a\n"});
  }
}

TEST(LineOutput, TheLastFlushWritesWhatIsHeldAndEndsTheOutput) {
  Sink sink;
  LineOutput out(sink.function(), true);
  out.write("a\n");
  // Ends the output without marking it closed or failed, so "b\n" is dropped although no write
  // went wrong.
  out.flushLast();
  out.write("b\n");
  out.flush();
  EXPECT_EQ(sink.pieces, std::vector<std::string>{"a\n"});
  EXPECT_FALSE(out.closed());
  EXPECT_FALSE(out.failed());
}

}  // namespace
}  // namespace getid::cli
