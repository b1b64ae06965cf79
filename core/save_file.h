#pragma once
// The file that a save writes the QR code's PNG into; shared by the window and the CLI.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "error.h"
#include "qr_image.h"

namespace getid {

// The proposed name: the node ID + ".png", made safe because the ID comes from a device:
// / \ : * ? " < > | and control characters become '_'; it never starts with "." (so it can be
// neither "." nor ".." nor hidden): a leading '.' becomes '_', an empty ID gives "_.png"; a
// Windows device name before the first dot (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case) gets a
// '_' in front.
std::string proposedFileName(std::string_view nodeId);

// A hidden name for the temporary file of a save or of a file's replacement, ".getid-" + 16
// random hex digits + ".part": all that a killed write can leave beside the file it was writing.
std::string temporaryFileName();
bool isTemporaryFileName(std::string_view name);

// A file opened for the save. A regular file, or a name not taken yet, is written through a
// temporary file (temporaryFileName()) in the same folder that takes the name only at close():
// a failed or abandoned save leaves the old file whole, or no file. The replacement keeps the
// old file's permission bits; a new file gets 0666, or 0600 when `ownerOnly` (umask applies).
// Anything else that exists under the name (a device such as /dev/full) is written in place.
// Errors carry the system's reason and name the path that was asked for.
class SaveFile {
 public:
  // Fails with "open <path with forward slashes>: <reason>".
  static std::expected<SaveFile, Error> open(const std::filesystem::path& path, bool ownerOnly = false);

  // Writes into `path` itself, created when missing and truncated: for a caller that made a
  // temporary file of its own.
  static std::expected<SaveFile, Error> openInPlace(const std::filesystem::path& path);

  // Each write either writes all bytes or fails with "write <path with forward slashes>:
  // <reason>" (e.g. "write /dev/full: No space left on device").
  std::expected<void, Error> write(std::span<const std::uint8_t> bytes);

  // Ends the save. Through a temporary file: flushes it and renames it over the name, the rename
  // flushed too; after a failed write it removes it instead and returns that write's error.
  // Errors: "write <path>: <reason>" (the flush or the close), "save <path>: <reason>" (the
  // rename). Later calls: {}.
  std::expected<void, Error> close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& displayPath() const { return displayPath_; }

  SaveFile(SaveFile&& other) noexcept;
  SaveFile& operator=(SaveFile&& other) noexcept;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  // A save never closed is abandoned: its temporary file is removed, the old file stays.
  ~SaveFile();

 private:
  SaveFile(int fd, std::string displayPath) : fd_(fd), displayPath_(std::move(displayPath)) {}
  void abandon();
  int fd_ = -1;
  int hold_ = -1;  // holdWhileWriting() of the temporary file, until the rename
  std::string displayPath_;
  std::filesystem::path temporary_, target_;  // both empty when written in place
  std::optional<Error> writeError_;
};

// Encodes the image as PNG into the open file; the first failing write is the error.
std::expected<void, Error> writePng(const IndexedImage& image, SaveFile& file);

}  // namespace getid
