#pragma once
// A real X server for window tests: Xvfb on a display number of its own choosing, reachable
// only through its local socket, and optionally a window manager on it. Both end with the test
// process.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace getid::test {

// A child that ends when this process does.
inline pid_t startChild(const std::vector<std::string>& command, int closeInChild = -1) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (closeInChild >= 0) ::close(closeInChild);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

inline void endChild(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// What a suite linking x_test_main.cpp asks for; it defines kXTestSetup.
struct XTestSetup {
  const char* screen;            // as Xvfb takes it, e.g. "1600x1200x24"
  bool windowManager;            // openbox around the windows
  const char* scaleFactor;       // QT_SCALE_FACTOR, or nullptr for none
};
extern const XTestSetup kXTestSetup;

class XServer {
 public:
  // `screen` as Xvfb takes it, e.g. "1600x1200x24".
  bool start(const std::string& screen) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = startChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                       "0", screen},
                      fds[0]);
    ::close(fds[1]);
    if (pid_ < 0) return false;
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 15000) > 0) {
      char buffer[16];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  ~XServer() { endChild(pid_); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// openbox on the display that DISPLAY names, started and ready: it has put its check window
// on the root window (x11-utils' xprop reads it).
class WindowManager {
 public:
  bool start() {
    pid_ = startChild({"openbox", "--sm-disable"});
    if (pid_ <= 0) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (FILE* out = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r")) {
        char line[256] = {};
        const bool ready = std::fgets(line, sizeof line, out) && std::strstr(line, "window id");
        ::pclose(out);
        if (ready) return true;
      }
      ::usleep(100 * 1000);
    }
    return false;
  }
  ~WindowManager() { endChild(pid_); }

 private:
  pid_t pid_ = -1;
};

}  // namespace getid::test
