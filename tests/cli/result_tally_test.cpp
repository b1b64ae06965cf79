#include "result_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress.h"

namespace getid::cli {
namespace {

using namespace std::chrono_literals;

ResultTally tally(std::size_t total, std::size_t found, std::size_t failed, std::size_t noAnswer,
                  std::size_t saveFailed = 0) {
  ResultTally t;
  t.total = total;
  t.found = found;
  t.failed = failed;
  t.noAnswer = noAnswer;
  t.saveFailed = saveFailed;
  return t;
}

TEST(ResultTally, ProgressAndSummaryTexts) {
  struct Case {
    ResultTally tally;
    std::chrono::duration<double> elapsed;
    const char* progress;
    const char* summary;
  };
  const std::vector<Case> cases = {
      // No ETA before the first result, nor after the last.
      {tally(254, 0, 0, 0), 0.04s, "0/254 done, 0 found, 0 failed, 0.0 s", "0 found, 0 failed, 0 no answer in 0.0 s"},
      {tally(254, 2, 1, 124), 2.54s, "127/254 done, 2 found, 125 failed, 2.5 s, ETA 2.5 s",
       "2 found, 1 failed, 124 no answer in 2.5 s"},
      {tally(100, 10, 0, 0), 12s, "10/100 done, 10 found, 0 failed, 12 s, ETA 108 s",
       "10 found, 0 failed, 0 no answer in 12 s"},
      {tally(3, 2, 1, 0, 1), 0.3s, "3/3 done, 2 found, 1 failed, 0.3 s", "2 found, 1 failed, 0 no answer in 0.3 s; 1 not saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(progressText(c.tally, c.elapsed), c.progress);
    EXPECT_EQ(summaryText(c.tally, c.elapsed), c.summary);
  }
}

TEST(ResultTally, NoAnswerIsAFailedConnectOrATimeOut) {
  struct Case {
    const char* message;
    bool noAnswer;
  };
  const std::vector<Case> cases = {
      {"Post \"http://10.0.0.1:28889/api/signin\": connect: Connection refused", true},
      {"Post \"http://10.0.0.1:28889/api/signin\": connect: no answer within 5 seconds", true},
      {"Post \"http://10.0.0.1:28889/api/signin\": deadline exceeded (time limit of the client exceeded while "
       "awaiting response headers)",
       true},
      {"Get \"http://10.0.0.1:28889/api/node/info\": deadline exceeded (time limit of the lookup exceeded)", true},
      {"401 Unauthorized", false},
      {"Get \"http://10.0.0.1:28889/api/node/info\": unexpected EOF", false},
      {"invalid character 'x' looking for beginning of value", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(isNoAnswer(Error{c.message}), c.noAnswer);
  }
}

TEST(ProgressLine, RedrawsInPlaceAndBlanksWhatALongerTextLeft) {
  std::vector<std::string> written;
  ProgressLine line(true, [&](std::string_view text) { written.emplace_back(text); });
  line.update(tally(1000, 0, 0, 0), true);
  line.update(tally(1000, 1, 0, 0));  // within 100 ms and not the last: skipped
  line.update(tally(1000, 0, 0, 1000), true);
  line.clear();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_TRUE(written[0].starts_with("\r0/1000 done, 0 found, 0 failed, ")) << written[0];
  EXPECT_TRUE(written[1].starts_with("\r1000/1000 done, 0 found, 1000 failed, ")) << written[1];
  EXPECT_EQ(written[2], "\r" + std::string(written[1].size() - 1, ' ') + "\r");

  std::vector<std::string> none;
  ProgressLine disabled(false, [&](std::string_view text) { none.emplace_back(text); });
  disabled.update(tally(1, 1, 0, 0), true);
  disabled.clear();
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace getid::cli
