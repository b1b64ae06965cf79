#pragma once
// Checks that a saved file is the QR image as PNG: pngcheck accepts it, it decodes pixel for
// pixel to the image, and a QR reader gets the text back.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qr_image.h"
#include "qr_symbol.h"

namespace getid::test {

inline IndexedImage qrImageFor(const std::string& text) {
  auto symbol = makeQrSymbol(text);
  EXPECT_TRUE(symbol.has_value());
  return symbol ? renderQrImage(*symbol) : IndexedImage{};
}

struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

inline std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes to RGB and compares every pixel with the image's palette colour.
inline void expectDecodesTo(const std::filesystem::path& path, const IndexedImage& image) {
  const std::vector<std::uint8_t> png = readBytes(path);
  spng_ctx* ctx = spng_ctx_new(0);
  ASSERT_NE(ctx, nullptr);
  std::vector<std::uint8_t> rgb;
  spng_ihdr ihdr{};
  int rc = spng_set_png_buffer(ctx, png.data(), png.size());
  if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
  size_t size = 0;
  if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
  if (rc == 0) {
    rgb.resize(size);
    rc = spng_decode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0);
  }
  spng_ctx_free(ctx);
  ASSERT_EQ(rc, 0) << spng_strerror(rc);
  EXPECT_EQ(ihdr.bit_depth, 1);
  EXPECT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_INDEXED);
  ASSERT_EQ(static_cast<int>(ihdr.width), image.width);
  ASSERT_EQ(static_cast<int>(ihdr.height), image.height);
  int mismatches = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb want = image.palette[image.at(x, y)];
      const std::uint8_t* got = &rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      if (got[0] != want.r || got[1] != want.g || got[2] != want.b) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

inline void expectSavedQrCode(const std::filesystem::path& path, const IndexedImage& image,
                              const std::string& qrText) {
  SCOPED_TRACE(path.string());
  const CommandResult check = runCommand("pngcheck -v " + quoted(path) + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("256 x 256 image, 1-bit palette, non-interlaced"), std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("tRNS"), std::string::npos) << check.output;
  size_t idats = 0;
  for (size_t at = check.output.find("chunk IDAT"); at != std::string::npos;
       at = check.output.find("chunk IDAT", at + 1))
    ++idats;
  EXPECT_EQ(idats, 1u) << check.output;

  expectDecodesTo(path, image);

  // -Sbinary: the bytes exactly (zbar would otherwise guess a character set for UTF-8), with no
  // line feed after them; --nodbus: no session bus in the test environment.
  const CommandResult read = runCommand("zbarimg --raw -q -Sbinary --nodbus " + quoted(path) + " 2>/dev/null");
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.output, qrText);
}

}  // namespace getid::test
