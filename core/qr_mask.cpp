#include "qr_mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "invariant.h"

namespace getid {
namespace {

// Without a popcount instruction in the baseline x86-64 set, std::popcount is a library call.
int countBits(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555u);
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// One row or column as bits, module i in bit i % 64 of word i / 64, in W words: lines are at
// most 177 modules long, most symbols' at most 64. Each rule becomes a few word operations per
// line instead of a loop per module.
template <std::size_t W>
struct LineBits {
  static constexpr std::size_t kWords = W;
  std::array<std::uint64_t, kWords> w{};

  bool test(std::size_t i) const { return (w[i / 64] >> (i % 64)) & 1; }
  // Bit i of the result is bit i + k of this line (0 past its end); k < 64.
  LineBits shifted(unsigned k) const {
    LineBits r;
    for (std::size_t i = 0; i < kWords; ++i) {
      r.w[i] = w[i] >> k;
      if (k != 0 && i + 1 < kWords) r.w[i] |= w[i + 1] << (64 - k);
    }
    return r;
  }
  friend LineBits operator&(LineBits a, const LineBits& b) {
    for (std::size_t i = 0; i < kWords; ++i) a.w[i] &= b.w[i];
    return a;
  }
  friend LineBits operator^(LineBits a, const LineBits& b) {
    for (std::size_t i = 0; i < kWords; ++i) a.w[i] ^= b.w[i];
    return a;
  }
  friend LineBits operator~(LineBits a) {
    for (std::uint64_t& word : a.w) word = ~word;
    return a;
  }
  int count() const {
    int n = 0;
    for (const std::uint64_t word : w) n += countBits(word);
    return n;
  }
  bool any() const {
    std::uint64_t all = 0;
    for (const std::uint64_t word : w) all |= word;
    return all != 0;
  }
};

// Bits 0 .. n - 1 set: where in a line something that needs `size - n` modules after it fits.
template <std::size_t W>
LineBits<W> firstBits(std::size_t n) {
  LineBits<W> r;
  for (std::size_t i = 0; i < W; ++i) {
    const std::size_t from = i * 64;
    if (n >= from + 64)
      r.w[i] = ~std::uint64_t{0};
    else if (n > from)
      r.w[i] = (std::uint64_t{1} << (n - from)) - 1;
  }
  return r;
}

// The grid's rows as bits, dark = 1 (any nonzero module is dark). Columns are read through
// the rows: one word operation on rows y and y + 1 handles up to 64 columns at once.
template <std::size_t W>
class Lines {
 public:
  explicit Lines(const ModuleGrid& grid) : size_(static_cast<std::size_t>(grid.size)), rows_(size_) {
    for (std::size_t y = 0; y < size_; ++y) {
      const std::uint8_t* row = grid.modules.data() + y * size_;
      for (std::size_t x = 0; x < size_; ++x)
        rows_[y].w[x / 64] |= std::uint64_t{row[x] != 0} << (x % 64);
    }
  }
  Lines(std::vector<LineBits<W>> rows, std::size_t size) : size_(size), rows_(std::move(rows)) {}
  std::size_t size() const { return size_; }
  const std::vector<LineBits<W>>& rows() const { return rows_; }
  bool dark(std::size_t x, std::size_t y) const { return rows_[y].test(x); }

