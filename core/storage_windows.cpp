// Storage folder and the replaceable-file check on Windows.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "storage.h"
#include "storage_replace.h"

namespace getid {

namespace fs = std::filesystem;

fs::path storageFolder() {
  // The wide variant: a user name outside the ANSI code page must survive.
  const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
  if (!profile || !*profile) return {};
  return fs::path(profile) / L"AppData" / L"Roaming" / L"dornaly" / L"dornaly.getid";
}

std::expected<void, Error> checkReplaceable(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return cannotWrite(file, "not a regular file");
    // Refused outright, even where our rights would let us write it.
    if (attributes & FILE_ATTRIBUTE_READONLY) return cannotWrite(file, "the file is read-only");
    // Opening for writing without truncating tells whether the ACL lets us write.
    const HANDLE probe = ::CreateFileW(file.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return cannotWrite(file, "the file is read-only");
    ::CloseHandle(probe);
  } else if (const DWORD error = ::GetLastError();
             error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return cannotWrite(file, "get attributes: " + std::system_category().message(static_cast<int>(error)));
  }
  return {};
}

}  // namespace getid
