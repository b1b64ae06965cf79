#include "qr_image.h"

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
  for (int y = 0; y < kQrImageSide; ++y) {
    const int row = module(y);
    if (row < 0 || row >= symbol.size) continue;
    for (int x = 0; x < kQrImageSide; ++x) {
      const int column = module(x);
      if (column >= 0 && column < symbol.size && symbol.isDark(column, row))
        image.pixels[static_cast<size_t>(y) * kQrImageSide + x] = 1;
    }
  }
  return image;
}

}  // namespace getid
