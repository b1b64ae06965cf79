#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "error.h"

namespace getid {

// The per-user storage folder "dornaly.getid" inside our folder "dornaly": under
// %USERPROFILE%\AppData\Roaming on Windows, $XDG_DATA_HOME (default ~/.local/share) elsewhere.
// All three are empty paths when no home folder is known.
std::filesystem::path storageFolder();
std::filesystem::path preferencesFile();  // storageFolder() / "preferences.json"
std::filesystem::path documentsFolder();  // storageFolder() / "Documents"

// A path as UTF-8 text for messages, on every platform (path::string() may throw on Windows for
// a name outside the code page).
std::string displayName(const std::filesystem::path& file);

// Creates the storage folder and our folder around it when missing; false when that failed.
bool ensureStorageFolder();

// Replaces the content of `file` so that a crash or kill at any moment leaves the old or the new
// content, never a mix: a temporary file in the same folder, flushed to disk, then renamed over
// it, through SaveFile (save_file.h). An existing file that we may not write (read-only) is left
// as it is and reported. A link stays a link: the file it leads to is replaced. Temporary files
// that a killed run left there (temporaryFileName()'s pattern, no longer held by a writer) are
// removed first.
std::expected<void, Error> replaceFileContent(const std::filesystem::path& file,
                                              std::string_view content);

// Removes what killed writes left beside `file` (or beside the file a link of that name leads
// to): files of temporaryFileName()'s pattern whose writer no longer holds them; a write under
// way in another process keeps its file.
void removeStaleTemporaries(const std::filesystem::path& file);

}  // namespace getid
