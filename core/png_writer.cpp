#include "png_writer.h"

#include <spng.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

namespace getid {
namespace {

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Hands the stream to the sink as the signature, then per chunk its length and type, its data
// and its CRC, each as one write, however the library happens to cut it. After the sink's first
// failure nothing more reaches it.
class ChunkedSink {
 public:
  explicit ChunkedSink(const PngSink& sink) : sink_(sink) {}

  bool feed(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && !failure_) {
      const size_t take = std::min(pieceSize_ - piece_.size(), bytes.size());
      piece_.insert(piece_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      if (piece_.size() == pieceSize_) emitPiece();
    }
    return !failure_;
  }

  // Sends what a stream cut short left unfinished (never for a stream the library completed).
  void flush() {
    if (!piece_.empty()) write(piece_);
    piece_.clear();
  }

  const std::optional<Error>& failure() const { return failure_; }

 private:
  enum class Piece { Signature, LengthAndType, Data, Crc };

  void emitPiece() {
    write(piece_);
    switch (pieceKind_) {
      case Piece::Signature:
      case Piece::Crc: next(Piece::LengthAndType, 8); break;
      case Piece::LengthAndType: {
        size_t length = 0;
        for (size_t i = 0; i < 4; ++i) length = length << 8 | piece_[i];
        if (length == 0)
          next(Piece::Crc, 4);
        else
          next(Piece::Data, length);
        break;
      }
      case Piece::Data: next(Piece::Crc, 4); break;
    }
  }

  void next(Piece kind, size_t size) {
    piece_.clear();
    pieceKind_ = kind;
    pieceSize_ = size;
  }

  void write(const std::vector<std::uint8_t>& bytes) {
    if (failure_) return;
    const std::expected<void, Error> written = sink_(bytes);
    if (!written) failure_ = written.error();
  }

  const PngSink& sink_;
  Piece pieceKind_ = Piece::Signature;
  size_t pieceSize_ = 8;
  std::vector<std::uint8_t> piece_;
  std::optional<Error> failure_;
};

int writeToSink(spng_ctx*, void* user, void* data, size_t length) {
  auto& sink = *static_cast<ChunkedSink*>(user);
  const bool written = sink.feed({static_cast<const std::uint8_t*>(data), length});
  return written ? 0 : SPNG_IO_ERROR;
}

int bitDepthFor(size_t paletteSize) {
  if (paletteSize <= 2) return 1;
  if (paletteSize <= 4) return 2;
  if (paletteSize <= 16) return 4;
  return 8;
}

// Size, palette and pixel count; the indices are checked while the rows are packed.
bool hasValidShape(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (image.palette.empty() || image.palette.size() > 256) return false;
  return image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

bool indicesInPalette(const IndexedImage& image) {
  // The largest index alone decides; a loop without early exit or position vectorises.
  std::uint8_t highest = 0;
  for (const std::uint8_t index : image.pixels) highest = std::max(highest, index);
  return highest < image.palette.size();
}

struct PackedRows {
  std::vector<std::uint8_t> bytes;
  std::uint8_t indexBits = 0;  // every index ORed together: no index is larger
};

// PNG rows of palette indices at `Depth` bits, leftmost pixel in the most significant bits.
template <int Depth>
PackedRows packRows(const IndexedImage& image) {
  constexpr int kPerByte = 8 / Depth;
  const size_t width = static_cast<size_t>(image.width);
  const size_t rowBytes = (width * Depth + 7) / 8;
  PackedRows packed;
  packed.bytes.assign(rowBytes * image.height, 0);
  std::uint64_t eightBits = 0;
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const std::uint8_t* in = image.pixels.data() + width * y;
    std::uint8_t* row = packed.bytes.data() + rowBytes * y;
    size_t x = 0;
    if constexpr (Depth == 1 && std::endian::native == std::endian::little) {
      // Eight indices of 0 or 1 at once: the multiplication moves byte k's bit to bit 63 - k,
      // each product bit landing apart from the others, so no carries mix them. Other index
      // values give wrong bits, but the image is refused then.
      for (; x + 8 <= width; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, in + x, sizeof eight);
        eightBits |= eight;
        row[x / 8] = static_cast<std::uint8_t>((eight * 0x8040201008040201u) >> 56);
      }
    }
    for (; x < width; ++x) {
      const int shift = 8 - Depth * (static_cast<int>(x % kPerByte) + 1);
      row[x / kPerByte] |= static_cast<std::uint8_t>(in[x] << shift);
      packed.indexBits |= in[x];
    }
  }
  for (int byte = 0; byte < 8; ++byte) packed.indexBits |= static_cast<std::uint8_t>(eightBits >> (8 * byte));
  return packed;
}

PackedRows packRows(const IndexedImage& image, int depth) {
  switch (depth) {
    case 1: return packRows<1>(image);
    case 2: return packRows<2>(image);
    case 4: return packRows<4>(image);
    default: return packRows<8>(image);
  }
}

std::expected<void, Error> spngError(int code) {
  return std::unexpected(Error{spng_strerror(code)});
}

}  // namespace

std::expected<void, Error> encodePng(const IndexedImage& image, const PngSink& sink) {
  if (!hasValidShape(image)) return std::unexpected(Error{"invalid image"});
  const int depth = bitDepthFor(image.palette.size());
  // An OR of the indices below the palette size bounds them all; only an image that fails
  // that test has its indices compared one by one.
  const PackedRows rows = packRows(image, depth);
  if (rows.indexBits >= image.palette.size() && !indicesInPalette(image))
    return std::unexpected(Error{"invalid image"});
  const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::unexpected(Error{"out of memory"});

  ChunkedSink chunked(sink);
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
  for (const int code : {spng_set_png_stream(ctx.get(), writeToSink, &chunked),
                         spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 6),
                         spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING),
                         spng_set_ihdr(ctx.get(), &ihdr), spng_set_plte(ctx.get(), &plte)})
    if (code != 0) return spngError(code);

  const int code = spng_encode_image(ctx.get(), rows.bytes.data(), rows.bytes.size(), SPNG_FMT_PNG,
                                     SPNG_ENCODE_FINALIZE);
  if (code == 0) chunked.flush();
  if (chunked.failure()) return std::unexpected(*chunked.failure());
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
