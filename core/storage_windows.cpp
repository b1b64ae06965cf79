// Storage folder and the replaceable-file check on Windows.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "storage.h"
#include "storage_replace.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// UTF-8, so that a name outside the ANSI code page shows as it is.
std::string displayName(const fs::path& file) {
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
}

Error failure(const fs::path& file, std::string_view reason) {
  return Error{"Cannot write " + displayName(file) + ": " + std::string(reason)};
}

Error failure(const fs::path& file, const char* step, DWORD error) {
  return failure(file, std::string(step) + ": " +
                           std::system_category().message(static_cast<int>(error)));
}

}  // namespace

fs::path storageFolder() {
  // The wide variant: a user name outside the ANSI code page must survive.
  const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
  if (!profile || !*profile) return {};
  return fs::path(profile) / L"AppData" / L"Roaming" / L"dornaly" / L"dornaly.getid";
}

std::expected<void, Error> checkReplaceable(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(failure(file, "not a regular file"));
    // Refused outright, even where our rights would let us write it.
    if (attributes & FILE_ATTRIBUTE_READONLY)
      return std::unexpected(failure(file, "the file is read-only"));
    // Opening for writing without truncating tells whether the ACL lets us write.
    const HANDLE probe = ::CreateFileW(file.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return std::unexpected(failure(file, "the file is read-only"));
    ::CloseHandle(probe);
  } else if (const DWORD error = ::GetLastError();
             error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return std::unexpected(failure(file, "get attributes", error));
  }
  return {};
}

}  // namespace getid
