// The device client over a slow link. The fake device listens in a network namespace of its
// own, joined to the test's namespace by two tap devices and vde's hub and wirefilter, which
// holds back every packet in both directions (this kernel has no netem). Hundreds of lookups
// run at once; each must end within its bounds with the right node ID or in the client's
// time-out form, and none may leave a descriptor behind.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "descriptors.h"
#include "lossy_link_batch.h"
#include "packet_loss.h"

namespace getid::test {
namespace {

namespace fs = std::filesystem;

// The link's two ends: one tap in the test's namespace, one in the device's.
constexpr const char* kClientTap = "link-client";
constexpr const char* kDeviceTap = "link-device";
constexpr const char* kClientAddress = "10.201.0.1";
constexpr const char* kDevice = "10.201.0.2";
constexpr const char* kClientMac = "02:00:00:00:20:01";
constexpr const char* kDeviceMac = "02:00:00:00:20:02";
constexpr const char* kWarmUpDevice = "10.200.0.3";  // on the test namespace's own loopback
constexpr unsigned short kPort = 28889;

std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Runs a program to its end; throws with its output unless it exits with status 0.
void command(const std::vector<std::string>& argv) {
  const ProgramRun run = runProgram(argv);
  if (run.exitCode == 0) return;
  std::string line;
  for (const auto& word : argv) line += word + " ";
  throw std::runtime_error(line + "failed (" + std::to_string(run.exitCode) + "): " + run.output);
}

// A network namespace of its own, with only a loopback at first. It lasts while this object,
// or a socket or process in it, does.
class NetworkNamespace {
 public:
  NetworkNamespace() {
    // A thread's namespace is its own: the rest of the process stays where it is.
    std::thread([this] {
      if (::unshare(CLONE_NEWNET) == 0) fd_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    }).join();
    if (fd_ < 0) throw failure("a new network namespace");
    struct stat about {};
    ::fstat(fd_, &about);
    inode_ = about.st_ino;
  }
  ~NetworkNamespace() { ::close(fd_); }
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  int fd() const { return fd_; }
  ino_t inode() const { return inode_; }

  // Runs `work` on a thread inside the namespace: the sockets, threads and processes it makes
  // belong there. Rethrows what `work` throws.
  void run(const std::function<void()>& work) const {
    std::exception_ptr error;
    std::thread([&] {
      try {
        if (::setns(fd_, CLONE_NEWNET) != 0) throw failure("entering the namespace");
        work();
      } catch (...) {
        error = std::current_exception();
      }
    }).join();
    if (error) std::rethrow_exception(error);
  }

 private:
  int fd_ = -1;
  ino_t inode_ = 0;
};

// Whether any process on the machine still lives in the namespace of `inode`.
bool anyProcessIn(ino_t inode) {
  const std::string link = "net:[" + std::to_string(inode) + "]";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "ns" / "net", ec).string() == link) return true;
  }
  return false;
}

