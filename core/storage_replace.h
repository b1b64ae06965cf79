#pragma once
// The platform's half of replaceFileContent: replacing one regular file (no link to follow) by
// a temporary file in its folder that is flushed and renamed over it. The temporary's name is
// the file's name followed by kTemporaryInfix and a part of the platform's choosing, so a stale
// one from a killed run is known by its name alone.
#include <expected>
#include <filesystem>
#include <string_view>

#include "error.h"

namespace getid {

inline constexpr std::string_view kTemporaryInfix = ".getid-tmp-";

std::expected<void, Error> replaceRegularFile(const std::filesystem::path& file,
                                              std::string_view content);

}  // namespace getid
