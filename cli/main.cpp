// getid-cli: the window's lookups from a terminal, in batches.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "address.h"
#include "arguments.h"
#include "console.h"
#include "discovery.h"
#include "getid_version.h"
#include "input_list.h"
#include "interfaces.h"
#include "label_sheet.h"
#include "line_output.h"
#include "lookup_run.h"
#include "lookup_time_limit.h"
#include "node_client.h"
#include "password_source.h"
#include "preferences.h"
#include "progress.h"
#include "qr_command.h"
#include "repeated_addresses.h"
#include "storage.h"

namespace {

using namespace getid;
using namespace getid::cli;

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;
// Standard output's reader went away (`| head -1`): the status a shell shows for a program that
// SIGPIPE ended, which is how such a program usually ends.
constexpr int kExitOutputClosed = 141;

int usageFailure(const std::string& reason) {
  std::fprintf(stderr, "getid-cli: %s\n%s", reason.c_str(), usageSynopsis().c_str());
  return kExitUsage;
}

// A failed write must not pass for success. A reader that has gone is no failure of ours, but
// nothing more can be written.
WriteOutcome writeStandardOutput(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return WriteOutcome::Written;
  return errno == EPIPE ? WriteOutcome::Closed : WriteOutcome::Failed;
}

int runQr(const CliOptions& options) {
  const auto written = writeQrPng(options.qrText, options.qrOut);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

// The addresses of --discover, with a note per network; a machine on no private network has
// nothing to look up, which is a failure rather than an empty success.
std::expected<CollectedInputs, Error> discoveredInputs(int maxPrefix) {
  const auto interfaces = interfaceAddresses();
  if (!interfaces) return std::unexpected(interfaces.error());
  Discovery discovery = discoverAddresses(*interfaces, maxPrefix);
  if (discovery.addresses.empty())
    return std::unexpected(Error{"--discover: no interface is on a private IPv4 network"});
  return CollectedInputs{std::move(discovery.addresses), std::move(discovery.notes)};
}

// The sheets of --labels; standard error names the files, or says why there are none.
bool writeLabels(const std::filesystem::path& file, const std::vector<Label>& labels,
                 const LabelSheetSettings& settings, bool quiet) {
  if (labels.empty()) {
    if (!quiet) std::fprintf(stderr, "getid-cli: --labels: no device found, no labels written\n");
    return true;
  }
  const auto written = writeLabelSheets(file, labels, settings);
  if (!written) {
    std::fprintf(stderr, "getid-cli: --labels: %s\n", written.error().message.c_str());
    return false;
  }
  if (!quiet) {
    std::string names;
    for (const auto& path : *written) {
      const std::u8string name = path.generic_u8string();
      names += (names.empty() ? "" : ", ") + std::string(name.begin(), name.end());
    }
    const std::size_t pages = pagesFor(labelGrid(settings.page, settings.labelSize), labels.size());
    std::fprintf(stderr, "getid-cli: %zu label%s on %zu page%s: %s\n", labels.size(), labels.size() == 1 ? "" : "s",
                 pages, pages == 1 ? "" : "s", names.c_str());
  }
  return true;
}

// The addresses to look up, the notes about them written; else the exit status of the failure.
std::expected<CollectedInputs, int> lookupInputs(const CliOptions& options) {
  auto inputs = options.discover ? discoveredInputs(options.discoverMaxPrefix)
                                 : collectInputs(options.inputs, std::cin);
  if (!inputs && !options.discover) return std::unexpected(usageFailure(inputs.error().message));
  if (!inputs) {
    std::fprintf(stderr, "getid-cli: %s\n", inputs.error().message.c_str());
    return std::unexpected(kExitFailed);
  }
  if (!options.quiet)
    for (const std::string& note : inputs->notes) std::fprintf(stderr, "getid-cli: note: %s\n", note.c_str());
  return std::move(*inputs);
}

// The device client with this run's password and time limits bound; a lookup keeps its
// connection only for a later lookup of the same device in this run.
std::expected<device::LookupStarter, Error> boundLookup(const CliOptions& options,
                                                        const std::vector<std::string>& inputs) {
  // Read once per run, so every lookup of the batch signs in alike.
  device::GetIdOptions lookupOptions;
  auto password = signinPassword(options.passwordFile, preferencesFile());
  if (!password) return std::unexpected(password.error());
  lookupOptions.password = std::move(*password);
  if (options.timeout) lookupOptions = boundedByLookupLimit(lookupOptions, *options.timeout);
  auto repeats = std::make_shared<RepeatedAddresses>(inputs);
  return [lookupOptions, repeats](std::string address, std::function<void(device::GetIdResult)> done) {
    device::GetIdOptions options = lookupOptions;
    options.keepConnection = repeats->comesAgain(address);
    device::asyncGetId(std::move(address), std::move(options), std::move(done));
  };
}

// What the batch does with each lookup, and how it hands on what it writes: lines held wait at
// most a tick, and Ctrl-C ends the batch after the whole lines are out.
RunSettings runSettings(const CliOptions& options, LineOutput& out, std::vector<Label>& labels) {
  RunSettings settings;
  settings.format = options.format;
  settings.foundOnly = options.foundOnly;
  settings.saveDir = options.saveDir;
  settings.existingPng = options.existingPng;
  settings.jobs = options.jobs;
  settings.lookupLimit = options.timeout;
  settings.stopped = [&out] { return out.closed(); };
  settings.tick = [&out] {
    if (interrupted()) {
      out.flushLast();
      endByInterrupt();
    }
    out.flush();
  };
  if (options.labels)
    settings.onFound = [&labels](const LookupLine& line) {
      labels.push_back({line.result->nodeId, std::string(trimWhiteSpace(line.input)), line.result->qrText});
    };
  return settings;
}

int runLookupMode(const CliOptions& options) {
  useBinaryStandardStreams();
  reportBrokenPipesAsErrors();
  const auto inputs = lookupInputs(options);
  if (!inputs) return inputs.error();
  const auto lookup = boundLookup(options, inputs->inputs);
  if (!lookup) return usageFailure(lookup.error().message);

  // Gathered unless a person reads along.
  LineOutput out(writeStandardOutput, !standardOutputIsTerminal());
  const auto writeError = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  ProgressLine progress(!options.quiet && standardErrorIsTerminal(), writeError);
  ResultTally tally;
  std::vector<Label> labels;
  const RunSettings settings = runSettings(options, out, labels);
  catchInterrupt();
  const RunSummary summary = runLookups(
      inputs->inputs, settings, *lookup,
      [&](const std::string& line) {
        // The progress line steps aside so a terminal shows results on lines of their own.
        progress.clear();
        out.write(line);
        if (!out.closed()) progress.update(tally, true);
      },
      [&](const ResultTally& now) {
        tally = now;
        progress.update(tally);
      });
  out.flush();
  releaseInterrupt();
  if (interrupted()) endByInterrupt();
  progress.clear();
  // Whoever read the lines has stopped reading; the counts of a batch cut short would mislead.
  if (out.closed()) return kExitOutputClosed;
  if (!options.quiet) writeError(summaryText(summary, progress.elapsed()) + "\n");

  bool labelsFailed = false;
  if (options.labels) labelsFailed = !writeLabels(*options.labels, labels, options.labelSettings, options.quiet);

  if (out.failed()) {
    std::fprintf(stderr, "getid-cli: writing the results to standard output failed\n");
    return kExitFailed;
  }
  if (labelsFailed) return kExitFailed;
  if (options.foundOnly) return summary.found > 0 ? kExitOk : kExitFailed;
  return summary.allSucceeded() ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = utf8Arguments(argc, argv);
  const auto options = parseArguments(args);
  if (!options) return usageFailure(options.error().message);

  switch (options->mode) {
    case CliOptions::Mode::Help:
      std::fputs(usageText().c_str(), stdout);
      return kExitOk;
    case CliOptions::Mode::Version:
      std::printf("getid-cli %s\n", kVersion);
      return kExitOk;
    case CliOptions::Mode::Qr:
      return runQr(*options);
    case CliOptions::Mode::Lookup:
      return runLookupMode(*options);
  }
  return kExitUsage;
}
