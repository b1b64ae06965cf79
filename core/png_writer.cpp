#include "png_writer.h"

// deflate takes its input as const.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace getid {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The zlib stream goes out through a buffer of this size: one IDAT chunk each time it fills and
// one for the rest.
constexpr std::size_t kIdatBuffer = 32768;

void putBigEndian(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Hands each chunk to the sink as its length and type, its data (none when empty) and its CRC,
// each as one write. The caller stops at the first failure.
class ChunkWriter {
 public:
  explicit ChunkWriter(const PngSink& sink) : sink_(sink) {}

  std::expected<void, Error> signature() const { return sink_(kSignature); }

  std::expected<void, Error> chunk(const char (&type)[5], std::span<const std::uint8_t> data) const {
    std::array<std::uint8_t, 8> head;
    putBigEndian(head.data(), static_cast<std::uint32_t>(data.size()));
    std::memcpy(head.data() + 4, type, 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    // crc32 with a null pointer restarts; an empty span's data() may be null.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::array<std::uint8_t, 4> tail;
    putBigEndian(tail.data(), static_cast<std::uint32_t>(crc));
    if (auto written = sink_(head); !written) return written;
    if (!data.empty())
      if (auto written = sink_(data); !written) return written;
    return sink_(tail);
  }

 private:
  const PngSink& sink_;
};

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
  std::vector<std::uint8_t> bytes;  // each row its filter type 0 (None), then its indices
  std::uint8_t indexBits = 0;       // every index ORed together: no index is larger
};

// PNG rows of palette indices at `Depth` bits, leftmost pixel in the most significant bits.
template <int Depth>
PackedRows packRows(const IndexedImage& image) {
  constexpr int kPerByte = 8 / Depth;
  const size_t width = static_cast<size_t>(image.width);
  const size_t stride = pngRowBytes(image.width, Depth);
  PackedRows packed;
  packed.bytes.assign(stride * image.height, 0);
  std::uint64_t eightBits = 0;
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const std::uint8_t* in = image.pixels.data() + width * y;
    std::uint8_t* row = packed.bytes.data() + stride * y + 1;
    // A row like the one above (most rows of a scaled-up image) is copied, not packed again:
    // comparing the indices costs a fraction of packing them.
    if (y > 0 && std::memcmp(in, in - width, width) == 0) {
      std::memcpy(row, row - stride, stride - 1);
      continue;
    }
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

// One zlib stream per thread, reset for each image: setting up a stream allocates about 256 KiB
// and costs as much as compressing the QR image.
class Deflater {
 public:
  Deflater() { ready_ = deflateInit2(&stream_, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // A fresh stream, or null when zlib could not get its memory.
  z_stream* reset() {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return nullptr;
    return &stream_;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// The rows as one zlib stream, level 6 with a 32 KiB window and zlib's default memory level and
// strategy (header 78 9C). All rows go in with one call: the stream does not depend on how its
// input is cut, and a call per row only adds work.
std::expected<void, Error> writeImageData(std::span<const std::uint8_t> rows, const ChunkWriter& out) {
  thread_local Deflater deflater;
  z_stream* const stream = deflater.reset();
  if (!stream) return std::unexpected(Error{"out of memory"});
  std::array<std::uint8_t, kIdatBuffer> buffer;
  stream->next_in = rows.data();
  stream->avail_in = static_cast<uInt>(rows.size());
  for (;;) {
    stream->next_out = buffer.data();
    stream->avail_out = static_cast<uInt>(buffer.size());
    const int status = deflate(stream, Z_FINISH);
    // With all input given, deflate either fills the buffer (Z_OK) or ends the stream.
    if (status != Z_OK && status != Z_STREAM_END) return std::unexpected(Error{"compression failed"});
    const std::size_t filled = buffer.size() - stream->avail_out;
    if (filled != 0)
      if (auto written = out.chunk("IDAT", {buffer.data(), filled}); !written) return written;
    if (status == Z_STREAM_END) return {};
  }
}

// The chunks of an image whose rows are packed: IHDR, PLTE, IDAT, IEND.
std::expected<void, Error> writePng(int width, int height, int depth, const std::vector<Rgb>& palette,
                                    std::span<const std::uint8_t> rows, const PngSink& sink) {
  std::array<std::uint8_t, 13> ihdr{};
  putBigEndian(ihdr.data(), static_cast<std::uint32_t>(width));
  putBigEndian(ihdr.data() + 4, static_cast<std::uint32_t>(height));
  ihdr[8] = static_cast<std::uint8_t>(depth);
  ihdr[9] = 3;  // indexed colour; compression, filter method and interlace stay 0
  std::vector<std::uint8_t> plte;
  for (const Rgb& colour : palette) plte.insert(plte.end(), {colour.r, colour.g, colour.b});

  // Our palette has no alpha, so no tRNS; nothing else ancillary is written.
  const ChunkWriter out(sink);
  if (auto written = out.signature(); !written) return written;
  if (auto written = out.chunk("IHDR", ihdr); !written) return written;
  if (auto written = out.chunk("PLTE", plte); !written) return written;
  if (auto written = writeImageData(rows, out); !written) return written;
  return out.chunk("IEND", {});
}

std::expected<std::string, Error> collected(const std::function<std::expected<void, Error>(const PngSink&)>& encode) {
  std::string bytes;
  const std::expected<void, Error> encoded = encode([&](std::span<const std::uint8_t> data) -> std::expected<void, Error> {
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
    return {};
  });
  if (!encoded) return std::unexpected(encoded.error());
  return bytes;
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
  return writePng(image.width, image.height, depth, image.palette, rows.bytes, sink);
}

std::expected<std::string, Error> encodePngBytes(const IndexedImage& image) {
  return collected([&](const PngSink& sink) { return encodePng(image, sink); });
}

std::expected<std::string, Error> encodePngBytes(const PackedImage& image) {
  const bool depthKnown = image.depth == 1 || image.depth == 2 || image.depth == 4 || image.depth == 8;
  if (image.width <= 0 || image.height <= 0 || !depthKnown ||
      image.palette.size() != (std::size_t{1} << image.depth) ||
      image.rows.size() != pngRowBytes(image.width, image.depth) * static_cast<std::size_t>(image.height))
    return std::unexpected(Error{"invalid image"});
  return collected([&](const PngSink& sink) {
    return writePng(image.width, image.height, image.depth, image.palette, image.rows, sink);
  });
}

}  // namespace getid
