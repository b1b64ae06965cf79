#pragma once
// Where label sheets put each label: a grid of equal cells on A4 or Letter, in millimetres from
// the page's top left corner.
#include <cstddef>

namespace getid::cli {

enum class PageSize { A4, Letter };

inline constexpr int kDefaultLabelSize = 30;  // mm, the side of the QR code with its quiet zone
inline constexpr int kSmallestLabelSize = 15;
inline constexpr int kLargestLabelSize = 100;
inline constexpr double kPageMargin = 10;  // mm on every side, inside what printers can reach
inline constexpr double kLabelGap = 4;     // mm between cells, room to cut

struct PageDimensions {
  double width = 0, height = 0;
};
PageDimensions pageDimensions(PageSize page);

// One label: the QR code's square, then two lines of text (node ID, address) under it.
struct LabelGrid {
  PageDimensions page;
  double qrSide = 0;      // = the label size
  double fontSize = 0;    // em size of the text, at most this (a long line is set smaller)
  double firstBaseline = 0, secondBaseline = 0;  // below the label's top
  double cellWidth = 0, cellHeight = 0;
  int columns = 0, rows = 0;
  double left = 0, top = 0;  // the first cell's corner; the grid is centred across the page
  std::size_t perPage() const { return static_cast<std::size_t>(columns) * rows; }
};

// labelSize within kSmallestLabelSize..kLargestLabelSize; each page fits at least one cell.
LabelGrid labelGrid(PageSize page, double labelSize);

struct LabelPlace {
  std::size_t page = 0;  // from 0
  double x = 0, y = 0;   // the cell's top left corner
};

// Row by row, pages one after another.
LabelPlace placeLabel(const LabelGrid& grid, std::size_t index);
std::size_t pagesFor(const LabelGrid& grid, std::size_t labels);

}  // namespace getid::cli
