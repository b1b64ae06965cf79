#pragma once
// The command line of getid-cli: what to look up and how to report it.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discovery.h"
#include "error.h"
#include "label_sheet.h"
#include "output_format.h"
#include "save_target.h"

namespace getid::cli {

inline constexpr int kDefaultJobs = 16;
inline constexpr int kMaxJobs = 256;

struct CliOptions {
  enum class Mode { Lookup, Qr, Help, Version };
  Mode mode = Mode::Lookup;
  OutputFormat format = OutputFormat::Text;  // --json is --format json
  bool foundOnly = false;
  bool quiet = false;  // no progress line, no summary, no notes
  std::optional<std::filesystem::path> saveDir;
  ExistingPng existingPng = ExistingPng::Number;  // --overwrite, --skip-existing
  int jobs = kDefaultJobs;
  std::optional<std::filesystem::path> passwordFile;  // --password-file
  std::optional<std::chrono::milliseconds> timeout;  // --timeout, each lookup as a whole
  bool discover = false;  // --discover: the private networks of this machine's interfaces
  int discoverMaxPrefix = kDefaultDiscoveryPrefix;  // --max
  std::optional<std::filesystem::path> labels;  // --labels FILE.pdf|FILE.svg
  LabelSheetSettings labelSettings;             // --page, --label-size
  // ADDRESS, RANGE or "-", in the order given; expanded later.
  std::vector<std::string> inputs;
  std::string qrText;             // --qr
  std::filesystem::path qrOut;    // --out
};

// `args` excludes the program name. The error is a one-line reason for the usage message.
std::expected<CliOptions, Error> parseArguments(std::span<const std::string> args);

// The two command forms, for a usage error on standard error.
std::string usageSynopsis();
// The synopsis with what each option does, for --help.
std::string usageText();

}  // namespace getid::cli
