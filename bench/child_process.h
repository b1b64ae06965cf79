#pragma once
// Programs under measurement run as child processes: started with posix_spawn (no shell in the
// timing), their output sent where the benchmark asks.
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace getid::bench {

// argv[0] is the program's path. The child inherits the environment, with `extraEnvironment`
// ("NAME=value") added or replacing what it names; its standard output and error go to the given descriptors (-1: /dev/null).
// Returns the process id, or -1 when it could not start.
pid_t spawnChild(const std::vector<std::string>& argv, int stdoutFd = -1, int stderrFd = -1,
                 const std::vector<std::string>& extraEnvironment = {});

// Waits for the child; its exit status, or -1 when a signal ended it. With `usage`, also the
// CPU time and peak resident set of the child (and of the children it waited for).
int waitForExit(pid_t pid, rusage* usage = nullptr);

// The child's resident set (VmRSS) in bytes, or 0 when it cannot be read.
double residentBytes(pid_t pid);

// "--name=value" from the command line left over after Google Benchmark took its own flags.
std::string flagValue(int argc, char** argv, const std::string& name, std::string fallback);

}  // namespace getid::bench
