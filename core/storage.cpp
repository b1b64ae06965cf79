// What the storage folder holds, the same on every platform; the folder itself is the
// platform's (storage_posix.cpp, storage_windows.cpp).
#include <system_error>

#include "storage.h"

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

bool ensureStorageFolder() {
  const fs::path folder = storageFolder();
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec && fs::is_directory(folder, ec);
}

}  // namespace getid
