/*
 * Turns text into the data codewords of a level-M symbol in two stages. Planning splits the text
 * into runs by character class, joins runs where that saves bits, and takes the first version
 * whose capacity holds the result. This is tried per version range, because the width of the count
 * fields, and so the cheapest split, changes between ranges. The stream stage then writes the
 * plan's segments as bits with the widths of the same range, and fills up to the capacity. Both
 * stages must agree on the bit length, which is asserted.
 */
#include "qr_segments.h"

#include <algorithm>
#include <array>
#include <optional>

#include "invariant.h"

namespace getid {
namespace {

// Level M, versions 1–40.
constexpr std::array<int, 40> kDataCodewordsM = {
    16,   28,   44,   64,   86,   108,  124,  154,  182,  216,  254,  290,  334,  365,
    415,  453,  507,  563,  627,  669,  714,  782,  860,  914,  1000, 1062, 1128, 1193,
    1267, 1373, 1455, 1541, 1631, 1725, 1812, 1914, 1992, 2102, 2216, 2334};

struct VersionRange {
  int first, last;
  int numericWidth, alphanumericWidth, byteWidth;
};

// In ascending order without gaps: planning stops at the first range with a version that fits, and
// rangeOf tests only the upper end.
constexpr std::array<VersionRange, 3> kRanges = {{
    {1, 9, 10, 9, 8},
    {10, 26, 12, 11, 16},
    {27, 40, 14, 13, 16},
}};

// Relies on the order of the enumerators: a mode of higher rank can also write the characters of
// the lower ones, which is what lets segmentFor join runs.
int rank(QrMode mode) { return static_cast<int>(mode); }

QrMode classOf(unsigned char c) {
  if (c >= '0' && c <= '9') return QrMode::Numeric;
  if ((c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' || c == '*' || c == '+' ||
      c == '-' || c == '.' || c == '/' || c == ':')
    return QrMode::Alphanumeric;
  return QrMode::Byte;
}

int countWidth(const VersionRange& range, QrMode mode) {
  switch (mode) {
    case QrMode::Numeric: return range.numericWidth;
    case QrMode::Alphanumeric: return range.alphanumericWidth;
    case QrMode::Byte: return range.byteWidth;
  }
  return 0;
}

// Bits of a segment of n characters, or nullopt when its count field cannot state n.
std::optional<long> segmentBits(const VersionRange& range, QrMode mode, long n) {
  const int width = countWidth(range, mode);
  // A 10-bit field, for example, states at most 1023 characters.
  if (n > (1L << width) - 1) return std::nullopt;
  long data = 0;
  switch (mode) {
    // Three digits take 10 bits, a remainder of two 7 and of one 4. Eight digits in versions 1–9
    // give 20 + 7 = 27 data bits, 41 with the mode and count fields.
    case QrMode::Numeric: data = n / 3 * 10 + (n % 3 == 1 ? 4 : n % 3 == 2 ? 7 : 0); break;
    case QrMode::Alphanumeric: data = n / 2 * 11 + (n % 2) * 6; break;
    case QrMode::Byte: data = n * 8; break;
  }
  return 4 + width + data;
}

// Holds offsets into the text, not characters, so it means something only alongside that text.
struct Run {
  QrMode mode;
  size_t begin, length;
};

std::vector<Run> maximalRuns(std::string_view text) {
  std::vector<Run> runs;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed; they fall to
    // Byte, as lowercase letters do.
    const QrMode mode = classOf(static_cast<unsigned char>(text[i]));
    if (!runs.empty() && runs.back().mode == mode)
      ++runs.back().length;
    else
      runs.push_back({mode, i, 1});
  }
  return runs;
}

struct Segmented {
  std::vector<Run> segments;
  long bits = 0;
};

// Segments the text for one version range; nullopt when the range fails because some length it
// needs has more characters than the count field can state.
std::optional<Segmented> segmentFor(const VersionRange& range, std::string_view text) {
  const std::vector<Run> runs = maximalRuns(text);
  QrMode highest = QrMode::Numeric;
  for (const Run& run : runs)
    if (rank(run.mode) > rank(highest)) highest = run.mode;

  Segmented joined;
  for (size_t i = 0; i < runs.size();) {
    Run segment = runs[i];
    std::optional<long> bits = segmentBits(range, segment.mode, segment.length);
    if (!bits) return std::nullopt;
    size_t next = i + 1;
    // Joining goes only forwards, into a mode that can write the next run, and lasts while it
    // saves bits. In versions 1–9 "A1" costs 19 + 18 = 37 bits apart and 24 joined, so it joins;
    // "A" with twelve digits costs 19 + 54 = 73 apart and 85 joined, so the digits start a segment
    // of their own.
    for (; next < runs.size() && rank(runs[next].mode) <= rank(segment.mode); ++next) {
      const std::optional<long> nextBits =
          segmentBits(range, runs[next].mode, runs[next].length);
      const std::optional<long> joinedBits =
          segmentBits(range, segment.mode, segment.length + runs[next].length);
      if (!nextBits || !joinedBits) return std::nullopt;
      if (*joinedBits >= *bits + *nextBits) break;
      segment.length += runs[next].length;
      bits = joinedBits;
    }
    joined.segments.push_back(segment);
    joined.bits += *bits;
    i = next;
  }

  const std::optional<long> wholeBits = segmentBits(range, highest, text.size());
  if (!wholeBits) return std::nullopt;
  // The loop above never raises a segment's mode, so "1A" stays split there at 18 + 19 = 37 bits,
  // while one alphanumeric segment takes 24. A tie goes to the single segment.
  if (*wholeBits <= joined.bits) return Segmented{{{highest, 0, text.size()}}, *wholeBits};
  return joined;
}

// Appends the low `count` bits of `value`, most significant first.
void appendBits(std::vector<bool>& bits, unsigned value, int count) {
  for (int i = count - 1; i >= 0; --i) bits.push_back(((value >> i) & 1) != 0);
}

// The position in the table is the value, so 'A' gives 10. The character must be in the table,
// which classOf ensures for the segments that planning makes alphanumeric.
int alphanumericValue(char c) {
  constexpr std::string_view kTable = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  return static_cast<int>(kTable.find(c));
}

void appendSegment(std::vector<bool>& bits, const QrSegment& segment, const VersionRange& range) {
  const std::string_view s = segment.text;
  switch (segment.mode) {
    case QrMode::Numeric:
      appendBits(bits, 0b0001, 4);
      appendBits(bits, static_cast<unsigned>(s.size()), range.numericWidth);
      for (size_t i = 0; i < s.size(); i += 3) {
        const size_t n = std::min<size_t>(3, s.size() - i);
        unsigned value = 0;
        // "12345" is written as 123 in 10 bits, then 45 in 7. The group's length sets the width,
        // so leading zeros survive.
        for (size_t k = 0; k < n; ++k) value = value * 10 + static_cast<unsigned>(s[i + k] - '0');
        appendBits(bits, value, n == 3 ? 10 : n == 2 ? 7 : 4);
      }
      break;
    case QrMode::Alphanumeric:
      appendBits(bits, 0b0010, 4);
      appendBits(bits, static_cast<unsigned>(s.size()), range.alphanumericWidth);
      // A pair is a base-45 number: "A1" gives 10 × 45 + 1 = 451, and the largest, 2024, still
      // fits 11 bits.
      for (size_t i = 0; i + 1 < s.size(); i += 2)
        appendBits(bits, static_cast<unsigned>(alphanumericValue(s[i]) * 45 +
                                               alphanumericValue(s[i + 1])), 11);
      if (s.size() % 2 == 1) appendBits(bits, static_cast<unsigned>(alphanumericValue(s.back())), 6);
      break;
    case QrMode::Byte:
      appendBits(bits, 0b0100, 4);
      appendBits(bits, static_cast<unsigned>(s.size()), range.byteWidth);
      for (const char c : s) appendBits(bits, static_cast<unsigned char>(c), 8);
      break;
  }
}

const VersionRange& rangeOf(int version) {
  for (const VersionRange& range : kRanges)
    if (version <= range.last) return range;
  return kRanges.back();
}

}  // namespace

int qrDataCodewords(int version) {
  GETID_ASSERT(version >= 1 && version <= 40);
  return kDataCodewordsM.at(static_cast<size_t>(version - 1));
}

// With 20 bits of header, 2,331 bytes take 18,668 of the 18,672 bits in version 40. That length is
// also below every count limit of the last range, the smallest being 8,191, so planning cannot
// fail there on a count field.
bool qrTextFitsAsBytes(std::string_view text) {
  const VersionRange& largest = kRanges.back();
  return !text.empty() && 4 + largest.byteWidth + 8 * static_cast<long>(text.size()) <=
                              qrDataCodewords(largest.last) * 8L;
}

std::expected<QrPlan, Error> planQrSymbol(std::string_view text) {
  if (text.empty()) return std::unexpected(Error{"no data to encode"});
  bool lastRangeFailed = false;
  for (const VersionRange& range : kRanges) {
    const std::optional<Segmented> segmented = segmentFor(range, text);
    if (!segmented) {
      // A failure in an earlier range is not final, since a later one has wider fields: 300
      // lowercase letters overflow the 8-bit count of versions 1–9 but fit version 13 with a
      // 16-bit one. Only the last range decides which error is reported.
      lastRangeFailed = &range == &kRanges.back();
      continue;
    }
    // The segments' cost is the same throughout a range, so the first version with room is the
    // smallest that holds them.
    for (int version = range.first; version <= range.last; ++version) {
      if (qrDataCodewords(version) * 8L < segmented->bits) continue;
      // Every count field of the segments is as wide as the chosen version reads it.
      GETID_ASSERT(version >= range.first && version <= range.last);
      QrPlan plan;
      plan.version = version;
      plan.dataBits = static_cast<int>(segmented->bits);
      for (const Run& run : segmented->segments)
        plan.segments.push_back({run.mode, std::string(text.substr(run.begin, run.length))});
      return plan;
    }
  }
  if (lastRangeFailed) return std::unexpected(Error{"length too long to be represented"});
  return std::unexpected(Error{"content too long to encode"});
}

std::vector<std::uint8_t> qrDataStream(const QrPlan& plan) {
  const VersionRange& range = rangeOf(plan.version);
  const size_t capacityBits = static_cast<size_t>(qrDataCodewords(plan.version)) * 8;
  std::vector<bool> bits;
  bits.reserve(capacityBits);
  GETID_ASSERT(plan.version >= 1 && plan.version <= 40);
  for (const QrSegment& segment : plan.segments) appendSegment(bits, segment, range);
  GETID_ASSERT(bits.size() == static_cast<size_t>(plan.dataBits));
  GETID_ASSERT(bits.size() <= capacityBits);

  const size_t room = capacityBits > bits.size() ? capacityBits - bits.size() : 0;
  // The terminator is cut short when fewer than 4 bits remain. The capacity is a whole number of
  // bytes, so the zeros that follow, up to the next byte boundary, cannot pass it; the packing
  // loop below reads eight bits at a time and needs that boundary.
  appendBits(bits, 0, static_cast<int>(std::min<size_t>(4, room)));
  while (bits.size() % 8 != 0) bits.push_back(false);

  std::vector<std::uint8_t> codewords;
  codewords.reserve(capacityBits / 8);
  for (size_t i = 0; i < bits.size(); i += 8) {
    std::uint8_t byte = 0;
    for (size_t k = 0; k < 8; ++k) byte = static_cast<std::uint8_t>(byte << 1 | bits[i + k]);
    codewords.push_back(byte);
  }
  // The XOR with the difference of the two pad values swaps one for the other on each pass.
  for (std::uint8_t pad = 0xEC; codewords.size() < capacityBits / 8; pad ^= 0xEC ^ 0x11)
    codewords.push_back(pad);
  GETID_ASSERT(codewords.size() == capacityBits / 8);
  return codewords;
}

}  // namespace getid
