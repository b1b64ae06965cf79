#include "lookup_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "address.h"
#include "lookup_outcome.h"
#include "png_writer.h"
#include "qr_text.h"
#include "test_support.h"

namespace getid::cli {
namespace {

using namespace std::chrono_literals;
using device::DeviceIdentity;
using device::GetIdResult;

// A device client stand-in whose lookups finish only when the test says so.
class HeldLookups {
 public:
  device::LookupStarter lookup() {
    return [this](std::string address, std::function<void(GetIdResult)> done) {
      std::lock_guard lock(mutex_);
      pending_.push_back({std::move(address), std::move(done)});
      changed_.notify_all();
    };
  }
  // Waits until `count` lookups have been started; returns their addresses in start order.
  std::vector<std::string> waitForStarted(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return pending_.size() >= count; });
    std::vector<std::string> addresses;
    for (const auto& p : pending_) addresses.push_back(p.address);
    return addresses;
  }
  void finish(std::size_t started, GetIdResult result) {
    std::function<void(GetIdResult)> done;
    {
      std::lock_guard lock(mutex_);
      done = std::move(pending_.at(started).done);
    }
    done(std::move(result));
  }

 private:
  struct Pending {
    std::string address;
    std::function<void(GetIdResult)> done;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Pending> pending_;
};

// Output lines, readable from the test thread while the run goes on.
class Lines {
 public:
  std::function<void(const std::string&)> writer() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
      changed_.notify_all();
    };
  }
  std::vector<std::string> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return lines_.size() >= count; });
    return lines_;
  }
  std::vector<std::string> now() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

enum class Format { Text, Json };

RunSettings settings(int jobs, std::optional<std::filesystem::path> saveDir = {}, Format format = Format::Text) {
  RunSettings out;
  out.format = format == Format::Json ? OutputFormat::Json : OutputFormat::Text;
  out.saveDir = std::move(saveDir);
  out.jobs = jobs;
  return out;
}

RunSettings limited(int jobs, std::chrono::milliseconds lookupLimit) {
  RunSettings out = settings(jobs);
  out.lookupLimit = lookupLimit;
  return out;
}

GetIdResult identity(std::string nodeId, std::string oem = "X") {
  return DeviceIdentity{std::move(oem), std::move(nodeId)};
}

TEST(LookupRun, LinesLeaveInInputOrderAsSoonAsTheirPredecessorsAreDone) {
  HeldLookups device;
  Lines lines;
  const std::vector<std::string> inputs = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
  RunSummary summary;
  std::thread run([&] { summary = runLookups(inputs, settings(4), device.lookup(), lines.writer()); });

  ASSERT_EQ(device.waitForStarted(4).size(), 4u);
  device.finish(3, identity("D4"));
  device.finish(1, identity("D2"));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(lines.now().empty());  // the first is still out

  device.finish(0, identity("D1"));
  const auto firstTwo = lines.waitFor(2);
  ASSERT_EQ(firstTwo.size(), 2u);  // written before the batch ends
  EXPECT_EQ(firstTwo[0].substr(0, firstTwo[0].find('\t')), "10.0.0.1");
  EXPECT_EQ(firstTwo[1].substr(0, firstTwo[1].find('\t')), "10.0.0.2");

  device.finish(2, identity("D3"));
  run.join();
  const auto all = lines.now();
  ASSERT_EQ(all.size(), 4u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].rfind(inputs[i] + "\tD" + std::to_string(i + 1) + "\t", 0), 0u) << all[i];
  }
  EXPECT_EQ(summary.total, 4u);
  EXPECT_EQ(summary.failed, 0u);
}

