#pragma once
#include <cstdint>
#include <span>

namespace getid {

// A square grid of modules as the penalty sees it: size × size, row-major, nonzero = dark.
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

}  // namespace getid
