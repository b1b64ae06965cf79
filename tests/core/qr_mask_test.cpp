#include "qr_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace getid {
namespace {

// A square grid drawn with '#' for dark and '.' for light.
class Grid {
 public:
  explicit Grid(const std::vector<std::string>& rows) : size_(static_cast<int>(rows.size())) {
    for (const std::string& row : rows)
      for (const char c : row) modules_.push_back(c == '#' ? 1 : 0);
  }
  // A light grid of `size` whose row `row` is `pattern`.
  static Grid withRow(int size, int row, const std::string& pattern) {
    std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    rows[static_cast<size_t>(row)] = pattern;
    return Grid(rows);
  }
  // A light grid of `size` whose first `dark` modules (row-major) are dark.
  static Grid withDarkCount(int size, int dark) {
    Grid grid(std::vector<std::string>(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.')));
    for (int i = 0; i < dark; ++i) grid.modules_[static_cast<size_t>(i)] = 1;
    return grid;
  }
  Grid transposed() const {
    Grid t = *this;
    for (int y = 0; y < size_; ++y)
      for (int x = 0; x < size_; ++x) t.modules_[static_cast<size_t>(x * size_ + y)] = modules_[static_cast<size_t>(y * size_ + x)];
    return t;
  }
  ModuleGrid view() const { return ModuleGrid{size_, modules_}; }

 private:
  int size_;
  std::vector<std::uint8_t> modules_;
};

Grid checkerboardWithRow(int size, int rowIndex, const std::string& pattern) {
  std::vector<std::string> rows;
  for (int y = 0; y < size; ++y) {
    std::string row;
    for (int x = 0; x < size; ++x) row += (x + y) % 2 == 0 ? '#' : '.';
    rows.push_back(y == rowIndex ? pattern : row);
  }
  return Grid(rows);
}

Grid checkerboard(int size) { return checkerboardWithRow(size, -1, ""); }

// Row 0 of a checkerboard of `size`, dark from module `from` to the end.
std::string checkerRowDarkFrom(int size, int from) {
  std::string row;
  for (int x = 0; x < size; ++x) row += x >= from || x % 2 == 0 ? '#' : '.';
  return row;
}

// A checkerboard with one dark 2 × 2 square whose top-left module is (x, y).
Grid checkerboardWithDarkSquare(int size, int x, int y) {
  std::vector<std::string> rows;
  for (int r = 0; r < size; ++r) {
    std::string row;
    for (int c = 0; c < size; ++c) {
      const bool inSquare = (c == x || c == x + 1) && (r == y || r == y + 1);
      row += inSquare || (c + r) % 2 == 0 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return Grid(rows);
}

TEST(MaskPenalty, RunsOfFiveOrMoreScoreLengthMinusTwo) {
  struct Case {
    const char* name;
    Grid grid;
    int score;
  };
  const std::vector<Case> cases = {
      {"checkerboard", checkerboard(7), 0},
      {"run of four", Grid({"####.", ".#.#.", "#.#.#", ".#.#.", "#.#.#"}), 0},
      {"run of five", Grid({"#####", ".#.#.", "#.#.#", ".#.#.", "#.#.#"}), 3},
      {"run of seven", Grid({"#######", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"}), 5},
      // Two runs in one row, each maximal: 5 light (3) and 6 dark (4).
      {"two runs in a row",
       Grid({".....######", "#.#.#.#.#.#", ".#.#.#.#.#.", "#.#.#.#.#.#", ".#.#.#.#.#.", "#.#.#.#.#.#",
             ".#.#.#.#.#.", "#.#.#.#.#.#", ".#.#.#.#.#.", "#.#.#.#.#.#", ".#.#.#.#.#."}),
       7},
      // A light 5 × 5 grid: five rows and five columns, each a run of five.
      {"rows and columns", Grid({".....", ".....", ".....", ".....", "....."}), 30},
      // Modules 58–69 dark in a line of 70: the run crosses from one 64-module word into the next.
      {"run across modules 63 and 64", checkerboardWithRow(70, 0, checkerRowDarkFrom(70, 58)), 10},
      {"run across modules 127 and 128", checkerboardWithRow(140, 0, checkerRowDarkFrom(140, 122)), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(penaltyRuns(c.grid.view()), c.score);
    EXPECT_EQ(penaltyRuns(c.grid.transposed().view()), c.score);
  }
}

TEST(MaskPenalty, EachOneColourSquareOfFourScoresThree) {
  struct Case {
    const char* name;
    Grid grid;
    int score;
  };
  const std::vector<Case> cases = {
      {"checkerboard", checkerboard(6), 0},
      {"one dark square", Grid({"##.", "##.", ".#."}), 3},
      // Overlapping squares each count: 3 × 3 of one colour holds four.
      {"all dark 3 x 3", Grid({"###", "###", "###"}), 12},
      {"light squares count too", Grid({"...#", "...#", "...#", "#.#."}), 12},
      {"mixed colours are no square", Grid({"#.", ".#"}), 0},
      {"square on modules 63 and 64", checkerboardWithDarkSquare(70, 63, 0), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(penaltyBlocks(c.grid.view()), c.score);
  }
}

TEST(MaskPenalty, FinderLikePatternsThroughTheWindow) {
  struct Case {
    const char* name;
    int size;
    std::string row;
    int score;
  };
  const std::vector<Case> cases = {
      {"four light then the pattern", 11, "....#.###.#", 40},
      // The window starts light, so a pattern at the start of a line already counts.
      {"pattern at the start of a line", 11, "#.###.#....", 40},
      {"pattern at the start, nothing after", 7, "#.###.#", 40},
      // Without the reset the window would match again four modules later.
      {"match resets the window", 15, "....#.###.#....", 40},
      // The reset leaves a dark module at the front that completes a second match.
      {"reset's dark modules complete a match", 22, "##.###.#.....###.#....", 80},
      // End of line: the last seven modules alone.
      {"pattern ending the line after dark", 11, "###.#.###.#", 40},
      {"pattern just before the end", 11, "##.#.###.#.", 0},
      // A match ends at module 11. At the end the window, not the line, is read: the reset's
      // last dark module and ".###.#" make the seven, though the line's own are "..###.#".
      {"end of line after a reset reads the window", 18, "##.###.#.....###.#", 80},
      // Seven modules fed after the reset: the window's last seven are the line's own.
      {"end of line seven modules after a reset", 19, "##.###.#....#.###.#", 80},
      {"three light are not enough", 14, "###...#.###.##", 0},
      {"no pattern", 11, "#.#.#.#.#.#", 0},
      // Light modules 56–59 and the pattern on 60–66, across the 64-module word boundary.
      {"pattern across modules 63 and 64", 80, std::string(60, '.') + "#.###.#" + std::string(13, '.'), 40},
      {"pattern across modules 127 and 128", 140, std::string(124, '.') + "#.###.#" + std::string(9, '.'), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.row.size(), static_cast<size_t>(c.size));
    const Grid grid = Grid::withRow(c.size, c.size / 2, c.row);
    EXPECT_EQ(penaltyFinderLike(grid.view()), c.score) << "in a row";
    EXPECT_EQ(penaltyFinderLike(grid.transposed().view()), c.score) << "in a column";
  }
}

// The window read module by module along every row and column, as the rule says it.
int finderLikeModuleByModule(const std::vector<std::string>& rows) {
  const std::size_t size = rows.size();
  const auto along = [size](auto dark) {
    int score = 0;
    unsigned window = 0;
    for (std::size_t i = 0; i < size; ++i) {
      window = ((window << 1) | (dark(i) ? 1u : 0u)) & 0x7FF;
      if (window == 0b00001011101 || window == 0b10111010000) {
        score += 40;
        window = 0b00011111111;
      } else if (i == size - 1 && (window & 0x7F) == 0b1011101) {
        score += 40;
      }
    }
    return score;
  };
  int score = 0;
  for (std::size_t k = 0; k < size; ++k) {
    score += along([&](std::size_t i) { return rows[k][i] == '#'; });
    score += along([&](std::size_t i) { return rows[i][k] == '#'; });
  }
  return score;
}

// Grids made of finder cores, light runs and single modules, so that matches crowd each other
// and the reset's dark modules make or spoil the next: in the rows, then, transposed, in the
// columns. Sizes on both sides of each 64-module word.
TEST(MaskPenalty, FinderLikeAsTheWindowReadsModuleByModule) {
  // ".###.#...." after a match completes the next one with the reset's last dark module.
  const std::string pieces[] = {"#.###.#", "....", "....", "#", ".", "##", "....", ".###.#...."};
  std::mt19937 random(11);
  for (const int size : {7, 11, 21, 25, 45, 63, 64, 65, 101, 128, 129, 177}) {
    for (int round = 0; round < 12; ++round) {
      std::vector<std::string> rows;
      for (int y = 0; y < size; ++y) {
        std::string row;
        while (row.size() < static_cast<std::size_t>(size)) row += pieces[random() % std::size(pieces)];
        rows.push_back(row.substr(0, static_cast<std::size_t>(size)));
      }
      SCOPED_TRACE(testing::Message() << "size " << size << ", round " << round);
      const Grid grid(rows);
      const int expected = finderLikeModuleByModule(rows);
      ASSERT_EQ(penaltyFinderLike(grid.view()), expected);
      ASSERT_EQ(penaltyFinderLike(grid.transposed().view()), expected);
    }
  }
}

TEST(MaskPenalty, BalanceInWholeNumberSteps) {
  struct Case {
    const char* name;
    int size;
    int dark;
    int score;
  };
  // T = 25: T div 2 = 12, T div 20 = 1. T = 441: T div 2 = 220, T div 20 = 22.
  const std::vector<Case> cases = {
      {"5 x 5 all light", 5, 0, 120},  {"5 x 5 balanced", 5, 12, 0},
      {"5 x 5 one over", 5, 13, 10},   {"5 x 5 all dark", 5, 25, 130},
      {"21 x 21 half", 21, 220, 0},    {"21 x 21 21 under", 21, 199, 0},
      {"21 x 21 22 under", 21, 198, 10}, {"21 x 21 22 over", 21, 242, 10},
      {"21 x 21 43 over", 21, 263, 10},  {"21 x 21 44 over", 21, 264, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(penaltyBalance(Grid::withDarkCount(c.size, c.dark).view()), c.score);
  }
}

TEST(MaskPenalty, TotalAddsTheFourRules) {
  struct Case {
    const char* name;
    Grid grid;
    int score;
  };
  const std::vector<Case> cases = {
      // Runs 10 × 3, sixteen squares × 3, no finder pattern, balance 120 (or 130 all dark).
      {"5 x 5 all light", Grid::withDarkCount(5, 0), 30 + 48 + 0 + 120},
      {"5 x 5 all dark", Grid::withDarkCount(5, 25), 30 + 48 + 0 + 130},
      // Runs at most 4, no squares, the finder row 40, dark 61 of 121: |60 − 61| div 6 = 0.
      {"checkerboard with a finder row", checkerboardWithRow(11, 5, "....#.###.#"), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskPenalty(c.grid.view()), c.score);
  }
}

}  // namespace
}  // namespace getid
