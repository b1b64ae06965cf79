#pragma once
// Where the sign-in password comes from: --password-file, else GETID_PASSWORD, else the
// preferences file and the built-in default (readSigninPassword). Never the command line, which
// other users can read in the process list.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "error.h"

namespace getid::cli {

inline constexpr const char* kPasswordVariable = "GETID_PASSWORD";

// The file's content without one final line feed (LF or CR LF). Error: "--password-file: cannot
// read '<file>': <reason>".
std::expected<std::string, Error> readPasswordFile(const std::filesystem::path& file);

// The password to sign in with, in the order above; `preferences` is the preferences file.
std::expected<std::string, Error> signinPassword(const std::optional<std::filesystem::path>& passwordFile,
                                                 const std::filesystem::path& preferences);

}  // namespace getid::cli
