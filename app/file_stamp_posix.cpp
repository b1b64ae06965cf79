// POSIX: std::filesystem reports the last write time in nanoseconds.
#include <system_error>

#include "file_stamp.h"

namespace getid {

FileStamp fileStampOf(const std::filesystem::path& file) {
  std::error_code ec;
  FileStamp stamp;
  if (file.empty() || !std::filesystem::exists(file, ec)) return stamp;
  stamp.exists = true;
  stamp.written = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  stamp.size = std::filesystem::file_size(file, ec);
  return stamp;
}

}  // namespace getid
