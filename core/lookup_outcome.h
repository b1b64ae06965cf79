#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "error.h"
#include "qr_image.h"

namespace getid {

// What a lookup that got past the device call shows; both front ends apply it.
struct LookupOutcome {
  std::string nodeId;  // for lastNodeId
  std::string qrText;  // for qrContent and idEntry
  // The rendered QR image (empty when not asked for), or the status text "Failed to generate QR
  // code: <reason>".
  std::expected<IndexedImage, Error> image;
  std::string consoleLine;  // only meaningful when image has a value
};

// Without `withImage` the symbol is only planned, which is all that can fail: the same outcome
// at a fraction of the cost of masking and rendering, for a caller that would throw the image
// away.
LookupOutcome lookupOutcome(std::string_view address, std::string_view oemName,
                            std::string_view nodeId, bool withImage = true);

// The image of a QR text as the window shows and saves it, or the status text
// "Failed to generate QR code: <reason>"; lookupOutcome and getid-cli --qr both come here.
std::expected<IndexedImage, Error> qrCodeImage(std::string_view qrText);
// The PNG bytes of that image, made without it; the same failure texts, and an encoder's.
std::expected<std::string, Error> qrCodePngBytes(std::string_view qrText);

// "Failed to get ID: " followed by the device client's message.
std::string failedToGetIdMessage(const Error& deviceError);

}  // namespace getid
