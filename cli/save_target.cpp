#include "save_target.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "file_descriptor.h"
#include "save_file.h"

namespace getid::cli {
namespace {

// Far beyond any real batch; stops the search on a folder that refuses every name alike.
constexpr int kMaxNumber = 100000;

std::string displayPath(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string numberedFileName(std::string_view fileName, int number) {
  if (number <= 1) return std::string(fileName);
  const std::size_t dot = fileName.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  const std::string_view extension = stem.size() == fileName.size() ? "" : fileName.substr(dot);
  return std::string(stem) + "-" + std::to_string(number) + std::string(extension);
}

std::expected<std::filesystem::path, Error> reserveSaveTarget(const std::filesystem::path& folder,
                                                             std::string_view fileName) {
  for (int number = 1; number <= kMaxNumber; ++number) {
    const std::filesystem::path path = folder / numberedFileName(fileName, number);
    if (createExclusively(path)) return path;
    if (errno != EEXIST)
      return std::unexpected(Error{"open " + displayPath(path) + ": " + std::strerror(errno)});
  }
  return std::unexpected(Error{"open " + displayPath(folder / fileName) + ": " + std::strerror(EEXIST)});
}

namespace {

// Reserves the name, writes through `write` and removes the file again when that fails.
std::expected<std::string, Error> saveUnderReservedName(
    const std::filesystem::path& folder, std::string_view nodeId,
    const std::function<std::expected<void, Error>(SaveFile&)>& write) {
  const auto path = reserveSaveTarget(folder, proposedFileName(nodeId));
  if (!path) return std::unexpected(path.error());
  auto file = SaveFile::open(*path);
  std::expected<void, Error> written = file ? write(*file) : std::unexpected(file.error());
  if (file) file->close();
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
    return std::unexpected(written.error());
  }
  return file->displayPath();
}

}  // namespace

std::expected<std::string, Error> saveQrCode(const std::filesystem::path& folder,
                                             std::string_view nodeId, const IndexedImage& image) {
  return saveUnderReservedName(folder, nodeId, [&](SaveFile& file) { return writePng(image, file); });
}

std::expected<std::string, Error> savePngBytes(const std::filesystem::path& folder,
                                               std::string_view nodeId, std::string_view png) {
  return saveUnderReservedName(folder, nodeId, [&](SaveFile& file) {
    return file.write({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  });
}

}  // namespace getid::cli
