#include "lookup_outcome.h"

#include "qr_text.h"

namespace getid {

LookupOutcome lookupOutcome(std::string_view address, std::string_view oemName,
                            std::string_view nodeId) {
  LookupOutcome outcome;
  outcome.nodeId = std::string(nodeId);
  outcome.qrText = qrTextFor(oemName, nodeId);
  outcome.image = qrCodeImage(outcome.qrText);
  outcome.consoleLine = consoleLine(address, nodeId);
  return outcome;
}

std::expected<IndexedImage, Error> qrCodeImage(std::string_view qrText) {
  const std::expected<QrSymbol, Error> symbol = makeQrSymbol(qrText);
  if (!symbol) return std::unexpected(Error{"Failed to generate QR code: " + symbol.error().message});
  return renderQrImage(*symbol);
}

std::string failedToGetIdMessage(const Error& deviceError) {
  return "Failed to get ID: " + deviceError.message;
}

}  // namespace getid
