#include "png_writer.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace getid {
namespace {

struct Chunk {
  std::string type;
  std::string data;
  bool crcMatches = false;
};

std::uint32_t bigEndian(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The chunks after the signature; an empty list when the layout is broken.
std::vector<Chunk> chunksOf(const std::string& png) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = bigEndian(png, at);
    if (at + 12 + length > png.size()) return {};
    Chunk chunk{png.substr(at + 4, 4), png.substr(at + 8, length)};
    const std::string typeAndData = png.substr(at + 4, 4 + length);
    chunk.crcMatches = bigEndian(png, at + 8 + length) ==
                       crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                             static_cast<uInt>(typeAndData.size()));
    chunks.push_back(chunk);
    at += 12 + length;
  }
  if (at != png.size()) return {};
  return chunks;
}

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s += static_cast<char>(v);
  return s;
}

IndexedImage qrImageFor(const std::string& text) {
  auto symbol = makeQrSymbol(text);
  EXPECT_TRUE(symbol.has_value());
  return renderQrImage(symbol.value_or(QrSymbol{}));
}

// A small image over `paletteSize` colours whose pixels walk through every index.
IndexedImage patternImage(int width, int height, int paletteSize) {
  IndexedImage image{width, height, {}, {}};
  for (int i = 0; i < paletteSize; ++i)
    image.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 7)});
  for (int i = 0; i < width * height; ++i)
    image.pixels.push_back(static_cast<std::uint8_t>((i * 5 + i / width) % paletteSize));
  return image;
}

// Decodes with libspng into RGB and compares with the palette colour of every pixel.
void expectDecodesTo(const std::string& png, const IndexedImage& image) {
  spng_ctx* ctx = spng_ctx_new(0);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(spng_set_png_buffer(ctx, png.data(), png.size()), 0);
  size_t size = 0;
  ASSERT_EQ(spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size), 0);
  std::vector<std::uint8_t> rgb(size);
  ASSERT_EQ(spng_decode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0), 0);
  spng_ctx_free(ctx);
  ASSERT_EQ(rgb.size(), image.pixels.size() * 3);
  size_t mismatches = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb& colour = image.palette[image.pixels[i]];
    if (rgb[3 * i] != colour.r || rgb[3 * i + 1] != colour.g || rgb[3 * i + 2] != colour.b) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(PngWriter, QrImageFileLayout) {
  for (const std::string& text : {std::string("node-7f3a91"), std::string(2331, 'z')}) {
    SCOPED_TRACE(text.size());
    const auto png = encodePngBytes(qrImageFor(text));
    ASSERT_TRUE(png.has_value()) << png.error().message;
    EXPECT_EQ(png->substr(0, 8), bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
    const std::vector<Chunk> chunks = chunksOf(*png);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data, bytes({0, 0, 1, 0, 0, 0, 1, 0, 1, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].data, bytes({0xFF, 0xFF, 0xFF, 0, 0, 0}));
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[2].data.substr(0, 2), bytes({0x78, 0x9C}));
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_EQ(chunks[3].data, "");
    for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;

    // 256 rows of filter type 0 and 32 bytes, leftmost pixel in the top bit, 1 = dark.
    std::vector<Bytef> raw(256 * 33 + 1);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(chunks[2].data.data()),
                         chunks[2].data.size()), Z_OK);
    ASSERT_EQ(rawSize, 256u * 33u);
    const IndexedImage image = qrImageFor(text);
    for (int y = 0; y < 256; ++y) {
      ASSERT_EQ(raw[y * 33], 0) << "row " << y;
      for (int x = 0; x < 256; ++x)
        ASSERT_EQ((raw[y * 33 + 1 + x / 8] >> (7 - x % 8)) & 1, image.at(x, y)) << x << "," << y;
    }
  }
}

TEST(PngWriter, QrImageDecodesBackAndPassesPngcheck) {
  const test::TempDir dir;
  for (const std::string& text : {std::string("0123456789"), std::string(800, 'k')}) {
    SCOPED_TRACE(text.size());
    const IndexedImage image = qrImageFor(text);
    const auto png = encodePngBytes(image);
    ASSERT_TRUE(png.has_value());
    expectDecodesTo(*png, image);

    const auto file = dir.path() / "qr.png";
    std::ofstream(file, std::ios::binary) << *png;
    const std::string command = "pngcheck -v '" + file.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

TEST(PngWriter, BitDepthIsTheSmallestForThePalette) {
  struct Case {
    int paletteSize;
    int bitDepth;
  };
  const std::vector<Case> cases = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paletteSize);
    const IndexedImage image = patternImage(13, 5, c.paletteSize);  // rows end mid-byte
    const auto png = encodePngBytes(image);
    ASSERT_TRUE(png.has_value()) << png.error().message;
    const std::vector<Chunk> chunks = chunksOf(*png);
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].data, bytes({0, 0, 0, 13, 0, 0, 0, 5, c.bitDepth, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[1].data.size(), static_cast<size_t>(3 * c.paletteSize));
    for (const Chunk& chunk : chunks) EXPECT_NE(chunk.type, "tRNS");
    expectDecodesTo(*png, image);

    // Each row twice, as a scaled-up image has them: a repeated row is copied, not packed anew.
    IndexedImage doubled{image.width, 2 * image.height, image.palette, {}};
    for (int y = 0; y < image.height; ++y)
      for (int copy = 0; copy < 2; ++copy)
        doubled.pixels.insert(doubled.pixels.end(), image.pixels.begin() + y * image.width,
                              image.pixels.begin() + (y + 1) * image.width);
    const auto doubledPng = encodePngBytes(doubled);
    ASSERT_TRUE(doubledPng.has_value()) << doubledPng.error().message;
    expectDecodesTo(*doubledPng, doubled);
  }
}

