// Storage folder and durable file replacement on POSIX systems.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "storage.h"
#include "storage_replace.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// $HOME, or the password database's entry when HOME is unset or empty.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

// The XDG base directory rule: a relative XDG_DATA_HOME is to be ignored.
fs::path dataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    fs::path path(xdg);
    if (path.is_absolute()) return path;
  }
  const std::string home = homeFolder();
  if (home.empty()) return {};
  return fs::path(home) / ".local" / "share";
}

Error failure(const fs::path& file, std::string_view reason) {
  return Error{"Cannot write " + file.string() + ": " + std::string(reason)};
}

Error failure(const fs::path& file, const char* step, int error) {
  return failure(file, std::string(step) + ": " + std::strerror(error));
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path storageFolder() {
  const fs::path base = dataHome();
  if (base.empty()) return {};
  return base / "dornaly" / "dornaly.getid";
}

std::expected<void, Error> replaceRegularFile(const fs::path& file, std::string_view content) {
  struct stat existing {};
  const bool exists = ::stat(file.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return std::unexpected(failure(file, "stat", errno));
  if (exists) {
    if (!S_ISREG(existing.st_mode)) return std::unexpected(failure(file, "not a regular file"));
    // Root passes access(); a file without any write permission bit still counts as read-only.
    if ((existing.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0)
      return std::unexpected(failure(file, "the file is read-only"));
  }

  // The temporary file must be in the same folder: rename is atomic only within one file system.
  std::string temporary = file.string() + std::string(kTemporaryInfix) + "XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(failure(file, "create temporary file", errno));
  auto abandon = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(failure(file, what, error));
  };
  // The replacement keeps the old file's permissions; a new file stays private to the user.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) return abandon("set permissions");
  if (!writeAll(fd, content)) return abandon("write");
  if (::fsync(fd) != 0) return abandon("flush");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(failure(file, "close", error));
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(failure(file, "rename", error));
  }
  syncFolder(file.parent_path());
  return {};
}

}  // namespace getid
