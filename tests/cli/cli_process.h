#pragma once
// Runs the built getid-cli as a child process and collects what it wrote.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace getid::cli::test {

struct CliRun {
  int exitCode = -1;  // -1 when it did not exit normally
  int termSignal = 0;  // the signal that ended it, 0 when it exited
  std::string out, err;
  std::chrono::duration<double> elapsed{};
  // From the start until the first complete line on standard output; unset without one.
  std::optional<std::chrono::duration<double>> firstLine;
  // The most threads the process was seen with (sampled every few milliseconds when asked).
  int peakThreads = 0;
};

struct CliInvocation {
  std::vector<std::string> args;
  std::string standardInput;
  std::vector<std::string> extraEnvironment;  // "NAME=value", replacing ours of that name
  bool stderrOnTerminal = false;              // standard error on a pseudo-terminal
  bool sampleThreads = false;                 // fill CliRun::peakThreads
  // Sent `signal` this long after the start (a process gone by then is left alone).
  std::optional<std::chrono::milliseconds> signalAfter;
  int signal = 0;
  // Standard output's reading end is closed after this many complete lines, as `| head -N` does.
  std::optional<int> closeOutputAfterLines;
};

// The built binary, with SIGPIPE and SIGINT at their defaults as a shell starts a command; killed
// after 60 s so a hang fails instead of stalling.
CliRun runCli(const CliInvocation& invocation);

}  // namespace getid::cli::test
