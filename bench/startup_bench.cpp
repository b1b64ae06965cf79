// Start-up to the first painted window, and resident memory once started: the getid window
// against a bare Qt window with as many widgets (bare_window.cpp), both on Qt's headless
// "offscreen" platform and measured from outside. With --windows-build, also the Windows getid.exe against the same bare
// window built the same way (--windows-bare), both under wine on the X display of DISPLAY, in
// the wine prefix --wine-prefix, whose server the caller keeps running.
//
// With the toolkit's widget-painting log category on, the repaint manager reports each region
// it hands to the window's backing store ("Flushing QRegion(...) of ..."), just before the
// flush. The first such line is the first paint; neither program needs a hook of its own.
// Wine passes no QT_* variable on to a Windows program but makes WINEQT_* ones into them, and the
// Windows build logs to standard error only when told to.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "ratio_table.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPaintLimit = 10s;
// Long enough for the event loop to fall idle after the first frame.
constexpr auto kSettle = 300ms;
// Starts timed per repetition; the first start of each is not timed (page cache, storage folder).
constexpr int kStarts = 8;
constexpr std::string_view kFlushLine = "qt.widgets.painting: Flushing QRegion(";

// A home, data, config and runtime folder of our own, and a working folder to start in.
struct Sandbox {
  std::filesystem::path root;

  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "getid-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(root / "work");
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::vector<std::string> environment() const {
    return {"HOME=" + root.string(),
            "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
            "USERPROFILE=" + root.string(),
            "QT_QPA_PLATFORM=offscreen",
            // The repaint manager logs at info level; no other category is switched on, and
            // the line format is fixed whatever the caller's environment says.
            "QT_LOGGING_RULES=qt.widgets.painting.info=true",
            "QT_MESSAGE_PATTERN=%{category}: %{message}"};
  }
};

// Reads the child's standard error until the first flushed frame is reported; false when it
// ends or stays silent for too long.
bool waitForFirstPaint(int stderrFd) {
  std::string seen;
  const auto giveUp = Clock::now() + kPaintLimit;
  while (Clock::now() < giveUp) {
    pollfd ready{stderrFd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(stderrFd, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(got));
    if (seen.find(kFlushLine) != std::string::npos) return true;
  }
  return false;
}

struct Start {
  bool painted = false;
  double secondsToPaint = 0;
  double residentBytes = 0;
};

// Starts the program, times it to its first paint, lets it settle and reads its resident set,
// then kills it.
Start startOnce(const std::vector<std::string>& command, const std::string& work,
                const std::vector<std::string>& environment, bool sizeAfterwards) {
  Start start;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return start;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(work);
  const auto started = Clock::now();
  const pid_t pid = getid::bench::spawnChild(command, -1, pipeFds[1], environment);
  std::filesystem::current_path(previous);
  ::close(pipeFds[1]);
  start.painted = pid > 0 && waitForFirstPaint(pipeFds[0]);
  start.secondsToPaint = std::chrono::duration<double>(Clock::now() - started).count();
  if (start.painted && sizeAfterwards) {
    std::this_thread::sleep_for(kSettle);
    start.residentBytes = getid::bench::residentBytes(pid);
  }
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    getid::bench::waitForExit(pid);
  }
  ::close(pipeFds[0]);
  return start;
}

std::vector<std::string> wineEnvironment(const std::string& prefix) {
  return {"WINEPREFIX=" + prefix,
          "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
          "WINEQT_LOGGING_RULES=qt.widgets.painting.info=true",
          "WINEQT_MESSAGE_PATTERN=%{category}: %{message}",
          "WINEQT_FORCE_STDERR_LOGGING=1"};
}

// Programs under wine (the ones with an environment of their own) are not sized: their resident
// set is shared out between wine's loader and its server. That also spares the settling time.
void startToFirstPaint(benchmark::State& state, std::vector<std::string> command,
                       std::vector<std::string> extraEnvironment) {
  const bool sized = extraEnvironment.empty();
  std::string program;  // for messages: the whole command, wine's included
  for (const std::string& word : command) program += (program.empty() ? "" : " ") + word;
  const Sandbox sandbox;
  std::vector<std::string> environment = sandbox.environment();
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  const std::string work = (sandbox.root / "work").string();
  // The first start also fills the page cache and makes the storage folder: not what we track.
  if (!startOnce(command, work, environment, sized).painted)
    return state.SkipWithError(("no first paint from " + program).c_str());
  double residentSum = 0;
  for (auto _ : state) {
    const Start start = startOnce(command, work, environment, sized);
    if (!start.painted) return state.SkipWithError(("no first paint from " + program).c_str());
    state.SetIterationTime(start.secondsToPaint);
    residentSum += start.residentBytes;
  }
  if (sized) state.counters["rss_bytes"] = residentSum / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the programs start in a working folder of their own.
  const std::string build =
      std::filesystem::absolute(getid::bench::flagValue(argc, argv, "build", "build-bench"));
  const std::string bare = build + "/bench/getid-bench-bare-window";
  // The label at the size of our window is the baseline; at its own size it shows what the
  // window's 600 x 800 pixels alone cost.
  struct Program {
    std::string name;
    std::vector<std::string> command, environment;
  };
  std::vector<Program> programs = {{"startup/getid_window", {build + "/app/getid"}, {}},
                                   {"startup/bare_qt_window_600x800", {bare, "600", "800"}, {}},
                                   {"startup/bare_qt_window_own_size", {bare}, {}}};
  const std::string windowsBuild = getid::bench::flagValue(argc, argv, "windows-build", "");
  if (!windowsBuild.empty()) {
    const std::string wine = "/usr/lib/wine/wine64";
    const std::vector<std::string> environment = wineEnvironment(
        std::filesystem::absolute(getid::bench::flagValue(argc, argv, "wine-prefix", windowsBuild + "/wine")));
    const std::string windowsBare = std::filesystem::absolute(getid::bench::flagValue(
        argc, argv, "windows-bare", windowsBuild + "/bench/getid-bench-bare-window.exe"));
    programs.push_back({"startup_windows/getid_exe",
                        {wine, std::filesystem::absolute(windowsBuild + "/app/getid.exe")}, environment});
    programs.push_back({"startup_windows/bare_qt_window_600x800", {wine, windowsBare, "600", "800"}, environment});
  }
  for (const auto& [name, command, environment] : programs)
    benchmark::RegisterBenchmark(name.c_str(), startToFirstPaint, command, environment)
        ->UseManualTime()
        ->Iterations(kStarts)
        ->Unit(benchmark::kMillisecond);

  getid::bench::RunRecorder recorder;
  getid::bench::runBenchmarks(argc, argv, recorder);
  getid::bench::printRatio("start-up to first paint (getid / bare Qt window, 600 x 800)",
                           recorder.seconds("startup/getid_window"),
                           recorder.seconds("startup/bare_qt_window_600x800"), getid::bench::Unit::Seconds,
                           getid::bench::atMost(1.05));
  getid::bench::printRatio("resident memory after start (getid / bare Qt window, 600 x 800)",
                           recorder.counter("startup/getid_window", "rss_bytes"),
                           recorder.counter("startup/bare_qt_window_600x800", "rss_bytes"),
                           getid::bench::Unit::Bytes, getid::bench::atMost(1.05));
  getid::bench::printRatio("start-up to first paint under wine (getid.exe / bare Qt window, 600 x 800)",
                           recorder.seconds("startup_windows/getid_exe"),
                           recorder.seconds("startup_windows/bare_qt_window_600x800"),
                           getid::bench::Unit::Seconds, getid::bench::atMost(1.05));
}
