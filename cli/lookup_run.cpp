#include "lookup_run.h"

#include "address.h"
#include "lookup_outcome.h"
#include "lookup_time_limit.h"
#include "ordered_output.h"
#include "output_format.h"
#include "console_password.h"
#include "png_writer.h"
#include "qr_text.h"
#include "save_target.h"

namespace getid::cli {
namespace {

// A finished lookup waiting for its turn. With a save folder it keeps its QR code as PNG bytes
// (about 1 KiB, where an image would take 64 KiB: a slow first device can hold back thousands of
// results) until it is saved.
struct FinishedLookup {
  LookupLine line;
  LookupKind kind = LookupKind::Failed;
  std::optional<std::string> png;
};

FinishedLookup failed(std::string input, Error error, LookupKind kind = LookupKind::Failed) {
  return {LookupLine{std::move(input), std::unexpected(std::move(error))}, kind, std::nullopt};
}

FinishedLookup finishLookup(std::string input, std::string_view checkedAddress,
                            const device::GetIdResult& result, bool withPng) {
  if (!result)
    return failed(std::move(input), Error{failedToGetIdMessage(result.error())},
                  isNoAnswer(result.error()) ? LookupKind::NoAnswer : LookupKind::Failed);
  // The CLI shows no image: only checked (rendering it was a fifth of getid-cli's CPU time in a
  // large batch), and with a save folder written as PNG rows straight from the symbol.
  LookupOutcome outcome = lookupOutcome(checkedAddress, result->oemName, result->nodeId, false);
  if (!outcome.image) return failed(std::move(input), outcome.image.error());
  std::optional<std::string> png;
  if (withPng) {
    auto bytes = qrCodePngBytes(outcome.qrText);
    if (!bytes) return failed(std::move(input), bytes.error());
    png = std::move(*bytes);
  }
  std::string password(consolePassword(outcome.nodeId));  // before the ID moves on
  return {LookupLine{std::move(input), LookupSuccess{std::move(outcome.nodeId), result->oemName,
                                                     std::move(outcome.qrText), std::move(outcome.consoleLine),
                                                     consoleUrl(checkedAddress), std::move(password),
                                                     std::nullopt, std::nullopt}},
          LookupKind::Found, std::move(png)};
}

// Returns false when the save failed; the line keeps what the device answered either way.
bool saveInto(FinishedLookup& finished, const std::filesystem::path& folder, ExistingPng existing) {
  LookupSuccess& success = *finished.line.result;
  const auto saved = savePngBytes(folder, success.nodeId, *finished.png, existing);
  finished.png.reset();
  if (!saved) {
    success.saveError = saved.error().message;
    return false;
  }
  success.pngPath = saved->path;
  success.pngKept = saved->keptExisting;
  return true;
}

}  // namespace

RunSummary runLookups(const std::vector<std::string>& inputs, const RunSettings& settings,
                      const device::LookupStarter& lookup,
                      const std::function<void(const std::string& line)>& writeLine,
                      const std::function<void(const ResultTally& tally)>& onProgress) {
  RunSummary summary;
  summary.total = inputs.size();
  const auto report = [&] {
    if (onProgress) onProgress(summary);
  };
  const auto stop = [&] { return settings.stopped && settings.stopped(); };
  OrderedOutput<FinishedLookup> output([&](std::size_t, FinishedLookup& finished) {
    if (stop()) return;
    if (finished.png && !saveInto(finished, *settings.saveDir, settings.existingPng)) {
      ++summary.saveFailed;
      report();
    }
    if (finished.kind == LookupKind::Found && settings.onFound) settings.onFound(finished.line);
    if (settings.foundOnly && finished.kind != LookupKind::Found) return;
    writeLine(formatLine(settings.format, finished.line));
  });
  const auto finish = [&](std::size_t inputIndex, FinishedLookup finished) {
    summary.count(finished.kind);
    output.complete(inputIndex, std::move(finished));
    report();
  };

  if (settings.format == OutputFormat::Csv) writeLine(csvHeader());
  // Inputs that fail the check are finished at once; the rest go to the device.
  std::vector<std::string> addresses;
  std::vector<std::size_t> inputOfAddress;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto checked = checkAddress(inputs[i]);
    if (!checked) {
      finish(i, failed(inputs[i], checked.error()));
      continue;
    }
    addresses.push_back(std::move(*checked));
    inputOfAddress.push_back(i);
  }

  BatchLimits limits = settings.lookupLimit ? lookupLimits(settings.jobs, *settings.lookupLimit)
                                            : BatchLimits{settings.jobs, std::nullopt, {}};
  limits.stopped = stop;
  limits.tick = settings.tick;
  runBatch(addresses, limits, lookup, [&](std::size_t index, device::GetIdResult result) {
    const std::size_t inputIndex = inputOfAddress[index];
    finish(inputIndex, finishLookup(inputs[inputIndex], addresses[index], result, settings.saveDir.has_value()));
  });
  return summary;
}

}  // namespace getid::cli
