#include "save_target.h"

#include <cerrno>
#include <cstring>

#include "file_descriptor.h"
#include "png_writer.h"
#include "save_file.h"

namespace getid::cli {
namespace {

namespace fs = std::filesystem;

// Far beyond any real batch; stops the search on a folder that refuses every name alike.
constexpr int kMaxNumber = 100000;

std::string displayPath(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::unexpected<Error> failure(std::string_view operation, const fs::path& path, const std::error_code& ec) {
  return std::unexpected(Error{std::string(operation) + " " + displayPath(path) + ": " + ec.message()});
}

// A hidden name of our own in the folder, created exclusively so a concurrent run never shares it.
std::expected<fs::path, Error> createTemporaryFile(const fs::path& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = folder / temporaryFileName();
    if (createExclusively(path)) return path;
    if (errno != EEXIST)
      return std::unexpected(Error{"open " + displayPath(path) + ": " + std::strerror(errno)});
  }
  return std::unexpected(Error{"open " + displayPath(folder) + ": " + std::strerror(EEXIST)});
}

// In place: the temporary file is already the step before the final name.
std::expected<void, Error> writeWhole(const fs::path& path, std::string_view png) {
  auto file = SaveFile::openInPlace(path);
  if (!file) return std::unexpected(file.error());
  auto written = file->write({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  auto closed = file->close();
  return written ? closed : written;
}

bool hardLinksUnsupported(const std::error_code& ec) {
  return ec == std::errc::operation_not_supported || ec == std::errc::operation_not_permitted ||
         ec == std::errc::function_not_supported || ec == std::errc::too_many_links;
}

// Gives the complete temporary file the first free numbered name. A hard link is refused when the
// name is taken, also by a concurrent run; where a file system has no hard links, the name is
// reserved empty and the file renamed over it.
std::expected<SavedPng, Error> publishNumbered(const fs::path& temporary, const fs::path& folder,
                                               const std::string& fileName, bool keepExisting) {
  for (int number = 1; number <= kMaxNumber; ++number) {
    const fs::path target = folder / numberedFileName(fileName, number);
    std::error_code ec;
    fs::create_hard_link(temporary, target, ec);
    if (!ec) return SavedPng{displayPath(target), false};
    if (ec == std::errc::file_exists) {
      if (keepExisting) return SavedPng{displayPath(target), true};
      continue;
    }
    if (!hardLinksUnsupported(ec)) return failure("save", target, ec);
    if (keepExisting) {
      if (fs::exists(target, ec)) return SavedPng{displayPath(target), true};
      fs::rename(temporary, target, ec);
      if (ec) return failure("save", target, ec);
      return SavedPng{displayPath(target), false};
    }
    const auto reserved = reserveSaveTarget(folder, fileName);
    if (!reserved) return std::unexpected(reserved.error());
    fs::rename(temporary, *reserved, ec);
    if (ec) return failure("save", *reserved, ec);
    return SavedPng{displayPath(*reserved), false};
  }
  return failure("save", folder / fileName, std::make_error_code(std::errc::file_exists));
}

}  // namespace

std::string numberedFileName(std::string_view fileName, int number) {
  if (number <= 1) return std::string(fileName);
  const std::size_t dot = fileName.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  const std::string_view extension = stem.size() == fileName.size() ? "" : fileName.substr(dot);
  return std::string(stem) + "-" + std::to_string(number) + std::string(extension);
}

std::expected<fs::path, Error> reserveSaveTarget(const fs::path& folder, std::string_view fileName) {
  for (int number = 1; number <= kMaxNumber; ++number) {
    const fs::path path = folder / numberedFileName(fileName, number);
    if (createExclusively(path)) return path;
    if (errno != EEXIST)
      return std::unexpected(Error{"open " + displayPath(path) + ": " + std::strerror(errno)});
  }
  return std::unexpected(Error{"open " + displayPath(folder / fileName) + ": " + std::strerror(EEXIST)});
}

std::expected<SavedPng, Error> savePngBytes(const fs::path& folder, std::string_view nodeId,
                                            std::string_view png, ExistingPng existing) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failure("create folder", folder, ec);
  const std::string fileName = proposedFileName(nodeId);
  if (existing == ExistingPng::Keep && fs::exists(folder / fileName, ec))
    return SavedPng{displayPath(folder / fileName), true};

  const auto temporary = createTemporaryFile(folder);
  if (!temporary) return std::unexpected(temporary.error());
  std::expected<SavedPng, Error> saved = std::unexpected(Error{});
  if (auto written = writeWhole(*temporary, png); !written) {
    saved = std::unexpected(written.error());
  } else if (existing == ExistingPng::Overwrite) {
    const fs::path target = folder / fileName;
    fs::rename(*temporary, target, ec);
    if (ec) saved = failure("save", target, ec);
    else saved = SavedPng{displayPath(target), false};
  } else {
    saved = publishNumbered(*temporary, folder, fileName, existing == ExistingPng::Keep);
  }
  // Gone after a rename; after a hard link or a failure, the name still to remove.
  fs::remove(*temporary, ec);
  return saved;
}

std::expected<std::string, Error> saveQrCode(const fs::path& folder, std::string_view nodeId,
                                             const IndexedImage& image) {
  const auto png = encodePngBytes(image);
  if (!png) return std::unexpected(png.error());
  auto saved = savePngBytes(folder, nodeId, *png);
  if (!saved) return std::unexpected(saved.error());
  return saved->path;
}

}  // namespace getid::cli
