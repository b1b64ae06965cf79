#include "lookup_outcome.h"

#include "png_writer.h"
#include "qr_text.h"

namespace getid {
namespace {

std::unexpected<Error> qrFailure(const Error& encoderError) {
  return std::unexpected(Error{"Failed to generate QR code: " + encoderError.message});
}

}  // namespace

LookupOutcome lookupOutcome(std::string_view address, std::string_view oemName,
                            std::string_view nodeId, bool withImage) {
  LookupOutcome outcome;
  outcome.nodeId = std::string(nodeId);
  outcome.qrText = qrTextFor(oemName, nodeId);
  if (withImage)
    outcome.image = qrCodeImage(outcome.qrText);
  else if (qrTextFitsAsBytes(outcome.qrText))
    ;  // a code can be made
  else if (const auto plan = planQrSymbol(outcome.qrText); !plan)
    outcome.image = qrFailure(plan.error());
  outcome.consoleLine = consoleLine(address, nodeId);
  return outcome;
}

std::expected<IndexedImage, Error> qrCodeImage(std::string_view qrText) {
  const std::expected<QrSymbol, Error> symbol = makeQrSymbol(qrText);
  if (!symbol) return qrFailure(symbol.error());
  return renderQrImage(*symbol);
}

std::expected<std::string, Error> qrCodePngBytes(std::string_view qrText) {
  const std::expected<QrSymbol, Error> symbol = makeQrSymbol(qrText);
  if (!symbol) return qrFailure(symbol.error());
  return encodePngBytes(renderQrRows(*symbol));
}

std::string failedToGetIdMessage(const Error& deviceError) {
  return "Failed to get ID: " + deviceError.message;
}

}  // namespace getid