// A sink that fails on its nth write, counting every write it receives.
struct FailingSink {
  explicit FailingSink(int n) : failOn(n) {}
  int failOn;
  int writes = 0;
  std::string received;
  PngSink sink() {
    return [this](std::span<const std::uint8_t> data) -> std::expected<void, Error> {
      if (++writes >= failOn) return std::unexpected(Error{"write /tmp/x.png: no space left on device"});
      received.append(reinterpret_cast<const char*>(data.data()), data.size());
      return {};
    };
  }
};

TEST(PngWriter, WritesSignatureThenEachChunkInThreePieces) {
  const auto whole = encodePngBytes(qrImageFor("node-7f3a91"));
  ASSERT_TRUE(whole.has_value());
  const size_t idat = chunksOf(*whole).at(2).data.size();
  std::vector<size_t> sizes;
  const auto result = encodePng(qrImageFor("node-7f3a91"),
                                [&](std::span<const std::uint8_t> data) -> std::expected<void, Error> {
                                  sizes.push_back(data.size());
                                  return {};
                                });
  ASSERT_TRUE(result.has_value());
  // Signature; IHDR length+type, data, CRC; PLTE likewise; IDAT likewise; IEND has no data.
  EXPECT_EQ(sizes, (std::vector<size_t>{8, 8, 13, 4, 8, 6, 4, 8, idat, 4, 8, 4}));
}

TEST(PngWriter, FirstFailingWriteEndsTheOutput) {
  const IndexedImage image = qrImageFor("node-7f3a91");
  const auto whole = encodePngBytes(image);
  ASSERT_TRUE(whole.has_value());
  FailingSink counter{1 << 30};
  ASSERT_TRUE(encodePng(image, counter.sink()).has_value());
  ASSERT_EQ(counter.writes, 12);

  for (int n = 1; n <= counter.writes; ++n) {
    SCOPED_TRACE(testing::Message() << "failing write " << n << " of " << counter.writes);
    FailingSink failing{n};
    const auto result = encodePng(image, failing.sink());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "write /tmp/x.png: no space left on device");
    EXPECT_EQ(failing.writes, n) << "writes after the failure";
    EXPECT_EQ(failing.received, whole->substr(0, failing.received.size()));
  }
}

TEST(PngWriter, MalformedImagesAreRefusedWithoutOutput) {
  struct Case {
    const char* name;
    IndexedImage image;
  };
  IndexedImage shortPixels = patternImage(4, 4, 2);
  shortPixels.pixels.pop_back();
  IndexedImage indexOutsidePalette = patternImage(4, 4, 2);
  indexOutsidePalette.pixels[5] = 2;
  // Eight indices of a one-bit row are packed at once; a bad one among them is still seen.
  IndexedImage indexOutsidePaletteInAWideRow = patternImage(24, 2, 2);
  indexOutsidePaletteInAWideRow.pixels[13] = 3;
  IndexedImage noPalette = patternImage(4, 4, 1);
  noPalette.palette.clear();
  const std::vector<Case> cases = {
      {"fewer pixels than width x height", shortPixels},
      {"index outside the palette", indexOutsidePalette},
      {"index outside the palette among eight packed at once", indexOutsidePaletteInAWideRow},
      {"no palette", noPalette},
      {"empty image", IndexedImage{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingSink sink{1 << 30};
    EXPECT_FALSE(encodePng(c.image, sink.sink()).has_value());
    EXPECT_EQ(sink.writes, 0);
  }
}

TEST(PngWriter, MalformedPackedImagesAreRefused) {
  const auto image = [](int width, int height, int depth, std::size_t colours, std::size_t rowBytes) {
    PackedImage packed;
    packed.width = width;
    packed.height = height;
    packed.depth = depth;
    packed.palette.assign(colours, Rgb{0, 0, 0});
    packed.rows.assign(rowBytes, 0);
    return packed;
  };
  struct Case {
    const char* name;
    PackedImage image;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"one bit, two colours, 9 pixels: 2 bytes and the filter a row", image(9, 3, 1, 2, 9), true},
      {"four bits, sixteen colours", image(3, 2, 4, 16, 6), true},
      {"a row short", image(9, 3, 1, 2, 8), false},
      {"fewer colours than the depth names", image(9, 3, 1, 1, 9), false},
      {"more colours than the depth names", image(3, 2, 2, 5, 4), false},
      {"a depth PNG has not for palettes", image(3, 2, 3, 8, 4), false},
      {"no width", image(0, 3, 1, 2, 3), false},
      {"no height", image(9, 0, 1, 2, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodePngBytes(c.image).has_value(), c.valid);
  }
}

}  // namespace
}  // namespace getid
