#pragma once
// --qr TEXT --out FILE.png: the PNG of a QR text without any device, as a save would write it.
#include <expected>
#include <filesystem>
#include <string_view>

#include "error.h"

namespace getid::cli {

// Errors: "Failed to generate QR code: <reason>" or the save file's open/write message.
std::expected<void, Error> writeQrPng(std::string_view qrText, const std::filesystem::path& out);

}  // namespace getid::cli
