#include "repeated_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace getid::cli {
namespace {

TEST(RepeatedAddresses, SaysAtEachStartWhetherTheSameDeviceComesAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    // The lookups in start order (checked addresses), and the answer expected for each.
    std::vector<std::pair<std::string, bool>> starts;
  };
  const Case cases[] = {
      {"all different", {"10.0.0.1", "10.0.0.2"}, {{"10.0.0.1", false}, {"10.0.0.2", false}}},
      {"three times", {"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.1"},
       {{"10.0.0.1", true}, {"10.0.0.2", false}, {"10.0.0.1", true}, {"10.0.0.1", false}}},
      {"two spellings, each twice, count together", {"10.0.0.1", " 10.0.0.1", "10.0.0.1", " 10.0.0.1"},
       {{"10.0.0.1", true}, {"10.0.0.1", true}, {"10.0.0.1", true}, {"10.0.0.1", false}}},
      {"two spellings, once each, are not matched", {"10.0.0.1", "10.0.0.1 "},
       {{"10.0.0.1", false}, {"10.0.0.1", false}}},
      {"an invalid input twice", {"nonsense", "nonsense", "10.0.0.1"}, {{"10.0.0.1", false}}},
      {"a start beyond the count", {"10.0.0.1", "10.0.0.1"},
       {{"10.0.0.1", true}, {"10.0.0.1", false}, {"10.0.0.1", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RepeatedAddresses repeats(c.inputs);
    for (std::size_t i = 0; i < c.starts.size(); ++i)
      EXPECT_EQ(repeats.comesAgain(c.starts[i].first), c.starts[i].second) << "start " << i;
  }
}

}  // namespace
}  // namespace getid::cli
