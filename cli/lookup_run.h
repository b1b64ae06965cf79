#pragma once
// A batch from inputs to output lines: each input checked and looked up as the window does.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "output_format.h"
#include "result_tally.h"
#include "save_target.h"

namespace getid::cli {

struct RunSettings {
  OutputFormat format = OutputFormat::Text;
  bool foundOnly = false;  // lines only for the devices that gave a node ID
  std::optional<std::filesystem::path> saveDir;
  ExistingPng existingPng = ExistingPng::Number;
  int jobs = 16;
  std::optional<std::chrono::milliseconds> lookupLimit;  // --timeout: each lookup as a whole
  // Each device that gave a node ID, in input order, as its line goes out (for --labels).
  std::function<void(const LookupLine& line)> onFound;
  // Asked before each line: once true (its reader is gone), the batch ends there: no more
  // lookups, saves or lines.
  std::function<bool()> stopped;
  // Run on the calling thread about every kTickInterval while lookups are under way.
  std::function<void()> tick;
};

using RunSummary = ResultTally;

// Checks every input with checkAddress and looks up those that pass through `lookup` (at most
// settings.jobs at once, each abandoned past settings.lookupLimit). Each result becomes the window's outcome (QR text, console line, QR
// failure) and, with a save folder, a saved PNG; lines go to `writeLine` in input order, each as
// soon as all earlier ones are out. Saves happen in that order too, so numbered names follow the
// input; CSV starts with its header row. `onProgress(tally)` follows every change of the counts.
// `writeLine` and `onProgress` run one call at a time, on the calling thread or the device
// client's (see runBatch).
RunSummary runLookups(const std::vector<std::string>& inputs, const RunSettings& settings,
                      const device::LookupStarter& lookup,
                      const std::function<void(const std::string& line)>& writeLine,
                      const std::function<void(const ResultTally& tally)>& onProgress = {});

}  // namespace getid::cli
