// The device client over a lossy link: inside the test's own network namespace, nftables drops
// a share of the packets toward the fake device while hundreds of lookups run at once. Every
// lookup must end, within its time limits, either with the right node ID or in the client's
// time-out form, and none may leave a descriptor behind.
#include "descriptors.h"
#include "lossy_link_batch.h"
#include "packet_loss.h"

namespace getid::test {
namespace {

constexpr const char* kDevice = "10.200.0.2";  // behind the lossy link
constexpr const char* kWarmUpDevice = "10.200.0.3";

struct Rate {
  const char* name;
  int percent;
  // Shares of the lookups that must find their ID; wide, as they ride on the kernel's
  // retransmission timers.
  double minFound, maxFound;
  // The share of the packets toward the device that nftables must have dropped.
  double minDropped, maxDropped;
  // Resets by the device's TCP stack: rare, and none where no packet gets through.
  std::size_t maxResets;
};

const Rate kRates[] = {
    {"FivePercent", 5, 0.90, 1.0, 0.02, 0.09, kLookups / 50},
    {"ThirtyPercent", 30, 0.05, 1.0, 0.24, 0.36, kLookups / 50},
    {"AllPackets", 100, 0.0, 0.0, 1.0, 1.0, 0},
};

void PrintTo(const Rate& rate, std::ostream* out) { *out << rate.percent << " % lost"; }

class LossyLink : public ClientTest, public ::testing::WithParamInterface<Rate> {
 protected:
  void SetUp() override { ASSERT_TRUE(inTestNetns()) << "must run inside support/run_in_netns"; }
};

TEST_P(LossyLink, EveryLookupEndsFoundOrTimedOutWithinItsBoundsAndLeaksNoDescriptor) {
  const Rate& rate = GetParam();
  const std::string base = std::string("http://") + kDevice + ":28889";

  ASSERT_TRUE(warmUpClient(kWarmUpDevice));
  const std::size_t descriptorsBefore = settledDescriptors();

  std::vector<std::optional<Ended>> batch;
  PacketLoss::Counts packets;
  std::size_t requestsReceived = 0;
  const auto batchStarted = Clock::now();
  {
    FakeDevice device(kDevice);
    device.setScenario(perLookupDevice());
    {
      PacketLoss loss(kDevice, rate.percent);
      batch = runBatch(kDevice, kLookups, kInFlight, batchLimit());
      packets = loss.counts();
    }
    requestsReceived = device.requests().size();
  }
  const auto batchTook = Clock::now() - batchStarted;
  const std::size_t descriptorsAfter = descriptorsAfterRun(descriptorsBefore);

  const BatchOutcomes outcomes(batch, base);
  outcomes.print(std::to_string(rate.percent) + " % lost", batch.size(),
                 "descriptors " + std::to_string(descriptorsBefore) + " before, " +
                     std::to_string(descriptorsAfter) + " after; packets toward the device " +
                     std::to_string(packets.seen) + ", dropped " + std::to_string(packets.dropped) +
                     "; requests received " + std::to_string(requestsReceived) + "; batch " +
                     ms(batchTook));
  outcomes.expectEveryLookupEndedWithinItsBounds(kLookups);
  EXPECT_GE(outcomes.found.count, static_cast<std::size_t>(rate.minFound * kLookups));
  EXPECT_LE(outcomes.found.count, static_cast<std::size_t>(rate.maxFound * kLookups));
  EXPECT_LE(outcomes.signinReset.count + outcomes.nodeInfoReset.count, rate.maxResets);

  // The link really lost about the share it was set to.
  ASSERT_GT(packets.seen, 0u);
  const double droppedShare = static_cast<double>(packets.dropped) / static_cast<double>(packets.seen);
  EXPECT_GE(droppedShare, rate.minDropped) << packets.dropped << " of " << packets.seen;
  EXPECT_LE(droppedShare, rate.maxDropped) << packets.dropped << " of " << packets.seen;
  if (rate.percent == 100) {
    EXPECT_EQ(requestsReceived, 0u) << "a request crossed a dead link";
  }

  // The device closed its ends, so the pool must have let go of every idle connection to it.
  EXPECT_EQ(descriptorsAfter, descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(Rates, LossyLink, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<Rate>& info) { return info.param.name; });

}  // namespace
}  // namespace getid::test
