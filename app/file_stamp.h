#pragma once
// What tells one version of a file from the next without reading it: whether it exists, its
// size and its last write time at the file system's own precision. One implementation per
// platform, chosen at build time: std::filesystem's time has whole seconds on Windows, where
// two writes of the same size within a second would look like one.
#include <cstdint>
#include <filesystem>

namespace getid {

struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  std::int64_t written = 0;  // in the platform's own unit
  bool operator==(const FileStamp&) const = default;
};

FileStamp fileStampOf(const std::filesystem::path& file);

}  // namespace getid
