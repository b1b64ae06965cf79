#pragma once
// What getid-cli needs of the console and the command line, per platform.
#include <string>
#include <vector>

namespace getid::cli {

// The arguments after the program name, in UTF-8. On Windows they are taken from the wide
// command line: the char arguments that main() receives hold only the ANSI code page.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Standard input and output carry bytes as they are: no CR added before LF, none taken away.
void useBinaryStandardStreams();

bool standardErrorIsTerminal();
bool standardOutputIsTerminal();

// While caught, Ctrl-C only marks the process interrupted; the batch then writes out its whole
// lines and calls endByInterrupt(), which ends the process as Ctrl-C would have (a shell shows 130).
void catchInterrupt();
void releaseInterrupt();  // Ctrl-C ends the process at once again
bool interrupted();
[[noreturn]] void endByInterrupt();

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the process (POSIX
// raises SIGPIPE; Windows has none), so the batch can stop in order.
void reportBrokenPipesAsErrors();

}  // namespace getid::cli
