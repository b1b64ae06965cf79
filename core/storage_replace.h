#pragma once
// The platform's half of replaceFileContent: whether the file a replacement would go over is
// one we may replace (absent, or a regular file we may write).
#include <expected>
#include <filesystem>
#include <string_view>

#include "error.h"

namespace getid {

// Fails with cannotWrite(file, reason); nothing is written either way.
std::expected<void, Error> checkReplaceable(const std::filesystem::path& file);

// "Cannot write <file>: <reason>", the name as displayName() gives it.
std::unexpected<Error> cannotWrite(const std::filesystem::path& file, std::string_view reason);

}  // namespace getid
