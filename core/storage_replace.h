#pragma once
// The platform's half of replaceFileContent: whether the file a replacement would go over is
// one we may replace (absent, or a regular file we may write).
#include <expected>
#include <filesystem>

#include "error.h"

namespace getid {

// Fails with "Cannot write <file>: <reason>"; nothing is written either way.
std::expected<void, Error> checkReplaceable(const std::filesystem::path& file);

}  // namespace getid
