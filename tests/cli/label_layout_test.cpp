/*
 * Checks the arithmetic that lays labels out on pages. labelGrid derives columns, rows and
 * baselines from a page and a label size, placeLabel turns a label's index into a page and a
 * position, and pagesFor counts the pages. The first test shows that each grid fits its page and
 * could not hold more; the second follows indexes over row and page ends. Lengths are doubles in
 * millimetres, hence the 1e-9 allowance.
 */
#include "label_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace getid::cli {
namespace {

TEST(LabelLayout, GridsOnA4AndLetter) {
  struct Case {
    PageSize page;
    double labelSize;
    int columns, rows;
  };
  const std::vector<Case> cases = {
      {PageSize::A4, 15, 10, 11},    {PageSize::Letter, 15, 10, 10}, {PageSize::A4, 30, 5, 6},
      {PageSize::Letter, 30, 5, 6},  {PageSize::A4, 50, 3, 4},       {PageSize::Letter, 50, 3, 4},
      {PageSize::A4, 100, 1, 2},     {PageSize::Letter, 100, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.page == PageSize::A4 ? "A4 " : "Letter ") << c.labelSize << " mm");
    const LabelGrid grid = labelGrid(c.page, c.labelSize);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.perPage(), static_cast<std::size_t>(c.columns * c.rows));
    EXPECT_EQ(grid.cellWidth, c.labelSize);
    // The two lines of text sit under the code, inside the cell.
    EXPECT_GT(grid.firstBaseline - grid.fontSize * 0.75, grid.qrSide);
    // Less than one font size between the baselines would let the two lines run into each other.
    EXPECT_GT(grid.secondBaseline, grid.firstBaseline + grid.fontSize);
    EXPECT_LT(grid.secondBaseline, grid.cellHeight);

    // Every cell inside the margins, none touching the next, and no room for another row or
    // column.
    const PageDimensions page = pageDimensions(c.page);
    // The far edges of the grid, gathered over all cells; the checks after the loop use them for
    // fit, fullness and centring.
    double right = 0, bottom = 0;
    for (std::size_t i = 0; i < grid.perPage(); ++i) {
      const LabelPlace place = placeLabel(grid, i);
      EXPECT_EQ(place.page, 0u);
      EXPECT_GE(place.x, kPageMargin - 1e-9);
      EXPECT_GE(place.y, kPageMargin - 1e-9);
      right = std::max(right, place.x + grid.cellWidth);
      bottom = std::max(bottom, place.y + grid.cellHeight);
      // The first cell of a row is skipped because its predecessor ends the row before; for i = 0,
      // i - 1 would wrap around.
      if (i % grid.columns != 0) EXPECT_NEAR(place.x - placeLabel(grid, i - 1).x, grid.cellWidth + kLabelGap, 1e-9);
    }
    EXPECT_LE(right, page.width - kPageMargin + 1e-9);
    EXPECT_LE(bottom, page.height - kPageMargin + 1e-9);
    // Adding one more gap and cell must cross the margin, which catches a column count that is too
    // low.
    EXPECT_GT(right + kLabelGap + grid.cellWidth, page.width - kPageMargin);
    EXPECT_GT(bottom + kLabelGap + grid.cellHeight, page.height - kPageMargin);
    // Centred across the page.
    EXPECT_NEAR(placeLabel(grid, 0).x, page.width - right, 1e-9);
  }
}

TEST(LabelLayout, PagesBreakAfterAFullGrid) {
  const LabelGrid grid = labelGrid(PageSize::A4, 30);  // 5 × 6
  struct Case {
    std::size_t index, page;
    int column, row;
  };
  // A page holds 30 cells. Index 65 leaves 65 - 60 = 5 on page 2, which is column 0 of row 1.
  for (const Case& c : {Case{0, 0, 0, 0}, {4, 0, 4, 0}, {5, 0, 0, 1}, {29, 0, 4, 5}, {30, 1, 0, 0}, {31, 1, 1, 0},
                        {65, 2, 0, 1}}) {
    SCOPED_TRACE(c.index);
    const LabelPlace place = placeLabel(grid, c.index);
    EXPECT_EQ(place.page, c.page);
    EXPECT_NEAR(place.x, placeLabel(grid, 0).x + c.column * (grid.cellWidth + kLabelGap), 1e-9);
    EXPECT_NEAR(place.y, kPageMargin + c.row * (grid.cellHeight + kLabelGap), 1e-9);
  }
  struct Count {
    std::size_t labels, pages;
  };
  // Rounds up, so 31 labels take 2 pages, while no labels take no page.
  for (const Count c : {Count{0, 0}, {1, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}}) {
    SCOPED_TRACE(c.labels);
    EXPECT_EQ(pagesFor(grid, c.labels), c.pages);
  }
}

}  // namespace
}  // namespace getid::cli
