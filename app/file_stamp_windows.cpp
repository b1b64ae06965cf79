// Windows: the last write time in 100-nanosecond units, as the file system keeps it.
#include <windows.h>

#include "file_stamp.h"

namespace getid {

FileStamp fileStampOf(const std::filesystem::path& file) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (file.empty() || !::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
    return stamp;
  stamp.exists = true;
  stamp.size = std::uintmax_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  stamp.written = std::int64_t(std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 |
                               data.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

}  // namespace getid