TEST(LookupRun, NeverMoreThanJobsInFlight) {
  for (int jobs : {1, 3, 8}) {
    SCOPED_TRACE(jobs);
    std::atomic<int> inFlight = 0, most = 0;
    std::vector<std::thread> finishers;
    std::mutex finishersMutex;
    const device::LookupStarter lookup = [&](std::string address, std::function<void(GetIdResult)> done) {
      const int now = ++inFlight;
      for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::lock_guard lock(finishersMutex);
      finishers.emplace_back([&, address, done = std::move(done)] {
        // Each lookup lasts until the window has been full once, however slowly threads start
        // (under wine a thread can start later than a fixed pause lasts).
        for (const auto end = std::chrono::steady_clock::now() + 5s;
             most < jobs && std::chrono::steady_clock::now() < end;)
          std::this_thread::sleep_for(1ms);
        --inFlight;
        done(identity("ID-" + address));
      });
    };
    std::vector<std::string> inputs;
    for (int i = 1; i <= 30; ++i) inputs.push_back("10.0.1." + std::to_string(i));
    Lines lines;
    const RunSummary summary = runLookups(inputs, settings(jobs), lookup, lines.writer());
    for (auto& t : finishers) t.join();
    EXPECT_EQ(most.load(), jobs);
    EXPECT_EQ(summary.failed, 0u);
    const auto all = lines.now();
    ASSERT_EQ(all.size(), inputs.size());
    for (std::size_t i = 0; i < all.size(); ++i)
      EXPECT_EQ(all[i].rfind(inputs[i] + "\tID-" + inputs[i] + "\t", 0), 0u) << all[i];
  }
}

// The client's thread that brings a result starts the next lookup and writes the lines itself:
// the calling thread is not woken per result. The client answers only once the calling thread
// has gone to wait (its first tick has run): a result that comes while the calling thread is
// still starting the first lookups is, rightly, reported by it.
TEST(LookupRun, TheThreadThatFinishesALookupStartsTheNextAndWritesItsLine) {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::string, std::function<void(GetIdResult)>>> queued;
  std::vector<std::thread::id> starters;
  bool callerWaits = false;
  const device::LookupStarter lookup = [&](std::string address, std::function<void(GetIdResult)> done) {
    std::lock_guard lock(mutex);
    starters.push_back(std::this_thread::get_id());
    queued.emplace_back(std::move(address), std::move(done));
    changed.notify_all();
  };
  // One "client thread" answers every lookup, in start order, as the device client would.
  std::atomic<bool> ending = false;
  std::thread client([&] {
    for (;;) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return ending || (callerWaits && !queued.empty()); });
      if (queued.empty()) return;
      auto [address, done] = std::move(queued.front());
      queued.pop_front();
      lock.unlock();
      done(identity("ID-" + address));
    }
  });
  const auto clientId = client.get_id();
  std::vector<std::string> inputs;
  for (int i = 1; i <= 40; ++i) inputs.push_back("10.0.2." + std::to_string(i));
  std::vector<std::thread::id> writers;
  std::vector<std::string> lines;
  RunSettings withTick = settings(4);
  withTick.tick = [&] {
    std::lock_guard lock(mutex);
    callerWaits = true;
    changed.notify_all();
  };
  runLookups(inputs, withTick, lookup, [&](const std::string& line) {
    writers.push_back(std::this_thread::get_id());
    lines.push_back(line);
  });
  {
    std::lock_guard lock(mutex);
    ending = true;
  }
  changed.notify_all();
  client.join();
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(inputs[i] + "\tID-", 0), 0u) << lines[i];
  ASSERT_EQ(starters.size(), inputs.size());
  for (std::size_t i = 4; i < starters.size(); ++i) EXPECT_EQ(starters[i], clientId) << "lookup " << i;
  for (const auto& writer : writers) EXPECT_EQ(writer, clientId);
}

