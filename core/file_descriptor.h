#pragma once
// The file calls that saves need, per platform (file_descriptor_posix.cpp or _windows.cpp):
// C runtime descriptors, with errno set on failure.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace getid {

// Read-write, created when missing, truncated; permission bits 0666 (umask applies). -1 on failure.
int openForSave(const std::filesystem::path& path);

// Read-write, created, failing with EEXIST when the name is taken; permission bits 0666, or 0600
// when `ownerOnly` (umask applies; Windows has neither). -1 on failure.
int openExclusively(const std::filesystem::path& path, bool ownerOnly = false);

// openExclusively, closed at once, so only the empty file remains. False on failure.
bool createExclusively(const std::filesystem::path& path);

// Gives the open file the permission bits of `original`; nothing to copy on Windows.
bool copyPermissionBits(const std::filesystem::path& original, int fd);

// Writes some of the bytes; the count written, or -1.
long writeSome(int fd, const std::uint8_t* data, std::size_t length);

// Hands the written bytes to the disk, so a full disk or a failing device says so here at the latest.
bool flushFile(int fd);

bool closeFile(int fd);

// A temporary file's writer holds it until the rename, so that another process's start can tell
// an abandoned one (its writer was killed) from one being written (removeIfAbandoned). Returns
// the hold, released by releaseHold(), or nullopt when the file was removed before the hold was
// taken (take another name). POSIX: an flock on a duplicate descriptor, which outlives the
// closing of `fd` until the rename is done. Windows: no hold is needed (-1), as a file that the
// C runtime has open cannot be removed. -1 also where the file system has no locks: the write
// goes on unheld, and a sweep, unable to lock it either, leaves it.
std::optional<int> holdWhileWriting(int fd);
void releaseHold(int hold);

// Removes the file unless its writer still holds it. False when it stays.
bool removeIfAbandoned(const std::filesystem::path& path);

// Makes a rename in the folder durable where the system needs that asked for; a failure loses
// nothing, so it is not reported.
void syncFolder(const std::filesystem::path& folder);

}  // namespace getid
