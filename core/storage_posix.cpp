// Storage folder and the replaceable-file check on POSIX systems.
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

}  // namespace

fs::path storageFolder() {
  const fs::path base = dataHome();
  if (base.empty()) return {};
  return base / "dornaly" / "dornaly.getid";
}

std::expected<void, Error> checkReplaceable(const fs::path& file) {
  struct stat existing {};
  if (::stat(file.c_str(), &existing) != 0)
    return errno == ENOENT ? std::expected<void, Error>{}
                           : cannotWrite(file, std::string("stat: ") + std::strerror(errno));
  if (!S_ISREG(existing.st_mode)) return cannotWrite(file, "not a regular file");
  // Root passes access(); a file without any write permission bit still counts as read-only.
  if ((existing.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0)
    return cannotWrite(file, "the file is read-only");
  return {};
}

}  // namespace getid
