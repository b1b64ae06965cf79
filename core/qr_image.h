#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "qr_symbol.h"

namespace getid {

struct Rgb {
  std::uint8_t r, g, b;
};

// An indexed-colour image, one byte per pixel holding the palette index.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;  // row-major, width × height
  std::uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline constexpr int kQrImageSide = 256;

// 256 × 256, palette white then black, quiet zone of four modules, truncating module mapping.
IndexedImage renderQrImage(const QrSymbol& symbol);

}  // namespace getid
