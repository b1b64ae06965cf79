#include "qr_command.h"

#include "qr_image.h"
#include "qr_symbol.h"
#include "save_file.h"

namespace getid::cli {

std::expected<void, Error> writeQrPng(std::string_view qrText, const std::filesystem::path& out) {
  const auto symbol = makeQrSymbol(qrText);
  if (!symbol) return std::unexpected(Error{"Failed to generate QR code: " + symbol.error().message});
  const IndexedImage image = renderQrImage(*symbol);
  auto file = SaveFile::open(out);
  if (!file) return std::unexpected(file.error());
  auto written = writePng(image, *file);
  file->close();
  return written;
}

}  // namespace getid::cli
