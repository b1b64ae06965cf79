#pragma once
// Where --save puts a QR code: a PNG appears under its final name only when complete, and an
// existing file is numbered around, replaced or kept, as the user chose.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "error.h"
#include "qr_image.h"

namespace getid::cli {

// What a save does when <node ID>.png exists already.
enum class ExistingPng {
  Number,     // take the first free "name-2.png", "name-3.png", ...
  Overwrite,  // replace it
  Keep,       // leave it, write nothing
};

struct SavedPng {
  std::string path;           // the file's display path (forward slashes)
  bool keptExisting = false;  // ExistingPng::Keep found the name taken
};

// "name.png", else "name-2.png", "name-3.png", ... (the number goes before the last extension).
std::string numberedFileName(std::string_view fileName, int number);

// Creates the first of those names that does not exist yet in `folder`, exclusively (O_EXCL),
// and returns its path; the empty file is ours from then on. Fails with "open <path>: <reason>"
// for any reason other than the name being taken.
std::expected<std::filesystem::path, Error> reserveSaveTarget(const std::filesystem::path& folder,
                                                             std::string_view fileName);

// Writes already encoded PNG bytes (encodePngBytes) as proposedFileName(nodeId) in `folder`,
// creating the folder and its parents when missing. The bytes go to a hidden temporary file in
// the folder first, which then takes the final name in one step (a hard link that fails when the
// name is taken, or a rename for Overwrite); a failure or a killed run never leaves a partial
// file under a final name. Errors: "create folder <path>: <reason>", the save file's open and
// write messages (on the temporary file), "save <path>: <reason>".
std::expected<SavedPng, Error> savePngBytes(const std::filesystem::path& folder, std::string_view nodeId,
                                            std::string_view png, ExistingPng existing = ExistingPng::Number);

// The same for a QR image, encoded as the window's save encodes it; numbered when taken.
std::expected<std::string, Error> saveQrCode(const std::filesystem::path& folder,
                                             std::string_view nodeId, const IndexedImage& image);

}  // namespace getid::cli
