#include "png_writer.h"

#include <spng.h>

#include <memory>
#include <optional>

namespace getid {
namespace {

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Remembers the sink's first failure so that nothing more reaches the sink after it.
struct SinkState {
  const PngSink* sink;
  std::optional<Error> failure;
};

int writeToSink(spng_ctx*, void* user, void* data, size_t length) {
  auto& state = *static_cast<SinkState*>(user);
  if (state.failure) return SPNG_IO_ERROR;
  const std::expected<void, Error> written =
      (*state.sink)(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), length));
  if (written) return 0;
  state.failure = written.error();
  return SPNG_IO_ERROR;
}

int bitDepthFor(size_t paletteSize) {
  if (paletteSize <= 2) return 1;
  if (paletteSize <= 4) return 2;
  if (paletteSize <= 16) return 4;
  return 8;
}

bool isWellFormed(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (image.palette.empty() || image.palette.size() > 256) return false;
  if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return false;
  for (const std::uint8_t index : image.pixels)
    if (index >= image.palette.size()) return false;
  return true;
}

// PNG rows of palette indices at `depth` bits, leftmost pixel in the most significant bits.
std::vector<std::uint8_t> packRows(const IndexedImage& image, int depth) {
  const size_t rowBytes = (static_cast<size_t>(image.width) * depth + 7) / 8;
  const int perByte = 8 / depth;
  std::vector<std::uint8_t> packed(rowBytes * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = packed.data() + rowBytes * y;
    for (int x = 0; x < image.width; ++x) {
      const int shift = 8 - depth * (x % perByte + 1);
      row[x / perByte] |= static_cast<std::uint8_t>(image.at(x, y) << shift);
    }
  }
  return packed;
}

std::expected<void, Error> spngError(int code) {
  return std::unexpected(Error{spng_strerror(code)});
}

}  // namespace

std::expected<void, Error> encodePng(const IndexedImage& image, const PngSink& sink) {
  if (!isWellFormed(image)) return std::unexpected(Error{"invalid image"});
  const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::unexpected(Error{"out of memory"});

  SinkState state{&sink, std::nullopt};
  const int depth = bitDepthFor(image.palette.size());
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = static_cast<std::uint8_t>(depth);
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte plte{};
  plte.n_entries = static_cast<std::uint32_t>(image.palette.size());
  for (size_t i = 0; i < image.palette.size(); ++i)
    plte.entries[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b, 255};

  // Our palette has no alpha, so no tRNS; nothing else ancillary is set.
  for (const int code : {spng_set_png_stream(ctx.get(), writeToSink, &state),
                         spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 6),
                         spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING),
                         spng_set_ihdr(ctx.get(), &ihdr), spng_set_plte(ctx.get(), &plte)})
    if (code != 0) return spngError(code);

  const std::vector<std::uint8_t> rows = packRows(image, depth);
  const int code = spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG,
                                     SPNG_ENCODE_FINALIZE);
  if (state.failure) return std::unexpected(*state.failure);
  if (code != 0) return spngError(code);
  return {};
}

std::expected<std::string, Error> encodePngBytes(const IndexedImage& image) {
  std::string bytes;
  const std::expected<void, Error> encoded =
      encodePng(image, [&](std::span<const std::uint8_t> data) -> std::expected<void, Error> {
        bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
        return {};
      });
  if (!encoded) return std::unexpected(encoded.error());
  return bytes;
}

}  // namespace getid
