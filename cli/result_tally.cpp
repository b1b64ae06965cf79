#include "result_tally.h"

#include <cstdio>

namespace getid::cli {
namespace {

std::string seconds(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, value < 10 ? "%.1f s" : "%.0f s", value);
  return buffer;
}

}  // namespace

void ResultTally::count(LookupKind kind) {
  switch (kind) {
    case LookupKind::Found: ++found; break;
    case LookupKind::Failed: ++failed; break;
    case LookupKind::NoAnswer: ++noAnswer; break;
  }
}

bool isNoAnswer(const Error& deviceError) {
  const std::string& m = deviceError.message;
  return m.find("\": connect: ") != std::string::npos || m.find("\": deadline exceeded") != std::string::npos;
}

std::string progressText(const ResultTally& tally, std::chrono::duration<double> elapsed) {
  const std::size_t done = tally.done();
  std::string text = std::to_string(done) + "/" + std::to_string(tally.total) + " done, " +
                     std::to_string(tally.found) + " found, " + std::to_string(tally.failed + tally.noAnswer) +
                     " failed, " + seconds(elapsed.count());
  if (done > 0 && done < tally.total)
    text += ", ETA " + seconds(elapsed.count() / static_cast<double>(done) * static_cast<double>(tally.total - done));
  return text;
}

std::string summaryText(const ResultTally& tally, std::chrono::duration<double> elapsed) {
  std::string text = std::to_string(tally.found) + " found, " + std::to_string(tally.failed) + " failed, " +
                     std::to_string(tally.noAnswer) + " no answer in " + seconds(elapsed.count());
  if (tally.saveFailed > 0) text += "; " + std::to_string(tally.saveFailed) + " not saved";
  return text;
}

}  // namespace getid::cli
