// POSIX: arguments are bytes already, and streams never translate line ends.
#include <unistd.h>

#include <csignal>

#include "console.h"

namespace getid::cli {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void useBinaryStandardStreams() {}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void reportBrokenPipesAsErrors() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace getid::cli