 private:
  std::size_t size_;
  std::vector<LineBits<W>> rows_;
};

// Bit i set where module i equals module i + 1 (i < size - 1).
template <std::size_t W>
LineBits<W> sameAsNext(const LineBits<W>& m, std::size_t size) {
  return ~(m ^ m.shifted(1)) & firstBits<W>(size > 0 ? size - 1 : 0);
}

// A maximal run of L >= 5 scores L - 2: one for each of its L - 4 windows of five equal
// modules, and two more at the window where the run starts.
template <std::size_t W>
int runsIn(const LineBits<W>& m, std::size_t size) {
  if (size < 5) return 0;
  const LineBits<W> same = sameAsNext(m, size);
  const LineBits<W> windows = same & same.shifted(1) & same.shifted(2) & same.shifted(3);
  // A window starts a run at module 0 or where module i - 1 differs from module i.
  LineBits<W> sameAsPrevious;
  for (std::size_t i = 0; i < W; ++i)
    sameAsPrevious.w[i] = same.w[i] << 1 | (i > 0 ? same.w[i - 1] >> 63 : 0);
  const LineBits<W> starts = windows & ~sameAsPrevious;
  return windows.count() + 2 * starts.count();
}

template <std::size_t W>
int runsInRows(const Lines<W>& lines) {
  int score = 0;
  for (const LineBits<W>& row : lines.rows()) score += runsIn(row, lines.size());
  return score;
}

// The same count down every column at once: bit x of same[y] says whether rows y and y + 1
// agree in column x.
template <std::size_t W>
int runsInColumns(const Lines<W>& lines) {
  const std::size_t size = lines.size();
  if (size < 5) return 0;
  const std::vector<LineBits<W>>& rows = lines.rows();
  const LineBits<W> columns = firstBits<W>(size);
  std::vector<LineBits<W>> same(size - 1);
  for (std::size_t y = 0; y + 1 < size; ++y) same[y] = ~(rows[y] ^ rows[y + 1]) & columns;
  int windows = 0, starts = 0;
  for (std::size_t y = 0; y + 4 < size; ++y) {
    const LineBits<W> window = same[y] & same[y + 1] & same[y + 2] & same[y + 3];
    windows += window.count();
    starts += (y == 0 ? window : window & ~same[y - 1]).count();
  }
  return windows + 2 * starts;
}

// The finder-like rule reads a window of the last 11 modules along each line, light before the
// line's first: L L L L D L D D D L D or D L D D D L D L L L L scores 40 and resets the window to
// three light and eight dark modules; at the line's last module, a window that matched neither
// but ends in D L D D D L D scores 40 too.
constexpr unsigned kFinder = 0b101'1101;  // D L D D D L D, the first module in the highest bit

// Bit c set where D L D D D L D starts at module c.
template <std::size_t W>
LineBits<W> coresIn(const LineBits<W>& m, std::size_t size) {
  return m & ~m.shifted(1) & m.shifted(2) & m.shifted(3) & m.shifted(4) & ~m.shifted(5) &
         m.shifted(6) & firstBits<W>(size - 6);
}

// Calls f(i) for each set bit i, lowest first.
template <std::size_t W, typename F>
void forEachBit(const LineBits<W>& bits, F f) {
  for (std::size_t word = 0; word < W; ++word)
    for (std::uint64_t w = bits.w[word]; w != 0; w &= w - 1)
      f(word * 64 + static_cast<std::size_t>(std::countr_zero(w)));
}

// The window rule along one line, from the line's cores. Both patterns hold the core
// D L D D D L D, so every match that the line's own modules make is found from the cores, and
// until the first match the window is nothing but the line. A match resets the window to three
// light and eight dark modules, which the next ten modules push out; of the two patterns only
// D L D D D L D L L L L can then match, and only ten modules on, with the reset's last dark
// module as its first. The line's end within those ten modules reads the window too: six modules
// on, the reset's dark module and L D D D L D make the seven.
// Cores come in increasing order, and so do the matches they make (cores are at least four
// modules apart, so a core's second match ends no later than the next core's first).
template <typename Module>
class FinderWindow {
 public:
  FinderWindow(std::size_t size, Module module) : size_(size), module_(module) {}

  void core(std::size_t c) {
    bool lightBefore = true;  // the window starts light: before the line counts as light
    for (std::size_t t = 1; t <= 4 && t <= c; ++t) lightBefore = lightBefore && !module_(c - t);
    if (lightBefore) match(c + 6);
    if (c + 10 < size_ && modulesAre(c + 7, 0b0000, 4)) match(c + 10);
  }

  // The score, given whether the line ends with a core.
  int finish(bool endsWithCore) {
    if (endsWithCore && resetZoneEnd_ < static_cast<std::ptrdiff_t>(size_) - 1) score_ += 40;
    return score_;
  }

