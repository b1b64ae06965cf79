#pragma once
#include <filesystem>

namespace getid {

// The per-user storage folder "dornaly.getid" inside our folder "dornaly": under
// %USERPROFILE%\AppData\Roaming on Windows, $XDG_DATA_HOME (default ~/.local/share) elsewhere.
std::filesystem::path storageFolder();
std::filesystem::path preferencesFile();  // storageFolder() / "preferences.json"
std::filesystem::path documentsFolder();  // storageFolder() / "Documents"

// Creates the storage folder and our folder around it when missing; false when that failed.
bool ensureStorageFolder();

}  // namespace getid