// A client that answers inside the start call: each answer starts the next lookup, which must
// not nest one call deeper per address.
TEST(LookupRun, LookupsThatFinishInsideTheirStartDoNotDeepenTheStack) {
  const device::LookupStarter lookup = [](std::string address, std::function<void(GetIdResult)> done) {
    done(identity("ID-" + address));
  };
  std::vector<std::string> inputs;
  for (int i = 0; i < 100'000; ++i)
    inputs.push_back("10." + std::to_string(i / 62'500) + "." + std::to_string(i / 250 % 250) + "." +
                     std::to_string(i % 250 + 1));
  std::size_t lines = 0;
  const RunSummary summary = runLookups(inputs, settings(16), lookup, [&](const std::string&) { ++lines; });
  EXPECT_EQ(summary.found, inputs.size());
  EXPECT_EQ(lines, inputs.size());
}

TEST(LookupRun, EveryInputGetsTheWindowsMessageOrOutcome) {
  struct Case {
    const char* name;
    std::string input;
    GetIdResult device;  // used only when the input passes the check
    std::string line;
  };
  const std::string nodeId = "ABCDEF123456";
  const std::vector<Case> cases = {
      {"empty", "", identity(nodeId), "\tIP address is empty\n"},
      {"white space", " \t\u3000", identity(nodeId), " \\t\u3000\tIP address is empty\n"},
      {"invalid", "192.168.001.020", identity(nodeId), "192.168.001.020\tInvalid IP address\n"},
      {"host name", "device.local", identity(nodeId), "device.local\tInvalid IP address\n"},
      {"public", "8.8.8.8", identity(nodeId), "8.8.8.8\tNot a private IP address\n"},
      {"loopback", "127.0.0.1", identity(nodeId), "127.0.0.1\tNot a private IP address\n"},
      {"device error", "10.0.0.7", std::unexpected(Error{"401 Unauthorized"}),
       "10.0.0.7\tFailed to get ID: 401 Unauthorized\n"},
      {"empty node ID", "10.0.0.8", identity(""), "10.0.0.8\tFailed to generate QR code: no data to encode\n"},
      {"trimmed, typed form kept", " FD00::1\u00a0", identity(nodeId),
       " FD00::1\u00a0\t" + nodeId + "\t" + nodeId + "\t[web console]: http://[FD00::1]:28889  [password]:123456\n"},
      {"binding link", "10.0.0.9", identity(nodeId, "Tolvane"),
       "10.0.0.9\t" + nodeId + "\thttps://bind.tolvane.com/antbind?device_id=" + nodeId +
           "\t[web console]: http://10.0.0.9:28889  [password]:123456\n"},
  };
  std::vector<std::string> inputs;
  for (const auto& c : cases) inputs.push_back(c.input);

  std::vector<std::string> looked;
  const device::LookupStarter lookup = [&](std::string address, std::function<void(GetIdResult)> done) {
    looked.push_back(address);
    for (const auto& c : cases)
      if (trimWhiteSpace(c.input) == address) return done(c.device);
    done(std::unexpected(Error{"unexpected address " + address}));
  };
  Lines lines;
  const RunSummary summary = runLookups(inputs, settings(2), lookup, lines.writer());
  const auto all = lines.now();
  ASSERT_EQ(all.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(all[i], cases[i].line);
  }
  EXPECT_EQ(summary.failed, 8u);
  // Only checked addresses reach the device, trimmed but as typed.
  EXPECT_EQ(looked, (std::vector<std::string>{"10.0.0.7", "10.0.0.8", "FD00::1", "10.0.0.9"}));
}

TEST(LookupRun, SavedCodesAreTheWindowsPngAndAFailedSaveKeepsTheLookup) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "out");
  const device::LookupStarter lookup = [](std::string address, std::function<void(GetIdResult)> done) {
    done(identity(address == "10.0.0.3" ? "OTHER" : "SAME", "Tolvane"));
  };
  Lines lines;
  const RunSummary saved =
      runLookups({"10.0.0.1", "10.0.0.2", "10.0.0.3"}, settings(4, dir.path() / "out", Format::Json), lookup, lines.writer());
  EXPECT_TRUE(saved.allSucceeded());
  const auto all = lines.now();
  ASSERT_EQ(all.size(), 3u);
  const std::string out = (dir.path() / "out").generic_string();
  EXPECT_NE(all[0].find(",\"png\":\"" + out + "/SAME.png\"}"), std::string::npos) << all[0];
  EXPECT_NE(all[1].find(",\"png\":\"" + out + "/SAME-2.png\"}"), std::string::npos) << all[1];
  EXPECT_NE(all[2].find(",\"png\":\"" + out + "/OTHER.png\"}"), std::string::npos) << all[2];

  std::ifstream file(dir.path() / "out" / "SAME-2.png", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const LookupOutcome outcome = lookupOutcome("10.0.0.2", "Tolvane", "SAME");
  EXPECT_EQ(bytes.str(), *encodePngBytes(*outcome.image));

  // A save that fails is counted on its own, and the line still carries the node ID.
  test::writeFile(dir.path() / "file", "in the way");
  Lines failedLines;
  const RunSummary failed =
      runLookups({"10.0.0.1"}, settings(1, dir.path() / "file"), lookup, failedLines.writer());
  EXPECT_EQ(failed.found, 1u);
  EXPECT_EQ(failed.saveFailed, 1u);
  EXPECT_FALSE(failed.allSucceeded());
  EXPECT_EQ(failedLines.now(),
            (std::vector<std::string>{"10.0.0.1\tSAME\thttps://bind.tolvane.com/antbind?device_id=SAME\t" +
                                      consoleLine("10.0.0.1", "SAME") + "\tcreate folder " +
                                      (dir.path() / "file").generic_string() + ": Not a directory\n"}));
}

TEST(LookupRun, NumberedSaveNamesFollowTheInputNotTheFinish) {
  test::TempDir dir;
  HeldLookups device;
  Lines lines;
  std::thread run([&] {
    runLookups({"10.0.0.1", "10.0.0.2"}, settings(2, dir.path()), device.lookup(), lines.writer());
  });
  ASSERT_EQ(device.waitForStarted(2).size(), 2u);
  device.finish(1, identity("TWIN"));
  device.finish(0, identity("TWIN"));
  run.join();
  const std::string folder = dir.path().generic_string();
  const auto all = lines.now();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].ends_with("\t" + folder + "/TWIN.png\n")) << all[0];
  EXPECT_TRUE(all[1].ends_with("\t" + folder + "/TWIN-2.png\n")) << all[1];
}

