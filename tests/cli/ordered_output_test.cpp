#include "ordered_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid::cli {
namespace {

TEST(OrderedOutput, WritesEachLineOnceAllEarlierOnesAreOut) {
  std::vector<std::string> written;
  OrderedOutput<std::string> output([&](std::size_t, std::string& line) { written.push_back(line); });

  output.complete(2, "c");
  output.complete(1, "b");
  EXPECT_TRUE(written.empty());  // 0 still missing
  EXPECT_EQ(output.waiting(), 2u);

  output.complete(0, "a");  // releases the two waiting behind it
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "c"}));

  output.complete(4, "e");
  EXPECT_EQ(written.size(), 3u);
  output.complete(3, "d");
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(output.written(), 5u);
  EXPECT_EQ(output.waiting(), 0u);
}

TEST(OrderedOutput, InOrderCompletionWritesAtOnceAndRepeatsAreIgnored) {
  std::vector<std::string> written;
  OrderedOutput<std::string> output([&](std::size_t, std::string& line) { written.push_back(line); });
  output.complete(0, "a");
  EXPECT_EQ(written.size(), 1u);
  output.complete(0, "again");
  output.complete(2, "c");
  output.complete(2, "c again");
  output.complete(1, "b");
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace getid::cli
