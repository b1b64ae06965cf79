#include "qr_command.h"

#include "lookup_outcome.h"
#include "save_file.h"

namespace getid::cli {

std::expected<void, Error> writeQrPng(std::string_view qrText, const std::filesystem::path& out) {
  const auto image = qrCodeImage(qrText);
  if (!image) return std::unexpected(image.error());
  auto file = SaveFile::open(out);
  if (!file) return std::unexpected(file.error());
  auto written = writePng(*image, *file);
  auto closed = file->close();
  return written ? closed : written;
}

}  // namespace getid::cli
