#pragma once
// The file that a save writes the QR code's PNG into; shared by the window and the CLI.
#include <cstdint>
#include <expected>
#include <filesystem>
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

// A file opened for the save: read-write, created when missing, truncated, permission bits 0666
// (umask applies). Errors carry the system's reason.
class SaveFile {
 public:
  // Fails with "open <path with forward slashes>: <reason>".
  static std::expected<SaveFile, Error> open(const std::filesystem::path& path);

  // Each write either writes all bytes or fails with "write <path with forward slashes>:
  // <reason>" (e.g. "write /dev/full: No space left on device").
  std::expected<void, Error> write(std::span<const std::uint8_t> bytes);

  void close();  // result ignored; also done by the destructor
  bool isOpen() const { return fd_ >= 0; }
  const std::string& displayPath() const { return displayPath_; }

  SaveFile(SaveFile&& other) noexcept;
  SaveFile& operator=(SaveFile&& other) noexcept;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile();

 private:
  SaveFile(int fd, std::string displayPath) : fd_(fd), displayPath_(std::move(displayPath)) {}
  int fd_ = -1;
  std::string displayPath_;
};

// Encodes the image as PNG into the open file; the first failing write is the error.
std::expected<void, Error> writePng(const IndexedImage& image, SaveFile& file);

}  // namespace getid
