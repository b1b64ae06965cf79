// The built getid-cli when things go wrong around it: a full disk under --save, a kill in the
// middle of a batch, a reader that goes away, Ctrl-C. Fake devices on private addresses of the
// test network namespace.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fake_device.h"
#include "lookup_outcome.h"
#include "png_writer.h"
#include "save_png_checks.h"
#include "test_support.h"

namespace getid::cli {
namespace {

using namespace std::chrono_literals;
using test::CliInvocation;
using test::CliRun;
using tools::FakeDevice;

namespace fs = std::filesystem;

class CliFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(getid::test::inTestNetns()) << "not inside the test network namespace (GETID_IN_NETNS=1)";
  }
  // Each run gets this test's own home, so no real preferences file is ever read.
  CliRun cli(CliInvocation invocation) {
    invocation.extraEnvironment.push_back("HOME=" + home_.path().string());
    invocation.extraEnvironment.push_back("XDG_DATA_HOME=" + (home_.path() / "share").string());
    return test::runCli(invocation);
  }

 private:
  getid::test::TempDir home_;
};

std::unique_ptr<FakeDevice> device(const std::string& address, const std::string& nodeId,
                                   std::chrono::milliseconds delay = 0ms) {
  auto fake = std::make_unique<FakeDevice>(address);
  auto inner = tools::standardDevice(nodeId, "X");
  fake->setScenario([inner, delay](const tools::RecordedRequest& request) {
    tools::Reply reply = inner(request);
    reply.delay = delay;
    return reply;
  });
  return fake;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A small disk of the test's own: a tmpfs in a mount namespace of this process, which the CLI
// started from it shares; unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    mounted_ = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Fills the disk so that `pages` pages stay free: that many one-page files can still be made.
  void fillLeaving(int pages) {
    std::vector<fs::path> reserved;
    for (int i = 0; i < pages; ++i) {
      reserved.push_back(at_ / ("reserve-" + std::to_string(i)));
      std::ofstream(reserved.back()) << 'r';
    }
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 1000 && filler.write(block.data(), block.size()); ++i) filler.flush();
    filler.close();
    for (const auto& path : reserved) fs::remove(path);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

// The QR codes of a batch saved into a disk with room for two: the third save reports the full
// disk for its address alone, the batch goes on with the next addresses (which find the disk
// full too), every line keeps the node ID, and no part or temporary file is left.
TEST_F(CliFaults, SaveIntoAFullDiskReportsItPerAddressAndGoesOn) {
  getid::test::TempDir dir;
  SmallDisk disk(dir.path());
  ASSERT_TRUE(disk.mounted()) << "needs root for a mount namespace: " << disk.error();
  disk.fillLeaving(2);
  std::vector<std::unique_ptr<FakeDevice>> devices;
  std::vector<std::string> args = {"--json", "--save", dir.path().string()};
  for (int i = 1; i <= 5; ++i) {
    const std::string address = "10.200.21." + std::to_string(i);
    devices.push_back(device(address, "DISK-NODE-" + std::to_string(i)));
    args.push_back(address);
  }

  const CliRun run = cli(CliInvocation{args});

  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 5u) << run.out;
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const std::string& line = got[static_cast<std::size_t>(i - 1)];
    const std::string id = "DISK-NODE-" + std::to_string(i);
    EXPECT_NE(line.find("\"nodeId\":\"" + id + "\""), std::string::npos) << line;
    if (i <= 2) {
      EXPECT_NE(line.find("\"png\":\"" + dir.path().generic_string() + "/" + id + ".png\""), std::string::npos)
          << line;
      EXPECT_EQ(getid::test::readFile(dir.path() / (id + ".png")),
                *encodePngBytes(*lookupOutcome("10.200.21." + std::to_string(i), "X", id).image));
    } else {
      EXPECT_NE(line.find("\"png\":null,\"saveError\":\"write " + dir.path().generic_string() + "/.getid-"),
                std::string::npos)
          << line;
      EXPECT_TRUE(line.ends_with(".part: No space left on device\"}")) << line;
    }
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"DISK-NODE-1.png", "DISK-NODE-2.png", "filler"}));
}

