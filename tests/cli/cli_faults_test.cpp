// The built getid-cli when things go wrong around it: a full disk under --save, a kill in the
// middle of a batch, a reader that goes away, Ctrl-C. Fake devices on private addresses of the
// test network namespace.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fake_device.h"
#include "lookup_outcome.h"
#include "png_writer.h"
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

}  // namespace
}  // namespace getid::cli
