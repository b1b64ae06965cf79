// QR text -> 256 x 256 image -> PNG bytes: ours against libqrencode (level M, 8-bit mode) with the
// same rendering and the same libspng settings.
#include <qrencode.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lookup_outcome.h"
#include "png_writer.h"
#include "qr_image.h"
#include "qr_symbol.h"
#include "qr_text.h"
#include "ratio_table.h"
#include "steady_heap.h"

namespace {

using namespace getid;

const std::string kNodeId = "5f3c9a0e7b21d846";  // 16 bytes, as devices report them
const std::string kBindingLink = qrTextFor("Tolvane", kNodeId);

void oursToPng(benchmark::State& state, const std::string& text) {
  std::size_t pngBytes = 0;
  for (auto _ : state) {
    const std::expected<std::string, Error> png = qrCodePngBytes(text);
    if (!png) return state.SkipWithError(png.error().message.c_str());
    pngBytes = png->size();
    benchmark::DoNotOptimize(png->data());
  }
  state.counters["png_bytes"] = static_cast<double>(pngBytes);
}

// The three steps of ours on their own, to show where the time goes.
void oursSymbolOnly(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(makeQrSymbol(text));
}

void oursRenderOnly(benchmark::State& state, const std::string& text) {
  const QrSymbol symbol = makeQrSymbol(text).value();
  for (auto _ : state) benchmark::DoNotOptimize(renderQrImage(symbol));
}

void oursPngOnly(benchmark::State& state, const std::string& text) {
  const IndexedImage image = renderQrImage(makeQrSymbol(text).value());
  for (auto _ : state) benchmark::DoNotOptimize(encodePngBytes(image));
}

struct QrcodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The module grid of libqrencode (bit 0 of each byte = dark) in our image's mapping: quiet zone
// of four modules, truncating division of the 256 pixels, packed straight into 1-bit rows. The
// same technique as our renderer: each pixel column's module found once, a pixel row that shows
// the same module row as the one above copied from it.
std::vector<std::uint8_t> renderPackedRows(const QRcode& code) {
  constexpr int kSide = 256, kQuietZone = 4, kRowBytes = kSide / 8;
  const int n = code.width + 2 * kQuietZone;
  std::array<int, kSide> columns;
  for (int x = 0; x < kSide; ++x) {
    const int column = x * n / kSide - kQuietZone;
    columns[static_cast<std::size_t>(x)] = column >= 0 && column < code.width ? column : -1;
  }
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kRowBytes) * kSide, 0);
  int previousRow = -1;
  for (int y = 0; y < kSide; ++y) {
    const int row = y * n / kSide - kQuietZone;
    if (row < 0 || row >= code.width) continue;
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(kRowBytes) * y;
    if (row == previousRow) {
      std::copy_n(out - kRowBytes, kRowBytes, out);
      continue;
    }
    previousRow = row;
    const unsigned char* modules = code.data + static_cast<std::size_t>(row) * code.width;
    for (int x = 0; x < kSide; ++x) {
      const int column = columns[static_cast<std::size_t>(x)];
      if (column >= 0 && (modules[column] & 1))
        out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return rows;
}

std::size_t encodeWithSpng(const std::vector<std::uint8_t>& rows, std::string& out) {
  const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  spng_ihdr ihdr{};
  ihdr.width = ihdr.height = 256;
  ihdr.bit_depth = 1;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte plte{};
  plte.n_entries = 2;
  plte.entries[0] = {255, 255, 255, 255};
  plte.entries[1] = {0, 0, 0, 255};
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 6);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  spng_set_ihdr(ctx.get(), &ihdr);
  spng_set_plte(ctx.get(), &plte);
  if (spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
    return 0;
  std::size_t size = 0;
  int error = 0;
  void* png = spng_get_png_buffer(ctx.get(), &size, &error);
  if (!png) return 0;
  out.assign(static_cast<const char*>(png), size);
  std::free(png);
  return size;
}

void libqrencodeSymbolOnly(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    const std::unique_ptr<QRcode, QrcodeFree> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
    benchmark::DoNotOptimize(code.get());
  }
}

// The baseline's rendering and PNG encoding alone, against ours_render_only + ours_png_only.
void libqrencodeRenderPngOnly(benchmark::State& state, const std::string& text) {
  const std::unique_ptr<QRcode, QrcodeFree> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  if (!code) return state.SkipWithError("libqrencode failed");
  std::string png;
  for (auto _ : state) {
    if (encodeWithSpng(renderPackedRows(*code), png) == 0) return state.SkipWithError("spng failed");
    benchmark::DoNotOptimize(png.data());
  }
}

void libqrencodeToPng(benchmark::State& state, const std::string& text) {
  std::size_t pngBytes = 0;
  std::string png;
  for (auto _ : state) {
    const std::unique_ptr<QRcode, QrcodeFree> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
    if (!code) return state.SkipWithError("libqrencode failed");
    pngBytes = encodeWithSpng(renderPackedRows(*code), png);
    if (pngBytes == 0) return state.SkipWithError("spng failed");
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(pngBytes);
}

// Whether both sides hand back the very same file for a text: same symbol, mask and pixels.
bool samePngBothWays(const std::string& text) {
  const std::expected<std::string, Error> ours = qrCodePngBytes(text);
  const std::unique_ptr<QRcode, QrcodeFree> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  std::string theirs;
  return ours && code && encodeWithSpng(renderPackedRows(*code), theirs) != 0 && *ours == theirs;
}

}  // namespace

int main(int argc, char** argv) {
  getid::bench::keepFreedMemoryInProcess();
  struct Input {
    const char* name;
    const std::string* text;
  };
  const Input inputs[] = {{"node_id", &kNodeId}, {"binding_link", &kBindingLink}};
  for (const Input& input : inputs) {
    const std::string base = std::string("qr_png/") + input.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), oursToPng, *input.text)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "/libqrencode_spng").c_str(), libqrencodeToPng,
                                 *input.text)
        ->Unit(benchmark::kMicrosecond);
    using Step = void (*)(benchmark::State&, const std::string&);
    const std::pair<const char*, Step> steps[] = {{"/ours_symbol_only", oursSymbolOnly},
                                                  {"/ours_render_only", oursRenderOnly},
                                                  {"/ours_png_only", oursPngOnly},
                                                  {"/libqrencode_symbol_only", libqrencodeSymbolOnly},
                                                  {"/libqrencode_render_png_only", libqrencodeRenderPngOnly}};
    for (const auto& [step, function] : steps)
      benchmark::RegisterBenchmark((base + step).c_str(), function, *input.text)
          ->Unit(benchmark::kMicrosecond);
  }

  for (const Input& input : inputs)
    std::fprintf(stderr, "qr_png/%s: ours and libqrencode+spng give %s PNG bytes\n", input.name,
                 samePngBothWays(*input.text) ? "the same" : "different");

  getid::bench::RunRecorder recorder;
  getid::bench::runBenchmarks(argc, argv, recorder);
  for (const Input& input : inputs) {
    const std::string base = std::string("qr_png/") + input.name;
    getid::bench::printRatio(std::string("QR -> PNG, ") + input.name + " (ours / libqrencode+spng)",
                             recorder.seconds(base + "/ours"),
                             recorder.seconds(base + "/libqrencode_spng"),
                             getid::bench::Unit::Seconds, getid::bench::atMost(0.7));
  }
}