bool isTemporaryName(const std::string& name) {
  static const std::regex temporary(R"(\.getid-[0-9a-f]{16}\.part)");
  return std::regex_match(name, temporary);
}

// The node ID that a final name belongs to: "<ID>.png" or "<ID>-<n>.png" (the IDs here end in
// a letter, so a number at the end is the numbering's).
std::string idOfName(const std::string& name) {
  static const std::regex numbered(R"((.*?)(-[0-9]+)?\.png)");
  std::smatch match;
  return std::regex_match(name, match, numbered) ? match[1].str() : std::string();
}

// getid-cli --save killed with SIGKILL at random moments of a batch whose devices answer after a
// while: under a final name there is only ever a whole PNG of its node ID (each line that names
// one comes after it), and the only leftovers are the CLI's own temporary files.
TEST_F(CliFaults, AKilledSaveLeavesOnlyWholePngsAndItsOwnTemporaryFiles) {
  std::vector<std::unique_ptr<FakeDevice>> devices;
  std::map<std::string, std::string> pngOfId;
  std::vector<std::string> addresses;
  const std::vector<std::pair<std::string, int>> ids = {
      {"KILL-NODE-A", 40}, {"KILL-NODE-B", 10}, {"KILL-NODE-C", 70}, {"KILL-NODE-B", 30},
      {"KILL-NODE-E", 20}, {"KILL-NODE-F", 60}, {"KILL-NODE-G", 50}, {"KILL-NODE-H", 15}};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string address = "10.200.22." + std::to_string(i + 1);
    devices.push_back(device(address, ids[i].first, std::chrono::milliseconds(ids[i].second)));
    pngOfId[ids[i].first] = *encodePngBytes(*lookupOutcome(address, "X", ids[i].first).image);
    addresses.push_back(address);
  }
  const auto invocation = [&](const fs::path& folder) {
    std::vector<std::string> args = {"--jobs", "3", "--save", folder.string()};
    args.insert(args.end(), addresses.begin(), addresses.end());
    return CliInvocation{args};
  };

  // One whole batch first: every file saved, and how long a batch takes.
  getid::test::TempDir whole;
  const CliRun full = cli(invocation(whole.path()));
  ASSERT_EQ(full.exitCode, 0) << full.err;
  ASSERT_EQ(namesIn(whole.path()).size(), ids.size());
  const auto batchTime = std::chrono::duration_cast<std::chrono::microseconds>(full.elapsed);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, batchTime.count() * 6 / 5);
  int killed = 0, checked = 0, leftovers = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    getid::test::TempDir dir;
    CliInvocation killedRun = invocation(dir.path());
    killedRun.signal = SIGKILL;
    killedRun.signalAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(moment(random)));
    const CliRun got = cli(killedRun);
    if (got.termSignal == SIGKILL)
      ++killed;
    else
      ASSERT_EQ(got.exitCode, 0) << got.err;

    for (const std::string& name : namesIn(dir.path())) {
      SCOPED_TRACE(name);
      if (isTemporaryName(name)) {
        ++leftovers;
        continue;
      }
      const std::string id = idOfName(name);
      ASSERT_TRUE(pngOfId.contains(id)) << "not a name of this batch";
      EXPECT_EQ(getid::test::readFile(dir.path() / name), pngOfId[id]);
      getid::test::expectSavedQrCode(dir.path() / name, *lookupOutcome("10.200.22.1", "X", id).image, id);
      ++checked;
    }
    // Every line out is whole and names a file that is there.
    EXPECT_TRUE(got.out.empty() || got.out.ends_with('\n')) << got.out;
    for (const std::string& line : lines(got.out)) {
      const std::string path = line.substr(line.rfind('\t') + 1);
      EXPECT_TRUE(fs::exists(path)) << line;
    }
  }
  // Most moments fall inside the batch; the bound only guards against kills that all come late.
  EXPECT_GE(killed, 10);
  std::printf("kills injected 50, landed mid-batch %d, final PNGs checked %d, temporary files left %d\n",
              killed, checked, leftovers);
}

