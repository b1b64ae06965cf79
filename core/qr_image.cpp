#include "qr_image.h"

#include <algorithm>
#include <array>

namespace getid {

namespace {
constexpr int kQuietZone = 4;
}

IndexedImage renderQrImage(const QrSymbol& symbol) {
  IndexedImage image;
  image.width = kQrImageSide;
  image.height = kQrImageSide;
  image.palette = {{255, 255, 255}, {0, 0, 0}};
  image.pixels.assign(static_cast<size_t>(kQrImageSide) * kQrImageSide, 0);

  // Truncating division spreads the N modules over 256 pixels, some one pixel wider than others.
  const int n = symbol.size + 2 * kQuietZone;
  auto module = [&](int pixel) { return pixel * n / kQrImageSide - kQuietZone; };
  std::array<int, kQrImageSide> columns;  // each pixel column's module column, -1 in the quiet zone
  for (int x = 0; x < kQrImageSide; ++x) {
    const int column = module(x);
    columns[static_cast<size_t>(x)] = column >= 0 && column < symbol.size ? column : -1;
  }
  int previousRow = -1;
  for (int y = 0; y < kQrImageSide; ++y) {
    const int row = module(y);
    if (row < 0 || row >= symbol.size) continue;
    std::uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * kQrImageSide;
    if (row == previousRow) {  // the next pixel row of the same module row
      std::copy_n(out - kQrImageSide, kQrImageSide, out);
      continue;
    }
    previousRow = row;
    const std::uint8_t* modules = symbol.modules.data() + static_cast<size_t>(row) * symbol.size;
    for (int x = 0; x < kQrImageSide; ++x) {
      const int column = columns[static_cast<size_t>(x)];
      out[x] = column >= 0 && modules[column] != 0 ? 1 : 0;
    }
  }
  return image;
}

}  // namespace getid