 private:
  // Whether the n modules from `from` on are `bits`, the first in the highest bit.
  bool modulesAre(std::size_t from, unsigned bits, unsigned n) const {
    for (unsigned j = 0; j < n; ++j)
      if (module_(from + j) != (((bits >> (n - 1 - j)) & 1) != 0)) return false;
    return true;
  }

  // The line's modules make a match ending at module `end`.
  void match(std::size_t end) {
    if (static_cast<std::ptrdiff_t>(end) <= resetZoneEnd_) return;  // the reset's window decided
    score_ += 40;
    while (end + 10 < size_ && modulesAre(end + 1, 0b01110'10000, 10)) {
      end += 10;
      score_ += 40;
    }
    const std::size_t toEnd = size_ - 1 - end;
    if ((toEnd == 6 && modulesAre(end + 1, 0b011101, 6)) ||
        (toEnd >= 7 && toEnd <= 10 && modulesAre(size_ - 7, kFinder, 7)))
      score_ += 40;
    resetZoneEnd_ = static_cast<std::ptrdiff_t>(std::min(end + 10, size_ - 1));
  }

  std::size_t size_;
  Module module_;
  std::ptrdiff_t resetZoneEnd_ = -1;  // the last module whose window holds a reset's modules
  int score_ = 0;
};

template <std::size_t W>
int finderLikeInRows(const Lines<W>& lines) {
  const std::size_t size = lines.size();
  if (size < 7) return 0;
  int score = 0;
  for (const LineBits<W>& row : lines.rows()) {
    const LineBits<W> cores = coresIn(row, size);
    if (!cores.any()) continue;  // most rows
    FinderWindow window(size, [&row](std::size_t i) { return row.test(i); });
    forEachBit(cores, [&](std::size_t c) { window.core(c); });
    score += window.finish(cores.test(size - 7));
  }
  return score;
}

// Module i of column x.
template <std::size_t W>
struct ColumnModules {
  const Lines<W>* lines;
  std::size_t x;
  bool operator()(std::size_t i) const { return lines->dark(x, i); }
};

// Cores are found for all columns at once, a row of the grid at a time, so each column's come
// in increasing order too.
template <std::size_t W>
int finderLikeInColumns(const Lines<W>& lines) {
  const std::size_t size = lines.size();
  if (size < 7) return 0;
  const std::vector<LineBits<W>>& r = lines.rows();
  std::vector<FinderWindow<ColumnModules<W>>> columns;
  columns.reserve(size);
  for (std::size_t x = 0; x < size; ++x) columns.emplace_back(size, ColumnModules<W>{&lines, x});
  LineBits<W> cores;
  for (std::size_t y = 0; y + 7 <= size; ++y) {
    cores = r[y] & ~r[y + 1] & r[y + 2] & r[y + 3] & r[y + 4] & ~r[y + 5] & r[y + 6];
    forEachBit(cores, [&](std::size_t x) { columns[x].core(y); });
  }
  int score = 0;
  for (std::size_t x = 0; x < size; ++x) score += columns[x].finish(cores.test(x));  // y = size - 7 last
  return score;
}

// A square at (x, y): the rows agree at x and x + 1, and the top row's x equals its x + 1.
template <std::size_t W>
int blocksIn(const Lines<W>& lines) {
  const std::size_t size = lines.size();
  if (size < 2) return 0;
  int squares = 0;
  for (std::size_t y = 0; y + 1 < size; ++y) {
    const LineBits<W>& top = lines.rows()[y];
    const LineBits<W> agree = ~(top ^ lines.rows()[y + 1]);
    squares += (agree & agree.shifted(1) & sameAsNext(top, size)).count();
  }
  return 3 * squares;
}

template <std::size_t W>
int balanceOf(const Lines<W>& lines) {
  const long total = static_cast<long>(lines.size() * lines.size());
  long dark = 0;
  for (const LineBits<W>& row : lines.rows()) dark += row.count();
  const long step = total / 20;
  if (step == 0) return 0;  // only grids smaller than any symbol
  return static_cast<int>(10 * (std::labs(total / 2 - dark) / step));
}

// Whether mask `Mask` inverts the module at column x, row y.
template <int Mask>
bool inverts(int x, int y) {
  if constexpr (Mask == 0) return (x + y) % 2 == 0;
  if constexpr (Mask == 1) return y % 2 == 0;
  if constexpr (Mask == 2) return x % 3 == 0;
  if constexpr (Mask == 3) return (x + y) % 3 == 0;
  if constexpr (Mask == 4) return (x / 3 + y / 2) % 2 == 0;
  if constexpr (Mask == 5) return x * y % 2 + x * y % 3 == 0;
  if constexpr (Mask == 6) return (x * y % 2 + x * y % 3) % 2 == 0;
  if constexpr (Mask == 7) return ((x + y) % 2 + x * y % 3) % 2 == 0;
  return false;
}

// out = in, with the data modules (function == 0) inverted where the mask says.
template <int Mask>
void maskData(int size, const std::uint8_t* in, const std::uint8_t* function, std::uint8_t* out) {
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      out[i] = static_cast<std::uint8_t>(in[i] ^ (!function[i] && inverts<Mask>(x, y)));
    }
}

void maskData(int mask, int size, const std::uint8_t* in, const std::uint8_t* function,
              std::uint8_t* out) {
  switch (mask) {
    case 0: return maskData<0>(size, in, function, out);
    case 1: return maskData<1>(size, in, function, out);
    case 2: return maskData<2>(size, in, function, out);
    case 3: return maskData<3>(size, in, function, out);
    case 4: return maskData<4>(size, in, function, out);
    case 5: return maskData<5>(size, in, function, out);
    case 6: return maskData<6>(size, in, function, out);
    default: return maskData<7>(size, in, function, out);
  }
}

// The 15 format bits of level M (indicator 00) with `mask`: BCH(15,5), then the fixed XOR.
int formatBits(int mask) {
  const int data = mask;
  int remainder = data;
  for (int i = 0; i < 10; ++i) remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
  return (data << 10 | (remainder & 0x3FF)) ^ 0x5412;
}

// Both copies of the format information, bit 0 first in each.
void drawFormat(int mask, int size, std::uint8_t* out) {
  const int bits = formatBits(mask);
  const auto set = [&](int x, int y, int bit) {
    out[static_cast<std::size_t>(y) * size + x] = static_cast<std::uint8_t>((bits >> bit) & 1);
  };
  // Around the top-left finder: down column 8 (skipping the timing row), then left along row 8.
  for (int i = 0; i <= 5; ++i) set(8, i, i);
  set(8, 7, 6);
  set(8, 8, 7);
  set(7, 8, 8);
  for (int i = 9; i < 15; ++i) set(14 - i, 8, i);
  // Beside the other two finders.
  for (int i = 0; i < 8; ++i) set(size - 1 - i, 8, i);
  for (int i = 8; i < 15; ++i) set(8, size - 15 + i, i);
}

template <std::size_t W>
int penaltyOf(const Lines<W>& lines) {
  return runsInRows(lines) + runsInColumns(lines) + blocksIn(lines) + finderLikeInRows(lines) +
         finderLikeInColumns(lines) + balanceOf(lines);
}

bool invertsAt(int mask, int x, int y) {
  switch (mask) {
    case 0: return inverts<0>(x, y);
    case 1: return inverts<1>(x, y);
    case 2: return inverts<2>(x, y);
    case 3: return inverts<3>(x, y);
    case 4: return inverts<4>(x, y);
    case 5: return inverts<5>(x, y);
    case 6: return inverts<6>(x, y);
    default: return inverts<7>(x, y);
  }
}

// Every mask repeats down the rows every 12 (it reads y through y % 2, y / 2 % 2 and y % 3):
// each mask's modules to invert for the twelve row phases, over the widest line.
using MaskRows = std::array<std::array<LineBits<3>, 12>, 8>;
const MaskRows& maskRows() {
  static const MaskRows rows = [] {
    MaskRows made{};
    for (int mask = 0; mask < 8; ++mask)
      for (int phase = 0; phase < 12; ++phase)
        for (int x = 0; x < 3 * 64; ++x)
          if (invertsAt(mask, x, phase))
            made[static_cast<std::size_t>(mask)][static_cast<std::size_t>(phase)]
                .w[static_cast<std::size_t>(x / 64)] |= std::uint64_t{1} << (x % 64);
    return made;
  }();
  return rows;
}

// Calls rule with the fewest words per line that hold `size` modules.
template <typename Rule>
int withWordsFor(int size, Rule rule) {
  if (size <= 64) return rule(std::integral_constant<std::size_t, 1>{});
  if (size <= 128) return rule(std::integral_constant<std::size_t, 2>{});
  return rule(std::integral_constant<std::size_t, 3>{});
}

}  // namespace

int penaltyRuns(const ModuleGrid& grid) {
  return withWordsFor(grid.size, [&](auto words) {
    const Lines<decltype(words)::value> lines(grid);
    return runsInRows(lines) + runsInColumns(lines);
  });
}

int penaltyBlocks(const ModuleGrid& grid) {
  return withWordsFor(grid.size, [&](auto words) { return blocksIn(Lines<decltype(words)::value>(grid)); });
}

int penaltyFinderLike(const ModuleGrid& grid) {
  return withWordsFor(grid.size, [&](auto words) {
    const Lines<decltype(words)::value> lines(grid);
    return finderLikeInRows(lines) + finderLikeInColumns(lines);
  });
}

int penaltyBalance(const ModuleGrid& grid) {
  return withWordsFor(grid.size, [&](auto words) { return balanceOf(Lines<decltype(words)::value>(grid)); });
}

int maskPenalty(const ModuleGrid& grid) {
  return withWordsFor(grid.size, [&](auto words) { return penaltyOf(Lines<decltype(words)::value>(grid)); });
}

// Row and column centres of the alignment patterns of a version (none for version 1).
std::vector<int> qrAlignmentCentres(int version) {
  if (version == 1) return {};
  const int count = version / 7 + 2;
  const int step = (version * 8 + count * 3 + 5) / (count * 4 - 4) * 2;
  std::vector<int> centres(static_cast<std::size_t>(count));
  centres[0] = 6;
  for (int i = count - 1, position = version * 4 + 10; i >= 1; --i, position -= step)
    centres[static_cast<std::size_t>(i)] = position;
  return centres;
}

namespace {

std::vector<std::uint8_t> makeFunctionModules(int version) {
  const int size = version * 4 + 17;
  std::vector<std::uint8_t> function(static_cast<std::size_t>(size) * size, 0);
  const auto mark = [&](int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x)
        function[static_cast<std::size_t>(y) * size + x] = 1;
  };
  mark(0, 6, size, 1);  // timing patterns
  mark(6, 0, 1, size);
  // Finders with their separators, and the format information beside them (with the dark module).
  mark(0, 0, 9, 9);
  mark(size - 8, 0, 8, 9);
  mark(0, size - 8, 9, 8);
  const std::vector<int> centres = qrAlignmentCentres(version);
  const std::size_t last = centres.size() - 1;
  for (std::size_t i = 0; i < centres.size(); ++i)
    for (std::size_t j = 0; j < centres.size(); ++j) {
      // The three corners taken by finders have none.
      if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
      mark(centres[i] - 2, centres[j] - 2, 5, 5);
    }
  if (version >= 7) {
    mark(size - 11, 0, 3, 6);
    mark(0, size - 11, 6, 3);
  }
  return function;
}

}  // namespace