// A reader that goes away after the first line (`getid-cli ... | head -1`): the batch stops
// there, quietly, with the status the README gives; the devices after it are never asked.
TEST_F(CliFaults, AReaderThatGoesAwayEndsTheBatchQuietlyWith141) {
  std::vector<std::unique_ptr<FakeDevice>> devices;
  std::vector<std::string> addresses;
  for (int i = 1; i <= 6; ++i) {
    addresses.push_back("10.200.23." + std::to_string(i));
    devices.push_back(device(addresses.back(), "PIPE-NODE-" + std::to_string(i), 150ms));
  }
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool stderrOnTerminal;
  };
  const Case cases[] = {
      {"text", {}, false},
      {"json", {"--json"}, false},
      {"csv, whose header is the first line", {"--format", "csv"}, false},
      {"progress on a terminal", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t askedBefore = devices[4]->requests().size() + devices[5]->requests().size();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--jobs", "1"});
    args.insert(args.end(), addresses.begin(), addresses.end());
    CliInvocation invocation{args};
    invocation.stderrOnTerminal = c.stderrOnTerminal;
    invocation.closeOutputAfterLines = 1;
    const CliRun run = cli(invocation);
    EXPECT_EQ(run.termSignal, 0);
    EXPECT_EQ(run.exitCode, 141) << run.err;
    EXPECT_EQ(lines(run.out).size(), 1u) << run.out;
    if (c.stderrOnTerminal) {
      // Only the progress line, blanked at the end: no message, no summary.
      EXPECT_EQ(run.err.find("found, 0 failed, 0 no answer in"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("getid-cli"), std::string::npos) << run.err;
      EXPECT_TRUE(run.err.empty() || run.err.ends_with('\r')) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    // The line that found the pipe closed is the second or third; nothing starts after it.
    EXPECT_EQ(devices[4]->requests().size() + devices[5]->requests().size(), askedBefore);
  }
}

// Ctrl-C mid-batch ends the process by SIGINT (a shell shows 130), with only whole lines on
// standard output and only whole PNGs under final names.
TEST_F(CliFaults, CtrlCEndsByTheSignalWithOnlyWholeLines) {
  std::vector<std::unique_ptr<FakeDevice>> devices;
  std::vector<std::string> addresses;
  for (int i = 1; i <= 6; ++i) {
    addresses.push_back("10.200.24." + std::to_string(i));
    devices.push_back(device(addresses.back(), std::string("INT-NODE-") + char('A' + i - 1), 100ms));
  }
  getid::test::TempDir dir;
  std::vector<std::string> args = {"--jobs", "1", "--save", dir.path().string()};
  args.insert(args.end(), addresses.begin(), addresses.end());
  CliInvocation invocation{args};
  invocation.signal = SIGINT;
  invocation.signalAfter = 350ms;
  const CliRun run = cli(invocation);
  EXPECT_EQ(run.termSignal, SIGINT) << run.err;
  EXPECT_TRUE(run.out.ends_with('\n')) << run.out;
  const auto got = lines(run.out);
  EXPECT_LT(got.size(), 6u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string id = std::string("INT-NODE-") + char('A' + i);
    EXPECT_TRUE(got[i].starts_with(addresses[i] + "\t" + id + "\t")) << got[i];
    EXPECT_TRUE(got[i].ends_with("\t" + dir.path().generic_string() + "/" + id + ".png")) << got[i];
  }
  for (const std::string& name : namesIn(dir.path())) {
    if (isTemporaryName(name)) continue;
    const std::string id = idOfName(name);
    EXPECT_EQ(getid::test::readFile(dir.path() / name),
              *encodePngBytes(*lookupOutcome("10.200.24.1", "X", id).image)) << name;
  }
}

}  // namespace
}  // namespace getid::cli
