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
  // The rendered QR image, or the status text "Failed to generate QR code: <reason>".
  std::expected<IndexedImage, Error> image;
  std::string consoleLine;  // only meaningful when image has a value
};

LookupOutcome lookupOutcome(std::string_view address, std::string_view oemName,
                            std::string_view nodeId);

// The image of a QR text as the window shows and saves it, or the status text
// "Failed to generate QR code: <reason>"; lookupOutcome and getid-cli --qr both come here.
std::expected<IndexedImage, Error> qrCodeImage(std::string_view qrText);

// "Failed to get ID: " followed by the device client's message.
std::string failedToGetIdMessage(const Error& deviceError);

}  // namespace getid
