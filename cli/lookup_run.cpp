#include "lookup_run.h"

#include "address.h"
#include "lookup_outcome.h"
#include "ordered_output.h"
#include "save_target.h"

namespace getid::cli {

LookupLine lookupLine(std::string input, std::string_view checkedAddress,
                      const device::GetIdResult& result,
                      const std::optional<std::filesystem::path>& saveDir) {
  LookupLine line{std::move(input), std::unexpected(Error{})};
  if (!result) {
    line.result = std::unexpected(Error{failedToGetIdMessage(result.error())});
    return line;
  }
  LookupOutcome outcome = lookupOutcome(checkedAddress, result->oemName, result->nodeId);
  if (!outcome.image) {
    line.result = std::unexpected(outcome.image.error());
    return line;
  }
  LookupSuccess success{outcome.nodeId, result->oemName, outcome.qrText, outcome.consoleLine, {}};
  if (saveDir) {
    const auto saved = saveQrCode(*saveDir, outcome.nodeId, *outcome.image);
    if (!saved) {
      line.result = std::unexpected(saved.error());
      return line;
    }
    success.pngPath = *saved;
  }
  line.result = std::move(success);
  return line;
}

RunSummary runLookups(const std::vector<std::string>& inputs, const RunSettings& settings,
                      const AsyncLookup& lookup,
                      const std::function<void(const std::string& line)>& writeLine,
                      const std::function<void(std::size_t done, std::size_t failed)>& onProgress) {
  RunSummary summary{inputs.size(), 0};
  std::size_t done = 0;
  OrderedOutput output(writeLine);
  const auto finish = [&](std::size_t inputIndex, const LookupLine& line) {
    if (!line.result) ++summary.failed;
    ++done;
    output.complete(inputIndex, settings.json ? formatJsonLine(line) : formatTextLine(line));
    if (onProgress) onProgress(done, summary.failed);
  };

  // Inputs that fail the check are finished at once; the rest go to the device.
  std::vector<std::string> addresses;
  std::vector<std::size_t> inputOfAddress;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto checked = checkAddress(inputs[i]);
    if (!checked) {
      finish(i, LookupLine{inputs[i], std::unexpected(checked.error())});
      continue;
    }
    addresses.push_back(std::move(*checked));
    inputOfAddress.push_back(i);
  }

  runBatch(addresses, settings.jobs, lookup, [&](std::size_t index, device::GetIdResult result) {
    const std::size_t inputIndex = inputOfAddress[index];
    finish(inputIndex, lookupLine(inputs[inputIndex], addresses[index], result, settings.saveDir));
  });
  return summary;
}

}  // namespace getid::cli