TEST(LookupRun, ALookupPastTheLimitIsReportedAndItsSlotGoesToTheNext) {
  HeldLookups device;
  Lines lines;
  RunSummary summary;
  const RunSettings limit = limited(1, 100ms);
  std::thread run([&] {
    summary = runLookups({"10.0.0.1", "fd00::2"}, limit, device.lookup(), lines.writer());
  });
  // Neither lookup is ever answered in time; the second starts once the first has run out.
  EXPECT_EQ(device.waitForStarted(2), (std::vector<std::string>{"10.0.0.1", "fd00::2"}));
  run.join();
  // The late answer of an abandoned lookup changes nothing.
  device.finish(0, identity("LATE"));
  device.finish(1, identity("LATE"));
  EXPECT_EQ(lines.now(),
            (std::vector<std::string>{
                "10.0.0.1\tFailed to get ID: Get \"http://10.0.0.1:28889/api/node/info\": deadline exceeded "
                "(time limit of the lookup exceeded)\n",
                "fd00::2\tFailed to get ID: Get \"http://fd00::2:28889/api/node/info\": deadline exceeded "
                "(time limit of the lookup exceeded)\n"}));
  EXPECT_EQ(summary.noAnswer, 2u);
}

TEST(LookupRun, AnAnswerInsideTheLimitIsKept) {
  HeldLookups device;
  Lines lines;
  std::thread run([&] { runLookups({"10.0.0.1"}, limited(1, 10s), device.lookup(), lines.writer()); });
  ASSERT_EQ(device.waitForStarted(1).size(), 1u);
  device.finish(0, identity("IN-TIME-1"));
  run.join();
  ASSERT_EQ(lines.now().size(), 1u);
  EXPECT_EQ(lines.now()[0].rfind("10.0.0.1\tIN-TIME-1\t", 0), 0u) << lines.now()[0];
}

TEST(LookupRun, ProgressFollowsEveryFinishedInputAndTellsTheKinds) {
  const device::LookupStarter lookup = [](std::string address, std::function<void(GetIdResult)> done) {
    if (address == "10.0.0.1") return done(identity("FOUND-1"));
    if (address == "10.0.0.2")
      return done(std::unexpected(Error{"Post \"http://10.0.0.2:28889/api/signin\": connect: Connection refused"}));
    if (address == "10.0.0.3")
      return done(std::unexpected(Error{"Post \"http://10.0.0.3:28889/api/signin\": deadline exceeded (time "
                                        "limit of the client exceeded while awaiting response headers)"}));
    done(std::unexpected(Error{"401 Unauthorized"}));
  };
  std::vector<std::size_t> done;
  Lines lines;
  const RunSummary summary =
      runLookups({"10.0.0.1", "x", "10.0.0.2", "10.0.0.3", "10.0.0.4"}, settings(1), lookup, lines.writer(),
                 [&](const ResultTally& tally) { done.push_back(tally.done()); });
  EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(summary.total, 5u);
  EXPECT_EQ(summary.found, 1u);
  EXPECT_EQ(summary.noAnswer, 2u);  // refused, timed out
  EXPECT_EQ(summary.failed, 2u);    // invalid input, error answer
  EXPECT_FALSE(summary.allSucceeded());
}

}  // namespace
}  // namespace getid::cli
