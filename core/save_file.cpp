#include "save_file.h"

#include <cerrno>
#include <cstring>

#include "file_descriptor.h"
#include "png_writer.h"

namespace getid {
namespace {

bool isUnsafeInFileName(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  return std::strchr("/\\:*?\"<>|", c) != nullptr;
}

std::string generic(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

Error systemError(std::string_view operation, const std::string& path, int errorNumber) {
  return Error{std::string(operation) + " " + path + ": " + std::strerror(errorNumber)};
}

// Windows opens these as devices whatever follows the first dot ("NUL.png", "con.x.png" write
// nowhere), so such a name gets a '_' in front on every system alike.
bool isWindowsDeviceName(std::string_view id) {
  std::string upper(id.substr(0, id.find('.')));
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (upper == device) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string proposedFileName(std::string_view nodeId) {
  std::string id(nodeId);
  for (char& c : id)
    if (isUnsafeInFileName(static_cast<unsigned char>(c))) c = '_';
  // An empty ID still gets a name with the extension ("_.png"), never the dot file ".png".
  if (id.empty())
    id = "_";
  else if (id.front() == '.')
    id.front() = '_';
  else if (isWindowsDeviceName(id))
    id.insert(0, "_");
  return id + ".png";
}

std::expected<SaveFile, Error> SaveFile::open(const std::filesystem::path& path) {
  const int fd = openForSave(path);
  if (fd < 0) return std::unexpected(systemError("open", generic(path), errno));
  return SaveFile(fd, generic(path));
}

std::expected<void, Error> SaveFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const long written = writeSome(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("write", displayPath_, errno));
    }
    // A device that takes nothing without reporting why cannot make progress.
    if (written == 0) return std::unexpected(systemError("write", displayPath_, EIO));
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return {};
}

void SaveFile::close() {
  if (fd_ >= 0) closeFile(fd_);
  fd_ = -1;
}

SaveFile::SaveFile(SaveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), displayPath_(std::move(other.displayPath_)) {}

SaveFile& SaveFile::operator=(SaveFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    displayPath_ = std::move(other.displayPath_);
  }
  return *this;
}

SaveFile::~SaveFile() { close(); }

std::expected<void, Error> writePng(const IndexedImage& image, SaveFile& file) {
  return encodePng(image, [&file](std::span<const std::uint8_t> bytes) { return file.write(bytes); });
}

}  // namespace getid
