#pragma once
// Paths between the file system and the save dialog, which shows and joins them with forward
// slashes on every platform. One implementation per platform, chosen at build time.
#include <QString>
#include <filesystem>

namespace getid {

// `path` as the dialog shows it: forward slashes, decoded from the platform's encoding.
QString fromPath(const std::filesystem::path& path);

// A path the dialog formed, for the file system calls.
std::filesystem::path toPath(const QString& path);

// The user's home folder; empty when it cannot be found out (then it is only logged).
QString homeFolder();

}  // namespace getid
