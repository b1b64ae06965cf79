// POSIX file descriptors; interrupted calls are repeated.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor.h"

namespace getid {
namespace {

int openWith(const std::filesystem::path& path, int flags, mode_t permissionBits = 0666) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, permissionBits);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int openForSave(const std::filesystem::path& path) { return openWith(path, O_RDWR | O_CREAT | O_TRUNC); }

int openExclusively(const std::filesystem::path& path, bool ownerOnly) {
  return openWith(path, O_RDWR | O_CREAT | O_EXCL, ownerOnly ? 0600 : 0666);
}

bool createExclusively(const std::filesystem::path& path) {
  const int fd = openExclusively(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool copyPermissionBits(const std::filesystem::path& original, int fd) {
  struct stat status {};
  if (::stat(original.c_str(), &status) != 0) return false;
  return ::fchmod(fd, status.st_mode & 07777) == 0;
}

long writeSome(int fd, const std::uint8_t* data, std::size_t length) {
  return ::write(fd, data, length);
}

bool flushFile(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Not repeated on EINTR: Linux has released the descriptor by then.
bool closeFile(int fd) { return ::close(fd) == 0 || errno == EINTR; }

std::optional<int> holdWhileWriting(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  // A file system without locks: the write goes on unheld, as a sweep cannot lock it either.
  if (rc != 0) return -1;
  struct stat status {};
  // Another start may have removed the name between its creation and the lock.
  if (::fstat(fd, &status) == 0 && status.st_nlink == 0) return std::nullopt;
  // Without a duplicate the lock still lasts until the descriptor's close, just before the rename.
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void releaseHold(int hold) {
  if (hold >= 0) ::close(hold);
}

bool removeIfAbandoned(const std::filesystem::path& path) {
  const int fd = openWith(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // The lock is kept while the name goes, so a writer that locks after it sees the file gone.
  const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return abandoned;
}

void syncFolder(const std::filesystem::path& folder) {
  const int fd = openWith(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  flushFile(fd);
  ::close(fd);
}

}  // namespace getid
