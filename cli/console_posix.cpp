// POSIX: arguments are bytes already, and streams never translate line ends.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "console.h"

namespace getid::cli {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void useBinaryStandardStreams() {}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

namespace {
volatile std::sig_atomic_t interruptSeen = 0;
}  // namespace

void catchInterrupt() {
  struct sigaction action = {};
  action.sa_handler = [](int) { interruptSeen = 1; };
  // Restarted: a write cut by the signal goes on rather than failing.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

void releaseInterrupt() { ::signal(SIGINT, SIG_DFL); }

bool interrupted() { return interruptSeen != 0; }

void endByInterrupt() {
  ::signal(SIGINT, SIG_DFL);
  ::raise(SIGINT);
  std::abort();  // SIGINT blocked by whoever started us: never return
}

void reportBrokenPipesAsErrors() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace getid::cli
