#include "qr_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_writer.h"
#include "qr_segments.h"

namespace getid {
namespace {

QrSymbol symbolFor(const std::string& text) {
  auto symbol = makeQrSymbol(text);
  EXPECT_TRUE(symbol.has_value());
  return symbol.value_or(QrSymbol{});
}

// 256 × 256 pixels, white then black.
void expectSizeAndPalette(const IndexedImage& image) {
  ASSERT_EQ(image.width, 256);
  ASSERT_EQ(image.height, 256);
  ASSERT_EQ(image.pixels.size(), 256u * 256u);
  ASSERT_EQ(image.palette.size(), 2u);
  EXPECT_EQ((std::vector<int>{image.palette[0].r, image.palette[0].g, image.palette[0].b,
                              image.palette[1].r, image.palette[1].g, image.palette[1].b}),
            (std::vector<int>{255, 255, 255, 0, 0, 0}));
}

// The first pixel of module m in a padded area of n modules: ceil(256 m / n).
int firstPixel(int m, int n) { return (256 * m + n - 1) / n; }

// The image of `symbol` worked out module by module: each dark module's pixels are 1.
std::vector<std::uint8_t> pixelsByModule(const QrSymbol& symbol) {
  const int n = symbol.size + 8;
  std::vector<std::uint8_t> pixels(256 * 256, 0);
  for (int row = 0; row < symbol.size; ++row)
    for (int column = 0; column < symbol.size; ++column)
      if (symbol.isDark(column, row))
        for (int y = firstPixel(row + 4, n); y < firstPixel(row + 5, n); ++y)
          for (int x = firstPixel(column + 4, n); x < firstPixel(column + 5, n); ++x)
            pixels[static_cast<size_t>(y) * 256 + x] = 1;
  return pixels;
}

bool lightLine(const IndexedImage& image, int first, int last, bool columns) {
  for (int i = 0; i < kQrImageSide; ++i)
    for (int p = first; p <= last; ++p)
      if ((columns ? image.at(p, i) : image.at(i, p)) != 0) return false;
  return true;
}

TEST(QrImage, SizePaletteAndQuietZone) {
  struct Case {
    const char* name;
    std::string text;
    int version;
    int lastLightBefore;  // pixels 0..this and firstLightAfter..255 are quiet zone
    int firstLightAfter;
  };
  // N = 29: 4 × 256 / 29 = 35.3, 25 × 256 / 29 = 220.7. N = 185: 5.5 and 250.4.
  const std::vector<Case> cases = {
      {"version 1", std::string(14, 'a'), 1, 35, 221},
      {"version 2", std::string(15, 'a'), 2, 31, 225},
      {"version 40", std::string(2331, 'a'), 40, 5, 251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QrSymbol symbol = symbolFor(c.text);
    ASSERT_EQ(symbol.version, c.version);
    const IndexedImage image = renderQrImage(symbol);
    ASSERT_NO_FATAL_FAILURE(expectSizeAndPalette(image));
    for (const bool columns : {false, true}) {
      EXPECT_TRUE(lightLine(image, 0, c.lastLightBefore, columns));
      EXPECT_TRUE(lightLine(image, c.firstLightAfter, 255, columns));
    }
    // The top-left finder's corner module is dark and is the first pixel past the quiet zone.
    EXPECT_EQ(image.at(c.lastLightBefore + 1, c.lastLightBefore + 1), 1);
    EXPECT_EQ(image.at(c.firstLightAfter - 1, c.lastLightBefore + 1), 1);
    EXPECT_EQ(image.at(c.lastLightBefore + 1, c.firstLightAfter - 1), 1);
  }
}

// Version 1 (N = 29), worked out by hand: module 4 (the finder's dark edge) covers pixels 36–44,
// module 5 (its light ring) 45–52, module 6 (its dark core) 53–61.
TEST(QrImage, ModulesAreEightOrNinePixelsTruncated) {
  const IndexedImage image = renderQrImage(symbolFor(std::string(14, 'a')));
  struct Case {
    int x, y;
    std::uint8_t index;
  };
  const std::vector<Case> cases = {
      {35, 40, 0}, {36, 40, 1}, {44, 40, 1}, {44, 44, 1}, {45, 45, 0}, {52, 52, 0},
      {53, 52, 0}, {53, 53, 1}, {61, 61, 1}, {45, 40, 1}, {40, 52, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
    EXPECT_EQ(image.at(c.x, c.y), c.index);
  }
}

// Every module covers the pixels p with p × N div 256 equal to its index in the padded area:
// from ceil(256 m / N) up to ceil(256 (m + 1) / N) − 1.
TEST(QrImage, EveryPixelShowsItsModule) {
  for (const std::string& text : {std::string(14, 'a'), std::string(300, 'b'), std::string(2331, 'c')}) {
    const QrSymbol symbol = symbolFor(text);
    SCOPED_TRACE(symbol.version);
    EXPECT_EQ(renderQrImage(symbol).pixels, pixelsByModule(symbol));
  }
}

// The symbol of the longest byte text that `version` holds.
QrSymbol longestByteSymbol(int version) {
  const int countBits = version <= 9 ? 8 : 16;
  const auto bytes = static_cast<std::size_t>((qrDataCodewords(version) * 8 - 4 - countBits) / 8);
  return symbolFor(std::string(bytes, 'v'));
}

// Every version from 1 to 40, each with the longest byte text it holds: a 256 × 256 image with
// the palette white then black, modules of 256 div N or one pixel more, and each module's
// pixels dark exactly where the module is.
TEST(QrImage, EveryVersionFromOneToForty) {
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    const QrSymbol symbol = longestByteSymbol(version);
    ASSERT_EQ(symbol.version, version);
    const IndexedImage image = renderQrImage(symbol);
    ASSERT_NO_FATAL_FAILURE(expectSizeAndPalette(image));

    const int n = 4 * version + 25;
    ASSERT_EQ(symbol.size + 8, n);
    for (int m = 0; m < n; ++m) {
      const int width = firstPixel(m + 1, n) - firstPixel(m, n);
      ASSERT_TRUE(width == 256 / n || width == 256 / n + 1) << "module " << m;
    }
    EXPECT_TRUE(image.pixels == pixelsByModule(symbol));
  }
}

// The rows made straight from the modules are the image's, bit for bit: both give the same PNG.
TEST(QrImage, RowsFromTheModulesMakeTheImagesPngAtEveryVersion) {
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    const QrSymbol symbol = longestByteSymbol(version);
    ASSERT_EQ(symbol.version, version);
    const auto fromImage = encodePngBytes(renderQrImage(symbol));
    const auto fromRows = encodePngBytes(renderQrRows(symbol));
    ASSERT_TRUE(fromImage && fromRows);
    EXPECT_TRUE(*fromRows == *fromImage);
  }
}

}  // namespace
}  // namespace getid
