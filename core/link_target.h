#pragma once
// Where a write through a symbolic link must go: replacing the link by a regular file would cut
// it, so a file written through a temporary file and a rename is the one the link leads to.
#include <filesystem>
#include <system_error>

namespace getid {

// The file a link points at, through a chain of links; the path itself when it is none.
inline std::filesystem::path linkTarget(std::filesystem::path path) {
  namespace fs = std::filesystem;
  for (int hops = 0; hops < 40; ++hops) {  // a loop of links ends as the system's limit does
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

}  // namespace getid
