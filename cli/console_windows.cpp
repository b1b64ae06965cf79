// Windows: the wide command line as UTF-8, and standard streams out of text mode.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

#include "console.h"
#include "wide_text_windows.h"

namespace getid::cli {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(toUtf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

void useBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool standardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

namespace {
std::atomic<bool> interruptSeen{false};

// Runs on a thread the console starts; TRUE: handled, the process goes on until the batch ends it.
BOOL WINAPI markInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interruptSeen = true;
  return TRUE;
}
}  // namespace

void catchInterrupt() { ::SetConsoleCtrlHandler(markInterrupt, TRUE); }

void releaseInterrupt() { ::SetConsoleCtrlHandler(markInterrupt, FALSE); }

bool interrupted() { return interruptSeen; }

// The status the console's own handler ends a process with on Ctrl-C.
void endByInterrupt() { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

// No SIGPIPE: a write to a closed pipe fails with EPIPE already.
void reportBrokenPipesAsErrors() {}

}  // namespace getid::cli
