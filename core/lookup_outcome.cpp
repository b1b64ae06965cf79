#include "lookup_outcome.h"

#include "qr_text.h"

namespace getid {

LookupOutcome lookupOutcome(std::string_view address, std::string_view oemName,
                            std::string_view nodeId) {
  LookupOutcome outcome;
  outcome.nodeId = std::string(nodeId);
  outcome.qrText = qrTextFor(oemName, nodeId);
  const std::expected<QrSymbol, Error> symbol = makeQrSymbol(outcome.qrText);
  if (symbol)
    outcome.image = renderQrImage(*symbol);
  else
    outcome.image = std::unexpected(Error{"Failed to generate QR code: " + symbol.error().message});
  outcome.consoleLine = consoleLine(address, nodeId);
  return outcome;
}

std::string failedToGetIdMessage(const Error& deviceError) {
  return "Failed to get ID: " + deviceError.message;
}

}  // namespace getid
