#include "save_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "ascii.h"
#include "file_descriptor.h"
#include "link_target.h"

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
  std::string name = toAsciiLower(id.substr(0, id.find('.')));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (const std::string_view device : {"con", "prn", "aux", "nul"})
    if (name == device) return true;
  return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) &&
         isAsciiDigit(name[3]) && name[3] != '0';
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

std::string temporaryFileName() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".getid-%016llx.part", static_cast<unsigned long long>(random()));
  return name;
}

bool isTemporaryFileName(std::string_view name) {
  constexpr std::string_view prefix = ".getid-", suffix = ".part";
  if (name.size() != prefix.size() + 16 + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return false;
  const std::string_view digits = name.substr(prefix.size(), 16);
  return std::ranges::all_of(digits, [](char c) { return hexDigitValue(c) >= 0 && !isAsciiUpper(c); });
}

std::expected<SaveFile, Error> SaveFile::open(const std::filesystem::path& path, bool ownerOnly) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  const bool exists = !ec && fs::exists(status);
  // A device keeps being written as such; a link that leads nowhere is followed, as open() would.
  if ((exists && !fs::is_regular_file(status)) || (!exists && fs::is_symlink(fs::symlink_status(path, ec))))
    return openInPlace(path);
  // Through a link, the file it leads to is replaced, in that file's own folder.
  fs::path target = linkTarget(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path temporary = target.parent_path() / temporaryFileName();
    const int fd = openExclusively(temporary, ownerOnly);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::unexpected(systemError("open", generic(path), errno));
    const std::optional<int> hold = holdWhileWriting(fd);
    if (!hold) {  // taken for a killed write's leftover by a start in another process
      closeFile(fd);
      continue;
    }
    if (exists && !copyPermissionBits(target, fd)) {
      const int error = errno;
      closeFile(fd);
      fs::remove(temporary, ec);
      releaseHold(*hold);
      return std::unexpected(systemError("open", generic(path), error));
    }
    SaveFile file(fd, generic(path));
    file.hold_ = *hold;
    file.temporary_ = temporary;
    file.target_ = std::move(target);
    return file;
  }
  return std::unexpected(systemError("open", generic(path), EEXIST));
}

std::expected<SaveFile, Error> SaveFile::openInPlace(const std::filesystem::path& path) {
  const int fd = openForSave(path);
  if (fd < 0) return std::unexpected(systemError("open", generic(path), errno));
  return SaveFile(fd, generic(path));
}

std::expected<void, Error> SaveFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const long written = writeSome(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A device that takes nothing without reporting why cannot make progress.
    const int error = written < 0 ? errno : written == 0 ? EIO : 0;
    if (error != 0) {
      Error failure = systemError("write", displayPath_, error);
      if (fd_ >= 0 && !writeError_) writeError_ = failure;
      return std::unexpected(std::move(failure));
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return {};
}

std::expected<void, Error> SaveFile::close() {
  if (fd_ < 0) return {};
  const int fd = std::exchange(fd_, -1);
  if (temporary_.empty()) {
    if (!closeFile(fd)) return std::unexpected(systemError("write", displayPath_, errno));
    return {};
  }
  std::optional<Error> failure = std::move(writeError_);
  if (!failure && !flushFile(fd)) failure = systemError("write", displayPath_, errno);
  if (!closeFile(fd) && !failure) failure = systemError("write", displayPath_, errno);
  std::error_code ec;
  if (!failure) {
    std::filesystem::rename(temporary_, target_, ec);
    if (ec) failure = systemError("save", displayPath_, ec.value());
    else syncFolder(target_.parent_path());
  }
  if (failure) std::filesystem::remove(temporary_, ec);
  releaseHold(std::exchange(hold_, -1));
  temporary_.clear();
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

void SaveFile::abandon() {
  if (fd_ >= 0) closeFile(fd_);
  fd_ = -1;
  std::error_code ec;
  if (!temporary_.empty()) std::filesystem::remove(temporary_, ec);
  releaseHold(std::exchange(hold_, -1));
  temporary_.clear();
  writeError_.reset();
}

SaveFile::SaveFile(SaveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      hold_(std::exchange(other.hold_, -1)),
      displayPath_(std::move(other.displayPath_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::exchange(other.target_, {})),
      writeError_(std::exchange(other.writeError_, std::nullopt)) {}

SaveFile& SaveFile::operator=(SaveFile&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    hold_ = std::exchange(other.hold_, -1);
    displayPath_ = std::move(other.displayPath_);
    temporary_ = std::exchange(other.temporary_, {});
    target_ = std::exchange(other.target_, {});
    writeError_ = std::exchange(other.writeError_, std::nullopt);
  }
  return *this;
}

SaveFile::~SaveFile() { abandon(); }

}  // namespace getid
