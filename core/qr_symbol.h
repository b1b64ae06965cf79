#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace getid {

enum class QrMode { Numeric, Alphanumeric, Byte };

struct QrSegment {
  QrMode mode;
  std::string text;  // the segment's bytes of the QR text
};

// Segments and version chosen for a text at error-correction level M.
struct QrPlan {
  int version = 0;
  std::vector<QrSegment> segments;
  int dataBits = 0;  // length of the segments in bits, before terminator and padding
};

// Errors: "no data to encode", "content too long to encode", "length too long to be represented".
std::expected<QrPlan, Error> planQrSymbol(std::string_view text);

// Whether the text, not empty, fits the largest symbol as one byte segment (at most 2,331
// bytes). planQrSymbol then succeeds, since its segments never take more bits than that: a check
// that a code can be made needs no plan for such a text.
bool qrTextFitsAsBytes(std::string_view text);

// A finished symbol without quiet zone: size × size modules, row-major, 1 = dark.
struct QrSymbol {
  int version = 0;
  int mask = 0;
  int size = 0;
  std::vector<std::uint8_t> modules;
  bool isDark(int x, int y) const { return modules[static_cast<size_t>(y) * size + x] != 0; }
};

std::expected<QrSymbol, Error> makeQrSymbol(std::string_view text);

// A level-M symbol of `version` before masking: the function patterns (format information
// light), and the data codewords (exactly the version's capacity) with their error correction
// in blocks, interleaved and placed two columns at a time.
std::vector<std::uint8_t> placeQrCodewords(int version, const std::vector<std::uint8_t>& data);

}  // namespace getid
