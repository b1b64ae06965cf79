#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

extern char** environ;

namespace getid::bench {

pid_t spawnChild(const std::vector<std::string>& argv, int stdoutFd, int stderrFd,
                 const std::vector<std::string>& extraEnvironment) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // getenv takes the first entry of a name, so an inherited one must give way to ours.
  const auto overridden = [&](const char* entry) {
    for (const std::string& extra : extraEnvironment) {
      const std::size_t nameEnd = extra.find('=') + 1;
      if (std::strncmp(entry, extra.c_str(), nameEnd) == 0) return true;
    }
    return false;
  };
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!overridden(*entry)) environment.push_back(*entry);
  for (const std::string& entry : extraEnvironment)
    environment.push_back(const_cast<char*>(entry.c_str()));
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  for (const auto [from, to] : {std::pair{stdoutFd, STDOUT_FILENO}, std::pair{stderrFd, STDERR_FILENO}}) {
    if (from < 0)
      posix_spawn_file_actions_addopen(&actions, to, "/dev/null", O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, from, to);
  }
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

int waitForExit(pid_t pid, rusage* usage) {
  int status = 0;
  while (::wait4(pid, &status, 0, usage) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double residentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;  // in kB
  return 0;
}

std::string flagValue(int argc, char** argv, const std::string& name, std::string fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  return fallback;
}

}  // namespace getid::bench
