// POSIX file descriptors; interrupted calls are repeated.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor.h"

namespace getid {

int openForSave(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool createExclusively(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

long writeSome(int fd, const std::uint8_t* data, std::size_t length) {
  return ::write(fd, data, length);
}

void closeFile(int fd) { ::close(fd); }

}  // namespace getid
