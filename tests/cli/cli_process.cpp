/*
 * Runs the built CLI as a child process and collects what it prints, how it ended and how long it
 * took. Pipes, or a pseudo-terminal for standard error, are set up before the fork; afterwards a
 * single poll loop feeds the input, reads both outputs, sends a signal when it is due and can
 * close the output early like a reader that leaves. The loop ends when both outputs are closed or
 * 60 seconds have passed, and only then is the child waited for.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace getid::cli::test {
namespace {

// Compiled in, so the path holds however the test is started.
std::string cliPath() { return GETID_CLI_PATH; }

// Ours with `extra` replacing variables of the same name: getenv takes the first match.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The '=' stays in the name, so "HOME=" does not match "HOMEPAGE=x". An entry without '='
    // gives an empty name, which matches any extra, and is dropped when there is one.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The "Threads:" count of /proc/<pid>/status; 0 once the process is gone.
int threadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // If the file can't be opened, the loop body never runs and the result is 0. The 8 skips
  // "Threads:", and atoi skips the blanks after it.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

}  // namespace

CliRun runCli(const CliInvocation& invocation) {
  // Taken before the fork, so signalAfter, firstLine, elapsed and the time limit all include the
  // start of the process.
  const auto start = std::chrono::steady_clock::now();
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from holding the parent's ends, which would stop it from ever
  // seeing the end of its own input. dup2 clears the flag on 0, 1 and 2.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int errTerminal = -1;
  if (invocation.stderrOnTerminal) {
    if (::openpty(&err[0], &errTerminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // The terminal pair takes the places of a pipe's read and write ends, so the code below needs
    // no second path.
    err[1] = errTerminal;
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }

  const std::string path = cliPath();
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), invocation.args.begin(), invocation.args.end());
  // These pointers lead into argStrings, which must not change before execve. Both arrays are
  // built before the fork because a child forked from a threaded process should not allocate
  // memory.
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environmentWith(invocation.extraEnvironment);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE further down, so
  // a later run would inherit that without the reset. Exit code 127 means that execve failed.
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  CliRun run;
  std::string pendingInput = invocation.standardInput;
  int inFd = in[1];
  // With no input the child sees the end of file at once. From here on -1 marks a closed
  // descriptor, which poll skips.
  if (pendingInput.empty()) ::close(inFd), inFd = -1;
  int outFd = out[0], errFd = err[0];
  ::signal(SIGPIPE, SIG_IGN);
  const auto limit = start + std::chrono::seconds(60);
  std::optional<std::chrono::steady_clock::time_point> signalAt;
  if (invocation.signalAfter) signalAt = start + *invocation.signalAfter;
  // A signal still pending when both outputs close is not sent.
  while (outFd >= 0 || errFd >= 0) {
    if (signalAt && std::chrono::steady_clock::now() >= *signalAt) {
      // Only while it has not been waited for: the pid cannot have been reused yet.
      ::kill(pid, invocation.signal);
      signalAt.reset();
    }
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    // Rounded up, since 0.4 ms cut to 0 would make poll return at once and the loop spin until the
    // signal is due.
    if (signalAt)
      left = std::clamp(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                             *signalAt - std::chrono::steady_clock::now())
                                             .count()),
                        0, left);
    if (invocation.sampleThreads) run.peakThreads = std::max(run.peakThreads, threadsOf(pid));
    if (::poll(fds, 3, invocation.sampleThreads ? std::min(left, 2) : left) < 0 && errno != EINTR) break;
    if (fds[2].revents) {
      // SIGPIPE is ignored, so writing to a child that has closed its input returns -1, and the
      // rest of the input is dropped.
      const ssize_t n = ::write(inFd, pendingInput.data(), pendingInput.size());
      if (n > 0) pendingInput.erase(0, static_cast<std::size_t>(n));
      if (n < 0 || pendingInput.empty()) ::close(inFd), inFd = -1;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up without data must reach read() to be seen as
      // the end.
      if (!fds[i].revents) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {  // EOF, or EIO once the terminal's last writer is gone
        ::close(fds[i].fd);
        (i == 0 ? outFd : errFd) = -1;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      if (i == 0 && !run.firstLine && run.out.find('\n') != std::string::npos)
        run.firstLine = std::chrono::steady_clock::now() - start;
      if (i == 0 && invocation.closeOutputAfterLines) {
        const int linesRead = static_cast<int>(std::count(run.out.begin(), run.out.end(), '\n'));
        if (linesRead >= *invocation.closeOutputAfterLines) {
          // What came after those lines is what a reader that went away never reads.
          std::size_t end = 0;
          // The count above ensures that each find succeeds. For a limit of 1, "a\nb\n" gives end
          // = 2 and keeps "a\n".
          for (int line = 0; line < *invocation.closeOutputAfterLines; ++line) end = run.out.find('\n', end) + 1;
          run.out.resize(end);
          ::close(outFd);
          outFd = -1;
        }
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  if (outFd >= 0) ::close(outFd);
  if (errFd >= 0) ::close(errFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has exitCode -1 and the signal's number in termSignal; one that
  // exits by itself has termSignal 0. A run cut off at the time limit shows up as SIGKILL.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.elapsed = std::chrono::steady_clock::now() - start;
  return run;
}

}  // namespace getid::cli::test
