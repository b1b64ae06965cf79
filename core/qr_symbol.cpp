#include "qr_symbol.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "invariant.h"
#include "qr_mask.h"
#include "qr_segments.h"

namespace getid {
namespace {

// Level M: error-correction codewords per block and number of blocks, versions 1–40.
constexpr std::array<int, 40> kEccPerBlockM = {
    10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
    26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
constexpr std::array<int, 40> kBlocksM = {
    1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
    17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};

// Modules left for data and error correction in a symbol of `version`: the whole grid less the
// finders with separators and format information (3 × 64 + 31), the timing patterns, the
// alignment patterns and the version information.
int rawDataModules(int version) {
  int modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int alignments = version / 7 + 2;
    modules -= (25 * alignments - 10) * alignments - 55;
    if (version >= 7) modules -= 36;
  }
  return modules;
}

// GF(256) with the polynomial x^8 + x^4 + x^3 + x^2 + 1, by logarithms.
struct GaloisField {
  std::array<std::uint8_t, 512> exp{};
  std::array<int, 256> log{};
  GaloisField() {
    int value = 1;
    for (int i = 0; i < 255; ++i) {
      exp[static_cast<size_t>(i)] = static_cast<std::uint8_t>(value);
      log[static_cast<size_t>(value)] = i;
      value <<= 1;
      if (value & 0x100) value ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i) exp[static_cast<size_t>(i)] = exp[static_cast<size_t>(i - 255)];
  }
  std::uint8_t multiply(std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp[static_cast<size_t>(log[a] + log[b])];
  }
};

const GaloisField& field() {
  static const GaloisField instance;
  return instance;
}

// The generator polynomial of degree n, its leading 1 left out, highest power first.
std::vector<std::uint8_t> generator(int degree) {
  const GaloisField& gf = field();
  std::vector<std::uint8_t> result(static_cast<size_t>(degree), 0);
  result.back() = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (size_t j = 0; j < result.size(); ++j) {
      result[j] = gf.multiply(result[j], root);
      if (j + 1 < result.size()) result[j] ^= result[j + 1];
    }
    root = gf.multiply(root, 0x02);
  }
  return result;
}

// The generator of degree n as the logarithms of its coefficients (none is 0), made once per
// degree: a version's blocks, and every symbol of it, divide by the same one.
const std::vector<int>& generatorLogs(int degree) {
  GETID_ASSERT(degree >= 1 && degree <= 30);
  static std::array<std::once_flag, 31> made;
  static std::array<std::vector<int>, 31> logs;
  const auto index = static_cast<size_t>(degree);
  std::call_once(made[index], [&] {
    for (const std::uint8_t coefficient : generator(degree)) {
      GETID_ASSERT(coefficient != 0);
      logs[index].push_back(field().log[coefficient]);
    }
  });
  return logs[index];
}

// The error-correction codewords of one block: the remainder of its polynomial division.
void remainder(const std::uint8_t* data, size_t length, const std::vector<int>& divisorLogs,
               std::uint8_t* out) {
  const GaloisField& gf = field();
  const size_t degree = divisorLogs.size();
  std::fill_n(out, degree, 0);
  for (size_t k = 0; k < length; ++k) {
    const std::uint8_t factor = data[k] ^ out[0];
    std::copy(out + 1, out + degree, out);
    out[degree - 1] = 0;
    if (factor == 0) continue;
    const int logFactor = gf.log[factor];
    for (size_t i = 0; i < degree; ++i) out[i] ^= gf.exp[static_cast<size_t>(divisorLogs[i] + logFactor)];
  }
}

// The data codewords split into blocks (the short ones first), each followed by its error
// correction, then read column by column across the blocks.
std::vector<std::uint8_t> withErrorCorrection(int version, const std::vector<std::uint8_t>& data) {
  const int blocks = kBlocksM[static_cast<size_t>(version - 1)];
  const int eccLength = kEccPerBlockM[static_cast<size_t>(version - 1)];
  const int raw = static_cast<int>(data.size()) + blocks * eccLength;
  const int shortBlocks = blocks - raw % blocks;
  const int shortLength = raw / blocks;  // with its error correction
  // The level-M tables agree: data and error correction fill the symbol but its remainder bits.
  GETID_ASSERT(static_cast<int>(data.size()) == qrDataCodewords(version));
  GETID_ASSERT(raw == rawDataModules(version) / 8);
  GETID_ASSERT(shortLength - eccLength > 0);
  const std::vector<int>& divisor = generatorLogs(eccLength);

  std::vector<std::uint8_t> ecc(static_cast<size_t>(blocks) * eccLength);
  std::vector<size_t> starts;
  size_t at = 0;
  for (int b = 0; b < blocks; ++b) {
    const size_t length = static_cast<size_t>(shortLength - eccLength + (b < shortBlocks ? 0 : 1));
    starts.push_back(at);
    remainder(data.data() + at, length, divisor, ecc.data() + static_cast<size_t>(b) * eccLength);
    at += length;
  }
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<size_t>(raw));
  const int shortData = shortLength - eccLength;
  for (int i = 0; i <= shortData; ++i)
    for (int b = 0; b < blocks; ++b)
      if (i < shortData || b >= shortBlocks) out.push_back(data[starts[static_cast<size_t>(b)] + static_cast<size_t>(i)]);
  for (int i = 0; i < eccLength; ++i)
    for (int b = 0; b < blocks; ++b) out.push_back(ecc[static_cast<size_t>(b) * eccLength + static_cast<size_t>(i)]);
  GETID_ASSERT(out.size() == static_cast<size_t>(raw));
  return out;
}