// A program that runs until this object ends it, in the network namespace `netns` (-1: this
// process's), its output going to `log`. Its standard input is a pipe that only this object
// holds, and the kernel kills it when the thread that started it ends, so it never outlives
// the test.
class Daemon {
 public:
  Daemon(const std::vector<std::string>& argv, int netns, const fs::path& log) : log_(log) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw failure("pipe");
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(125);
      ::setsid();
      if (netns >= 0 && ::setns(netns, CLONE_NEWNET) != 0) ::_exit(126);
      ::dup2(input[0], 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(out);
    input_ = input[1];
    if (pid_ < 0) throw failure("fork");
  }
  ~Daemon() {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(input_);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string log() const { return readFile(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// Polls `ready` every 20 ms for up to 5 s.
bool waitFor(const std::function<bool()>& ready) {
  const auto giveUp = Clock::now() + 5s;
  while (!ready()) {
    if (Clock::now() > giveUp) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The tap's end of the link: up, with its address and a fixed neighbour for the other end (no
// ARP on a slow link).
void configureTap(const char* tap, const char* mac, const char* address, const char* peer,
                  const char* peerMac) {
  command({"ip", "tuntap", "add", "dev", tap, "mode", "tap"});
  command({"ip", "link", "set", "dev", tap, "address", mac, "up"});
  command({"ip", "addr", "add", std::string(address) + "/24", "dev", tap});
  command({"ip", "neigh", "replace", peer, "lladdr", peerMac, "dev", tap, "nud", "permanent"});
}

bool hasCarrier(const char* tap) {
  return runProgram({"ip", "-o", "link", "show", "dev", tap}).output.find("LOWER_UP") !=
         std::string::npos;
}

// The slow link from the test's namespace to a device namespace: the hub on the test's tap,
// the wirefilter between the hub and the device's tap, delaying each packet by `delay` in
// wirefilter's form ("150+50": 100 to 200 ms) in each direction. Everything it started ends
// with it; the device namespace goes once the sockets in it are closed too.
class DelayedLink {
 public:
  explicit DelayedLink(const std::string& delay) {
    configureTap(kClientTap, kClientMac, kClientAddress, kDevice, kDeviceMac);
    deviceSide_.run([] {
      command({"ip", "link", "set", "lo", "up"});
      configureTap(kDeviceTap, kDeviceMac, kDevice, kClientAddress, kClientMac);
    });
    const fs::path hubSocket = dir_.path() / "hub";
    hub_.emplace(std::vector<std::string>{"vde_switch", "--hub", "--tap", kClientTap, "--sock",
                                          hubSocket.string()},
                 -1, dir_.path() / "hub.log");
    if (!waitFor([&] { return fs::exists(hubSocket / "ctl"); }))
      throw std::runtime_error("vde_switch did not start: " + hub_->log());
    filter_.emplace(std::vector<std::string>{"wirefilter", "-v",
                                             hubSocket.string() + ":tap://" + kDeviceTap, "-d", delay},
                    deviceSide_.fd(), dir_.path() / "filter.log");
    bool deviceTapUp = false;
    if (!waitFor([&] {
          deviceSide_.run([&] { deviceTapUp = hasCarrier(kDeviceTap); });
          return hasCarrier(kClientTap) && deviceTapUp;
        }))
      throw std::runtime_error("the link did not come up: " + hub_->log() + filter_->log());
  }
  ~DelayedLink() {
    filter_.reset();
    hub_.reset();
    runProgram({"ip", "link", "del", "dev", kClientTap});  // a persistent tap outlives its users
  }
  DelayedLink(const DelayedLink&) = delete;
  DelayedLink& operator=(const DelayedLink&) = delete;

  const NetworkNamespace& deviceSide() const { return deviceSide_; }
  bool running() const { return hub_->running() && filter_->running(); }
  std::string logs() const { return hub_->log() + filter_->log(); }

 private:
  TempDir dir_;
  NetworkNamespace deviceSide_;
  std::optional<Daemon> hub_, filter_;
};

// How long a TCP connection to the device takes to open: one round trip over the link. Nullopt
// when it did not open within 10 s, or `stop` came first.
std::optional<Clock::duration> roundTrip(const std::atomic<bool>& stop) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  ::inet_pton(AF_INET, kDevice, &to.sin_addr);
  const auto started = Clock::now();
  std::optional<Clock::duration> took;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int ready = 0;
    while (ready == 0 && !stop && Clock::now() - started < 10s) ready = ::poll(&wait, 1, 50);
    int error = 0;
    socklen_t size = sizeof error;
    if (ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
      took = Clock::now() - started;
  }
  ::close(fd);
  return took;
}

// Round trips measured while the batch runs, one every 100 ms.
class RoundTrips {
 public:
  RoundTrips()
      : thread_([this] {
          while (!stop_) {
            const auto took = roundTrip(stop_);
            std::lock_guard lock(mutex_);
            if (took) tally_.add(*took);
            else if (!stop_) ++failed_;
            if (!stop_) std::this_thread::sleep_for(100ms);
          }
        }) {}
  // Ends the measuring; the round trips measured, and how many did not come back within 10 s.
  std::pair<Tally, std::size_t> stop() {
    stop_ = true;
    thread_.join();
    return {tally_, failed_};
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Tally tally_;
  std::size_t failed_ = 0;
  std::thread thread_;
};

struct Delay {
  const char* name;
  const char* wirefilter;  // each direction's delay as wirefilter takes it
  Clock::duration leastOneWay;
  // The share of the lookups that must find their ID.
  double minFound, maxFound;
};

const Delay kDelays[] = {
    // Two round trips for the sign-in, one or two for the node information: well within both
    // bounds, also with the CPUs busy.
    {"150msWithJitter", "150+50", 100ms, 0.95, 1.0},
    // Not even the connection's handshake comes back within the sign-in bound.
    {"PastTheSigninBound", "2500+250", 2250ms, 0.0, 0.0},
};

void PrintTo(const Delay& delay, std::ostream* out) { *out << delay.wirefilter << " ms each way"; }

class SlowLink : public ClientTest, public ::testing::WithParamInterface<Delay> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "tap devices and network namespaces need root";
    for (const char* program : {"vde_switch", "wirefilter"}) {
      if (runProgram({"sh", "-c", std::string("command -v ") + program}).exitCode != 0)
        GTEST_SKIP() << program << " is missing (Debian's vde-switch and vde-wirefilter; "
                     << "scripts/install-deps test)";
    }
    // The test's own tap and addresses go into the namespace the launcher made for it.
    ASSERT_TRUE(inTestNetns()) << "must run inside support/run_in_netns";
  }
};

TEST_P(SlowLink, EveryLookupEndsFoundOrTimedOutWithinItsBoundsAndLeaksNoDescriptor) {
  const Delay& delay = GetParam();
  const std::string base = std::string("http://") + kDevice + ":" + std::to_string(kPort);

  ASSERT_TRUE(warmUpClient(kWarmUpDevice));
  const std::size_t descriptorsBefore = settledDescriptors();

  std::vector<std::optional<Ended>> batch;
  std::size_t requestsReceived = 0;
  Tally roundTrips;
  std::size_t roundTripsFailed = 0;
  ino_t deviceNamespace = 0;
  bool linkStayedUp = false;
  std::string linkLogs;
  const auto batchStarted = Clock::now();
  {
    DelayedLink link(delay.wirefilter);
    deviceNamespace = link.deviceSide().inode();
    const std::size_t descriptorsWithLink = openDescriptors();
    std::optional<FakeDevice> device;
    link.deviceSide().run([&] { device.emplace(kDevice, kPort); });
    device->setScenario(perLookupDevice());
    RoundTrips probe;
    batch = runBatch(kDevice, kLookups, kInFlight, batchLimit());
    std::tie(roundTrips, roundTripsFailed) = probe.stop();
    requestsReceived = device->requests().size();
    linkStayedUp = link.running();
    linkLogs = link.logs();
    // The device's closes cross the slow link too: it stays up until they have arrived.
    device.reset();
    waitFor([&] { return openDescriptors() <= descriptorsWithLink; });
  }
  const auto batchTook = Clock::now() - batchStarted;
  const std::size_t descriptorsAfter = settledDescriptors();

  const BatchOutcomes outcomes(batch, base);
  outcomes.print(std::string(delay.wirefilter) + " ms each way", batch.size(),
                 "round trips while it ran " + roundTrips.span() + " (" +
                     std::to_string(roundTrips.count) + " measured, " +
                     std::to_string(roundTripsFailed) + " not within 10 s); descriptors " +
                     std::to_string(descriptorsBefore) + " before, " +
                     std::to_string(descriptorsAfter) + " after; requests received " +
                     std::to_string(requestsReceived) + "; batch " + ms(batchTook));
  EXPECT_TRUE(linkStayedUp) << linkLogs;
  outcomes.expectEveryLookupEndedWithinItsBounds(kLookups);
  EXPECT_EQ(outcomes.signinReset.count + outcomes.nodeInfoReset.count, 0u)
      << "resets on a link that loses nothing";
  EXPECT_GE(outcomes.found.count, static_cast<std::size_t>(delay.minFound * kLookups));
  EXPECT_LE(outcomes.found.count, static_cast<std::size_t>(delay.maxFound * kLookups));

  // The delay was on the path: no round trip, and no lookup's two steps (at least three round
  // trips), came back sooner than the link allows.
  if (roundTrips.count) {
    EXPECT_GE(roundTrips.shortest, 2 * delay.leastOneWay);
  }
  if (outcomes.found.count) {
    EXPECT_GE(outcomes.found.shortest, 6 * delay.leastOneWay);
  }
  if (delay.maxFound == 0.0) {
    EXPECT_EQ(requestsReceived, 0u) << "a request arrived although no handshake could complete";
  }

  // Nothing that the link started lives on in the device's namespace, and the pool let go of
  // every connection.
  EXPECT_FALSE(anyProcessIn(deviceNamespace));
  EXPECT_EQ(descriptorsAfter, descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(Delays, SlowLink, ::testing::ValuesIn(kDelays),
                         [](const ::testing::TestParamInfo<Delay>& info) { return info.param.name; });

}  // namespace
}  // namespace getid::test
