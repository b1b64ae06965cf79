// getid-fake-device: a well-behaved device to try the window or the CLI against by hand.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "fake_device.h"

namespace {

// Runs a fake device from the command line until SIGINT or SIGTERM arrives. The options are parsed
// first, then main blocks the stop signals, starts the device, replaces its scenario and sleeps in
// sigwait while the device's own thread serves requests. Leaving the try block destroys the
// device, which stops and joins that thread. The exit code is 2 after a usage problem or a help
// request, 1 after an exception and 0 after a stop signal.
constexpr const char* kUsage =
    "usage: getid-fake-device [--listen ADDRESS] [--port N] [--node-id ID] [--oem NAME]\n"
    "                         [--password P] [--delay MS]\n";

struct Options {
  std::string listen = "127.0.0.1";
  // Port and password repeat the defaults declared in fake_device.h; change both places together.
  unsigned short port = 28889;
  std::string nodeId = "2f9c41d7e8a6b035";
  std::string oem = "Tolvane";
  std::string password = "870293";
  long delayMs = 0;
};

// Succeeds only if the whole text is a number that fits the type: for a port, "80x" fails on the
// leftover x and "70000" on the range. The first case has already written 80 to `out`, so callers
// must check the result.
template <class Number>
bool parseNumber(std::string_view text, Number& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

// False means print the usage and stop, for help as well as for errors. A repeated option keeps
// its last value.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") return false;
    if (i + 1 >= argc) {
      std::cerr << "getid-fake-device: " << flag << " needs a value\n";
      return false;
    }
    const std::string_view value = argv[++i];
    bool ok = true;
    if (flag == "--listen") options.listen = value;
    else if (flag == "--port") ok = parseNumber(value, options.port);
    else if (flag == "--node-id") options.nodeId = value;
    else if (flag == "--oem") options.oem = value;
    else if (flag == "--password") options.password = value;
    else if (flag == "--delay") ok = parseNumber(value, options.delayMs) && options.delayMs >= 0;
    else {
      std::cerr << "getid-fake-device: unknown option " << flag << "\n";
      return false;
    }
    if (!ok) {
      std::cerr << "getid-fake-device: bad value for " << flag << ": " << value << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }

  // Blocked before the server thread starts, so only sigwait below sees them; a shell that
  // starts us in the background ignores SIGINT, and an ignored signal never reaches sigwait.
  signal(SIGINT, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    getid::tools::FakeDevice device(options.listen, options.port);
    auto standard = getid::tools::standardDevice(options.nodeId, options.oem, options.password);
    const std::chrono::milliseconds delay(options.delayMs);
    device.setScenario([standard, delay](const getid::tools::RecordedRequest& request) {
      auto reply = standard(request);
      // Set on whatever reply comes back, so the 401, 404 and 405 answers are delayed too.
      reply.delay = delay;
      return reply;
    });
    // Request lines only: the sign-in body carries the password.
    device.setRequestLog([](const getid::tools::RecordedRequest& request) {
      std::fprintf(stderr, "[connection %d] %s %s %s\n", request.connection, request.method.c_str(),
                   request.target.c_str(), request.version.c_str());
    });
    std::printf("getid-fake-device: listening on %s (node ID %s, OEM %s); Ctrl+C stops\n",
                device.baseUrl().c_str(), options.nodeId.c_str(), options.oem.c_str());
    // Piped output is block-buffered, so without the flush a reader would not see this line while
    // sigwait blocks.
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
  } catch (const std::exception& e) {
    std::cerr << "getid-fake-device: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
