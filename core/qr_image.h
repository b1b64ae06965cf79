#pragma once
#include <array>
#include <cstddef>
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

// An indexed image already in PNG's row form: each row its filter type 0, then `width` indices
// at `depth` bits (1, 2, 4 or 8), the leftmost pixel in the most significant bits.
struct PackedImage {
  int width = 0;
  int height = 0;
  int depth = 1;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> rows;
};

// The bytes of one such row of `width` indices at `depth` bits.
constexpr std::size_t pngRowBytes(int width, int depth) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8 + 1;
}

inline constexpr int kQrImageSide = 256;

// 256 × 256, palette white then black, quiet zone of four modules, truncating module mapping.
IndexedImage renderQrImage(const QrSymbol& symbol);
// The same picture at one bit per pixel in PNG rows, made from the modules without the image: a
// QR code that is only saved needs no 64 KiB of pixels first.
PackedImage renderQrRows(const QrSymbol& symbol);

}  // namespace getid
