#include "qr_mask.h"

#include <cstdlib>

namespace getid {
namespace {

// Reads line `line` of the grid along rows (horizontal) or columns.
struct Line {
  const ModuleGrid& grid;
  int line;
  bool horizontal;
  bool dark(int i) const { return horizontal ? grid.isDark(i, line) : grid.isDark(line, i); }
};

int runsIn(const Line& line, int size) {
  int score = 0;
  int run = 1;
  for (int i = 1; i <= size; ++i) {
    if (i < size && line.dark(i) == line.dark(i - 1)) {
      ++run;
      continue;
    }
    if (run >= 5) score += run - 2;
    run = 1;
  }
  return score;
}

// The window holds the last 11 modules, oldest in the highest bit, 1 = dark.
constexpr unsigned kWindowMask = 0x7FF;
constexpr unsigned kLightThenFinder = 0b000'0101'1101;  // L L L L D L D D D L D
constexpr unsigned kFinderThenLight = 0b101'1101'0000;  // D L D D D L D L L L L
constexpr unsigned kFinder = 0b101'1101;                // D L D D D L D
constexpr unsigned kAfterMatch = 0b000'1111'1111;       // three light, eight dark

int finderLikeIn(const Line& line, int size) {
  int score = 0;
  unsigned window = 0;
  for (int i = 0; i < size; ++i) {
    window = ((window << 1) | (line.dark(i) ? 1u : 0u)) & kWindowMask;
    if (window == kLightThenFinder || window == kFinderThenLight) {
      score += 40;
      window = kAfterMatch;
    } else if (i == size - 1 && (window & 0x7F) == kFinder) {
      score += 40;
    }
  }
  return score;
}

template <typename PerLine>
int overAllLines(const ModuleGrid& grid, PerLine perLine) {
  int score = 0;
  for (int i = 0; i < grid.size; ++i) {
    score += perLine(Line{grid, i, true}, grid.size);
    score += perLine(Line{grid, i, false}, grid.size);
  }
  return score;
}

}  // namespace

int penaltyRuns(const ModuleGrid& grid) { return overAllLines(grid, runsIn); }

int penaltyBlocks(const ModuleGrid& grid) {
  int score = 0;
  for (int y = 0; y + 1 < grid.size; ++y)
    for (int x = 0; x + 1 < grid.size; ++x) {
      const bool d = grid.isDark(x, y);
      if (grid.isDark(x + 1, y) == d && grid.isDark(x, y + 1) == d && grid.isDark(x + 1, y + 1) == d)
        score += 3;
    }
  return score;
}

int penaltyFinderLike(const ModuleGrid& grid) { return overAllLines(grid, finderLikeIn); }

int penaltyBalance(const ModuleGrid& grid) {
  const long total = static_cast<long>(grid.size) * grid.size;
  long dark = 0;
  for (int y = 0; y < grid.size; ++y)
    for (int x = 0; x < grid.size; ++x) dark += grid.isDark(x, y) ? 1 : 0;
  const long step = total / 20;
  if (step == 0) return 0;  // only grids smaller than any symbol
  return static_cast<int>(10 * (std::labs(total / 2 - dark) / step));
}

int maskPenalty(const ModuleGrid& grid) {
  return penaltyRuns(grid) + penaltyBlocks(grid) + penaltyFinderLike(grid) + penaltyBalance(grid);
}

}  // namespace getid
