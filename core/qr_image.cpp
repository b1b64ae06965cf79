#include "qr_image.h"

#include <cstring>

#include "invariant.h"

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

  // Truncating division spreads the N modules over 256 pixels, some one pixel wider than others:
  // module m covers the pixels p with p * n / 256 == m + quiet zone, from firstPixel(m) on. N is
  // at most 185, so every module is at least one pixel wide.
  const int n = symbol.size + 2 * kQuietZone;
  GETID_ASSERT(symbol.size == 4 * symbol.version + 17 && n <= kQrImageSide);
  GETID_ASSERT(symbol.modules.size() == static_cast<size_t>(symbol.size) * symbol.size);
  auto firstPixel = [&](int module) { return ((module + kQuietZone) * kQrImageSide + n - 1) / n; };
  std::uint8_t* const pixels = image.pixels.data();
  for (int row = 0; row < symbol.size; ++row) {
    const int top = firstPixel(row), bottom = firstPixel(row + 1);
    std::uint8_t* out = pixels + static_cast<size_t>(top) * kQrImageSide;
    const std::uint8_t* modules = symbol.modules.data() + static_cast<size_t>(row) * symbol.size;
    // Dark runs of modules as runs of pixels; the rest stays light.
    for (int column = 0; column < symbol.size;) {
      if (modules[column] == 0) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < symbol.size && modules[end] != 0) ++end;
      const int left = firstPixel(column);
      std::memset(out + left, 1, static_cast<size_t>(firstPixel(end) - left));
      column = end;
    }
    // The other pixel rows of the same module row.
    for (int y = top + 1; y < bottom; ++y)
      std::memcpy(pixels + static_cast<size_t>(y) * kQrImageSide, out, kQrImageSide);
  }
  return image;
}

}  // namespace getid
