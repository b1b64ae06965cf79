// What the storage folder holds, the same on every platform; the folder itself is the
// platform's (storage_posix.cpp, storage_windows.cpp).
#include <system_error>

#include "file_descriptor.h"
#include "link_target.h"
#include "save_file.h"
#include "storage.h"
#include "storage_replace.h"

namespace getid {

namespace fs = std::filesystem;

fs::path preferencesFile() {
  const fs::path folder = storageFolder();
  return folder.empty() ? folder : folder / "preferences.json";
}

fs::path documentsFolder() {
  const fs::path folder = storageFolder();
  return folder.empty() ? folder : folder / "Documents";
}

std::string displayName(const fs::path& file) {
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
}

std::unexpected<Error> cannotWrite(const fs::path& file, std::string_view reason) {
  return std::unexpected(Error{"Cannot write " + displayName(file) + ": " + std::string(reason)});
}

namespace {

// A temporary file that a killed run left beside `file`: our own name pattern, and no writer
// holds it any more (a write under way in another process holds its file until the rename).
void removeStaleTemporariesOf(const fs::path& file) {
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isTemporaryFileName(name) && it->is_regular_file(ec)) removeIfAbandoned(it->path());
  }
}

}  // namespace

std::expected<void, Error> replaceFileContent(const fs::path& file, std::string_view content) {
  const fs::path target = linkTarget(file);
  removeStaleTemporariesOf(target);
  if (auto replaceable = checkReplaceable(target); !replaceable) return replaceable;
  // The file may hold a password: a new one stays private to the user.
  auto out = SaveFile::open(target, /*ownerOnly=*/true);
  if (!out) return std::unexpected(Error{"Cannot " + out.error().message});
  // A failed write is also what close() returns, after removing the temporary file.
  (void)out->write({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  if (auto closed = out->close(); !closed) return std::unexpected(Error{"Cannot " + closed.error().message});
  return {};
}

void removeStaleTemporaries(const fs::path& file) { removeStaleTemporariesOf(linkTarget(file)); }

bool ensureStorageFolder() {
  const fs::path folder = storageFolder();
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec && fs::is_directory(folder, ec);
}

}  // namespace getid
