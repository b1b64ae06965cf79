#pragma once
// Where --save puts a QR code: never over an existing file, also against a concurrent run.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "error.h"
#include "qr_image.h"

namespace getid::cli {

// "name.png", else "name-2.png", "name-3.png", ... (the number goes before the last extension).
std::string numberedFileName(std::string_view fileName, int number);

// Creates the first of those names that does not exist yet in `folder`, exclusively (O_EXCL),
// and returns its path; the empty file is ours from then on. Fails with "open <path>: <reason>"
// for any reason other than the name being taken.
std::expected<std::filesystem::path, Error> reserveSaveTarget(const std::filesystem::path& folder,
                                                             std::string_view fileName);

// Writes the QR image as the window's save does (SaveFile + writePng) under a reserved name
// derived from proposedFileName(nodeId). Returns the written file's display path. A failed write
// removes the partial file, so no broken PNG is left under a name that looks finished.
std::expected<std::string, Error> saveQrCode(const std::filesystem::path& folder,
                                             std::string_view nodeId, const IndexedImage& image);

// The same for a QR image already encoded (encodePngBytes): a batch keeps these small bytes,
// not the 64 KiB image, while a result waits for its turn.
std::expected<std::string, Error> savePngBytes(const std::filesystem::path& folder,
                                               std::string_view nodeId, std::string_view png);

}  // namespace getid::cli