const std::vector<std::uint8_t>& QrMasking::functionModules(int version) { return layout(version).function; }

const QrMasking::Layout& QrMasking::layout(int version) {
  GETID_ASSERT(version >= 1 && version <= 40);
  static std::array<std::once_flag, 40> made;
  static std::array<Layout, 40> layouts;
  const auto index = static_cast<std::size_t>(version - 1);
  std::call_once(made[index], [&] {
    Layout& layout = layouts[index];
    layout.function = makeFunctionModules(version);
    const auto size = static_cast<std::size_t>(version * 4 + 17);
    layout.dataRows.assign(size, {});
    for (std::size_t y = 0; y < size; ++y)
      for (std::size_t x = 0; x < size; ++x)
        layout.dataRows[y][x / 64] |= std::uint64_t{layout.function[y * size + x] == 0} << (x % 64);
  });
  return layouts[index];
}

QrMasking::QrMasking(int version, const std::vector<std::uint8_t>& modules, int mask)
    : size_(version * 4 + 17), layout_(&layout(version)), unmasked_(modules.size()) {
  GETID_ASSERT(mask >= 0 && mask <= 7);
  GETID_ASSERT(modules.size() == layout_->function.size());
  // Masking is its own inverse.
  maskData(mask, size_, modules.data(), layout_->function.data(), unmasked_.data());
  fillRows();
}

