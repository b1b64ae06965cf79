#pragma once
// How a batch went so far: the counts behind the progress line, the summary and the exit status.
#include <chrono>
#include <cstddef>
#include <string>

#include "error.h"

namespace getid::cli {

enum class LookupKind {
  Found,     // the device gave its node ID (a failed save still counts here, and in saveFailed)
  Failed,    // refused input, an error answer, no QR code
  NoAnswer,  // nothing came back in time: refused or unanswered connect, a time-out
};

struct ResultTally {
  std::size_t total = 0;
  std::size_t found = 0, failed = 0, noAnswer = 0;
  std::size_t saveFailed = 0;  // of the found ones
  std::size_t done() const { return found + failed + noAnswer; }
  bool allSucceeded() const { return failed == 0 && noAnswer == 0 && saveFailed == 0; }
  void count(LookupKind kind);
};

// Whether the device client's error means the device did not answer: its connect failed, or a
// time limit passed (the client's messages end in "connect: <reason>" or "deadline exceeded ...").
bool isNoAnswer(const Error& deviceError);

// "12/254 done, 3 found, 9 failed, 1.2 s, ETA 23 s": failed counts every lookup without a node ID;
// the ETA assumes the rest go as fast as those done so far, and is left out before the first.
std::string progressText(const ResultTally& tally, std::chrono::duration<double> elapsed);

// "3 found, 1 failed, 250 no answer in 1.3 s", and "; 2 not saved" when saves failed.
std::string summaryText(const ResultTally& tally, std::chrono::duration<double> elapsed);

}  // namespace getid::cli
