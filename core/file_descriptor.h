#pragma once
// The file calls that saves need, per platform (file_descriptor_posix.cpp or _windows.cpp):
// C runtime descriptors, with errno set on failure.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace getid {

// Read-write, created when missing, truncated; permission bits 0666 (umask applies). -1 on failure.
int openForSave(const std::filesystem::path& path);

// Write-only, created, failing with EEXIST when the name is taken; closed at once, so only the
// empty file remains. False on failure.
bool createExclusively(const std::filesystem::path& path);

// Writes some of the bytes; the count written, or -1.
long writeSome(int fd, const std::uint8_t* data, std::size_t length);

void closeFile(int fd);

}  // namespace getid