// Finders, timing, alignment patterns, version information and the dark module; the format
// information is left light for the mask to fill in.
void drawFunctionPatterns(int version, std::vector<std::uint8_t>& modules) {
  const int size = version * 4 + 17;
  const auto set = [&](int x, int y, bool dark) {
    modules[static_cast<size_t>(y) * size + x] = dark ? 1 : 0;
  };
  for (int i = 0; i < size; ++i) {
    set(6, i, i % 2 == 0);
    set(i, 6, i % 2 == 0);
  }
  for (const auto& [cx, cy] : {std::pair{3, 3}, std::pair{size - 4, 3}, std::pair{3, size - 4}})
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int x = cx + dx, y = cy + dy;
        const int distance = std::max(std::abs(dx), std::abs(dy));
        if (x >= 0 && x < size && y >= 0 && y < size) set(x, y, distance != 2 && distance != 4);
      }
  const std::vector<int> centres = qrAlignmentCentres(version);
  const size_t last = centres.empty() ? 0 : centres.size() - 1;
  for (size_t i = 0; i < centres.size(); ++i)
    for (size_t j = 0; j < centres.size(); ++j) {
      if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          set(centres[i] + dx, centres[j] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
  if (version >= 7) {
    int remainderBits = version;
    for (int i = 0; i < 12; ++i) remainderBits = (remainderBits << 1) ^ ((remainderBits >> 11) * 0x1F25);
    const long bits = static_cast<long>(version) << 12 | remainderBits;
    for (int i = 0; i < 18; ++i) {
      const bool dark = (bits >> i) & 1;
      const int a = size - 11 + i % 3, b = i / 3;
      set(a, b, dark);
      set(b, a, dark);
    }
  }
  set(8, size - 8, true);
}

// What placing codewords takes of a version: its function patterns drawn, and its data modules
// in placement order, two columns at a time from the right, up then down, skipping the vertical
// timing column. The same for every symbol of the version, so made once.
struct Placement {
  std::vector<std::uint8_t> patterns;
  std::vector<std::uint16_t> order;  // grid indices: at most 177 × 177 < 65,536
};

Placement placementOf(int version) {
  const int size = version * 4 + 17;
  Placement placement;
  placement.patterns.assign(static_cast<size_t>(size) * size, 0);
  drawFunctionPatterns(version, placement.patterns);
  const std::vector<std::uint8_t>& function = QrMasking::functionModules(version);
  // The patterns draw only on function modules, so data placement, which skips them, leaves
  // every pattern whole.
  for (size_t at = 0; at < function.size(); ++at)
    GETID_ASSERT(placement.patterns[at] == 0 || function[at] != 0);
  for (int right = size - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    const bool upward = ((right + 1) & 2) == 0;
    for (int vertical = 0; vertical < size; ++vertical)
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        const int y = upward ? size - 1 - vertical : vertical;
        const size_t at = static_cast<size_t>(y) * size + x;
        if (!function[at]) placement.order.push_back(static_cast<std::uint16_t>(at));
      }
  }
  // Exactly the modules the version leaves for data and error correction.
  GETID_ASSERT(placement.order.size() == static_cast<size_t>(rawDataModules(version)));
  return placement;
}

const Placement& placementFor(int version) {
  static std::array<std::once_flag, 40> made;
  static std::array<Placement, 40> placements;
  const auto index = static_cast<size_t>(version - 1);
  std::call_once(made[index], [&] { placements[index] = placementOf(version); });
  return placements[index];
}

}  // namespace

std::vector<std::uint8_t> placeQrCodewords(int version, const std::vector<std::uint8_t>& data) {
  GETID_ASSERT(version >= 1 && version <= 40);
  const Placement& placement = placementFor(version);
  std::vector<std::uint8_t> modules = placement.patterns;
  const std::vector<std::uint8_t> codewords = withErrorCorrection(version, data);
  // Bits left over at the end stay light.
  GETID_ASSERT(codewords.size() * 8 <= placement.order.size());
  const std::uint16_t* at = placement.order.data();
  for (const std::uint8_t codeword : codewords)
    for (int bit = 7; bit >= 0; --bit) modules[*at++] = (codeword >> bit) & 1;
  return modules;
}

std::expected<QrSymbol, Error> makeQrSymbol(std::string_view text) {
  const std::expected<QrPlan, Error> plan = planQrSymbol(text);
  if (!plan) return std::unexpected(plan.error());

  // The codewords are placed once; the choice among the eight masks is ours.
  const QrMasking masking =
      QrMasking::fromUnmasked(plan->version, placeQrCodewords(plan->version, qrDataStream(*plan)));
  int bestMask = 0, bestPenalty = 0;
  for (int mask = 0; mask < 8; ++mask) {
    const int penalty = masking.penalty(mask);
    if (mask == 0 || penalty < bestPenalty) {
      bestMask = mask;
      bestPenalty = penalty;
    }
  }
  GETID_ASSERT(bestMask >= 0 && bestMask <= 7);
  QrSymbol best;
  best.version = plan->version;
  best.mask = bestMask;
  best.size = masking.size();
  masking.apply(bestMask, best.modules);
  GETID_ASSERT(best.size == 4 * best.version + 17);
  GETID_ASSERT(best.modules.size() == static_cast<size_t>(best.size) * best.size);
  return best;
}

}  // namespace getid
