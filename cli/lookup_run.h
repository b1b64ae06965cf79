#pragma once
// A batch from inputs to output lines: each input checked and looked up as the window does.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "output_format.h"

namespace getid::cli {

struct RunSettings {
  bool json = false;
  std::optional<std::filesystem::path> saveDir;
  int jobs = 16;
};

struct RunSummary {
  std::size_t total = 0;
  std::size_t failed = 0;
};

// What one finished lookup shows: the window's outcome (QR text, console line, QR failure) and,
// with a save folder, the saved file or the write failure.
LookupLine lookupLine(std::string input, std::string_view checkedAddress,
                      const device::GetIdResult& result,
                      const std::optional<std::filesystem::path>& saveDir);

// Checks every input with checkAddress, looks up those that pass through `lookup` (at most
// settings.jobs at once) and hands the formatted lines to `writeLine` in input order, each as
// soon as all earlier ones are out. `onProgress(done, failed)` follows every finished input.
RunSummary runLookups(const std::vector<std::string>& inputs, const RunSettings& settings,
                      const AsyncLookup& lookup,
                      const std::function<void(const std::string& line)>& writeLine,
                      const std::function<void(std::size_t done, std::size_t failed)>& onProgress = {});

}  // namespace getid::cli
