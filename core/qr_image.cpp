#include "qr_image.h"

#include <array>
#include <cstring>

#include "invariant.h"

namespace getid {

namespace {

constexpr int kQuietZone = 4;

std::vector<Rgb> qrPalette() { return {{255, 255, 255}, {0, 0, 0}}; }  // light, dark

// Truncating division spreads the N modules over 256 pixels, some one pixel wider than others:
// module m covers the pixels p with p * n / 256 == m + quiet zone, from firstPixel(m) on. N is
// at most 185, so every module is at least one pixel wide.
struct ModulePixels {
  explicit ModulePixels(const QrSymbol& symbol) : n(symbol.size + 2 * kQuietZone) {
    GETID_ASSERT(symbol.size == 4 * symbol.version + 17 && n <= kQrImageSide);
    GETID_ASSERT(symbol.modules.size() == static_cast<size_t>(symbol.size) * symbol.size);
  }
  int firstPixel(int module) const { return ((module + kQuietZone) * kQrImageSide + n - 1) / n; }
  int n;
};

}  // namespace

IndexedImage renderQrImage(const QrSymbol& symbol) {
  IndexedImage image;
  image.width = kQrImageSide;
  image.height = kQrImageSide;
  image.palette = qrPalette();
  image.pixels.assign(static_cast<size_t>(kQrImageSide) * kQrImageSide, 0);
  const ModulePixels map(symbol);
  std::uint8_t* const pixels = image.pixels.data();
  for (int row = 0; row < symbol.size; ++row) {
    const int top = map.firstPixel(row), bottom = map.firstPixel(row + 1);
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
      const int left = map.firstPixel(column);
      std::memset(out + left, 1, static_cast<size_t>(map.firstPixel(end) - left));
      column = end;
    }
    // The other pixel rows of the same module row.
    for (int y = top + 1; y < bottom; ++y)
      std::memcpy(pixels + static_cast<size_t>(y) * kQrImageSide, out, kQrImageSide);
  }
  return image;
}

PackedImage renderQrRows(const QrSymbol& symbol) {
  constexpr size_t kStride = pngRowBytes(kQrImageSide, 1);
  PackedImage image;
  image.width = kQrImageSide;
  image.height = kQrImageSide;
  image.depth = 1;
  image.palette = qrPalette();
  image.rows.assign(kStride * kQrImageSide, 0);
  const ModulePixels map(symbol);
  // A module is 1 to 9 pixels wide, so its pixels fall in one byte of a row or two: each
  // column's bytes and bits, found once, then ORed in for each dark module without a branch.
  struct ColumnBits {
    std::uint8_t first, second, firstBits, secondBits;
  };
  std::array<ColumnBits, 177> columns;
  for (int column = 0; column < symbol.size; ++column) {
    const int left = map.firstPixel(column), right = map.firstPixel(column + 1);
    const int first = left / 8, last = (right - 1) / 8;
    GETID_ASSERT(last - first <= 1);
    std::uint8_t bits[2] = {0, 0};
    for (int p = left; p < right; ++p) bits[p / 8 - first] |= static_cast<std::uint8_t>(0x80 >> (p % 8));
    columns[static_cast<size_t>(column)] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last),
                                            bits[0], bits[1]};
  }
  for (int row = 0; row < symbol.size; ++row) {
    const int top = map.firstPixel(row), bottom = map.firstPixel(row + 1);
    std::uint8_t* out = image.rows.data() + static_cast<size_t>(top) * kStride + 1;
    const std::uint8_t* modules = symbol.modules.data() + static_cast<size_t>(row) * symbol.size;
    for (int column = 0; column < symbol.size; ++column) {
      const auto dark = static_cast<std::uint8_t>(-(modules[column] != 0));
      const ColumnBits& bits = columns[static_cast<size_t>(column)];
      out[bits.first] |= bits.firstBits & dark;
      out[bits.second] |= bits.secondBits & dark;
    }
    for (int y = top + 1; y < bottom; ++y)
      std::memcpy(image.rows.data() + static_cast<size_t>(y) * kStride + 1, out, kStride - 1);
  }
  return image;
}

}  // namespace getid