QrMasking::QrMasking(int version, std::vector<std::uint8_t> unmasked)
    : size_(version * 4 + 17), layout_(&layout(version)), unmasked_(std::move(unmasked)) {
  GETID_ASSERT(unmasked_.size() == layout_->function.size());
  fillRows();
}

void QrMasking::fillRows() {
  const std::size_t size = static_cast<std::size_t>(size_);
  unmaskedRows_.assign(size, {});
  for (std::size_t y = 0; y < size; ++y) {
    const std::uint8_t* row = unmasked_.data() + y * size;
    for (std::size_t x = 0; x < size; ++x)
      unmaskedRows_[y][x / 64] |= std::uint64_t{row[x] != 0} << (x % 64);
  }
}

int QrMasking::penalty(int mask) const {
  GETID_ASSERT(mask >= 0 && mask <= 7);
  return withWordsFor(size_, [&](auto words) {
    constexpr std::size_t W = decltype(words)::value;
    const std::size_t size = static_cast<std::size_t>(size_);
    const std::array<LineBits<3>, 12>& inverted = maskRows()[static_cast<std::size_t>(mask)];
    std::vector<LineBits<W>> rows(size);
    for (std::size_t y = 0; y < size; ++y)
      for (std::size_t i = 0; i < W; ++i)
        rows[y].w[i] = unmaskedRows_[y][i] ^ (inverted[y % 12].w[i] & layout_->dataRows[y][i]);
    // The format information, as drawFormat writes it.
    const int bits = formatBits(mask);
    const auto set = [&](int x, int y, int bit) {
      std::uint64_t& word = rows[static_cast<std::size_t>(y)].w[static_cast<std::size_t>(x / 64)];
      const std::uint64_t module = std::uint64_t{1} << (x % 64);
      word = (bits >> bit) & 1 ? word | module : word & ~module;
    };
    for (int i = 0; i <= 5; ++i) set(8, i, i);
    set(8, 7, 6);
    set(8, 8, 7);
    set(7, 8, 8);
    for (int i = 9; i < 15; ++i) set(14 - i, 8, i);
    for (int i = 0; i < 8; ++i) set(size_ - 1 - i, 8, i);
    for (int i = 8; i < 15; ++i) set(8, size_ - 15 + i, i);
    return penaltyOf(Lines<W>(std::move(rows), size));
  });
}

QrMasking QrMasking::fromUnmasked(int version, std::vector<std::uint8_t> modules) {
  return QrMasking(version, std::move(modules));
}

void QrMasking::apply(int mask, std::vector<std::uint8_t>& out) const {
  GETID_ASSERT(mask >= 0 && mask <= 7);
  out.resize(unmasked_.size());
  maskData(mask, size_, unmasked_.data(), layout_->function.data(), out.data());
  drawFormat(mask, size_, out.data());
}

}  // namespace getid
