#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace getid {

// A square grid of modules as the penalty sees it: size × size (at most 177, the largest
// symbol), row-major, nonzero = dark.
struct ModuleGrid {
  int size = 0;
  std::span<const std::uint8_t> modules;
  bool isDark(int x, int y) const { return modules[static_cast<size_t>(y) * size + x] != 0; }
};

// The four penalty rules that pick the mask; the lowest total wins.
int penaltyRuns(const ModuleGrid& grid);          // runs of 5+ in rows and columns: L − 2
int penaltyBlocks(const ModuleGrid& grid);        // each one-colour 2 × 2 square: 3
int penaltyFinderLike(const ModuleGrid& grid);    // finder-like patterns through a window: 40
int penaltyBalance(const ModuleGrid& grid);       // dark share away from one half
int maskPenalty(const ModuleGrid& grid);

// One placement of a symbol's codewords under all eight masks, from the placement under one.
// Only data modules are masked; the two copies of the format information are the only function
// modules that differ between masks. So the codewords are placed and error-corrected once and
// each other mask costs one pass over the grid.
// Row and column centres of the alignment patterns of a version (none for version 1).
std::vector<int> qrAlignmentCentres(int version);

class QrMasking {
 public:
  // `modules`: size × size, row-major, 1 = dark, a level-M symbol of `version` under `mask`.
  QrMasking(int version, const std::vector<std::uint8_t>& modules, int mask);
  // From the symbol before masking (format information not yet written).
  static QrMasking fromUnmasked(int version, std::vector<std::uint8_t> modules);

  int size() const { return size_; }
  // The same codewords under `mask` (0–7): its data modules and format information, into `out`
  // (resized to size × size).
  void apply(int mask, std::vector<std::uint8_t>& out) const;
  // maskPenalty of what apply(mask) gives, worked out on the rows as bits.
  int penalty(int mask) const;

  // Function modules of a version: finders and separators, timing, alignment, format and
  // version information, the dark module. Row-major, 1 = function module. Made once per version.
  static const std::vector<std::uint8_t>& functionModules(int version);

 private:
  QrMasking(int version, std::vector<std::uint8_t> unmasked);
  void fillRows();

  // A version's function modules as bytes, and its data modules (not function) by rows, module
  // x in bit x % 64 of word x / 64: the same for every symbol of the version, so made once.
  struct Layout {
    std::vector<std::uint8_t> function;
    std::vector<std::array<std::uint64_t, 3>> dataRows;
  };
  static const Layout& layout(int version);

  int size_;
  const Layout* layout_;
  std::vector<std::uint8_t> unmasked_;  // data modules unmasked, function modules as given
  std::vector<std::array<std::uint64_t, 3>> unmaskedRows_;  // the same by rows
};

}  // namespace getid
