// Windows: the C runtime's descriptors, opened by wide name and in binary mode.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "file_descriptor.h"

namespace getid {

int openForSave(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int openExclusively(const std::filesystem::path& path, bool) {
  return ::_wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool createExclusively(const std::filesystem::path& path) {
  const int fd = openExclusively(path);
  if (fd < 0) return false;
  ::_close(fd);
  return true;
}

// Windows files have no permission bits to carry over; the replacement is writable as a new file is.
bool copyPermissionBits(const std::filesystem::path&, int) { return true; }

long writeSome(int fd, const std::uint8_t* data, std::size_t length) {
  // _write takes an unsigned count.
  const unsigned chunk = length > 0x40000000 ? 0x40000000u : static_cast<unsigned>(length);
  return ::_write(fd, data, chunk);
}

bool flushFile(int fd) { return ::_commit(fd) == 0; }

bool closeFile(int fd) { return ::_close(fd) == 0; }

std::optional<int> holdWhileWriting(int) { return -1; }

void releaseHold(int) {}

bool removeIfAbandoned(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}

// Windows has no call that flushes a folder; its file systems journal the rename themselves.
void syncFolder(const std::filesystem::path&) {}

}  // namespace getid
