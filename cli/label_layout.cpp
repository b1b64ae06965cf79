#include "label_layout.h"

#include <algorithm>

namespace getid::cli {

PageDimensions pageDimensions(PageSize page) {
  return page == PageSize::A4 ? PageDimensions{210, 297} : PageDimensions{215.9, 279.4};
}

LabelGrid labelGrid(PageSize page, double labelSize) {
  LabelGrid grid;
  grid.page = pageDimensions(page);
  grid.qrSide = labelSize;
  // Readable at arm's length on the smallest label, not shouting on the largest.
  grid.fontSize = std::clamp(labelSize * 0.09, 2.2, 4.0);
  const double line = grid.fontSize * 1.3;
  // The quiet zone above already separates the first line from the modules.
  grid.firstBaseline = labelSize + line * 0.8;
  grid.secondBaseline = grid.firstBaseline + line;
  grid.cellWidth = labelSize;
  grid.cellHeight = grid.secondBaseline + line * 0.4;
  const auto fit = [](double room, double cell) {
    return std::max(1, static_cast<int>((room - 2 * kPageMargin + kLabelGap) / (cell + kLabelGap)));
  };
  grid.columns = fit(grid.page.width, grid.cellWidth);
  grid.rows = fit(grid.page.height, grid.cellHeight);
  const double gridWidth = grid.columns * grid.cellWidth + (grid.columns - 1) * kLabelGap;
  grid.left = (grid.page.width - gridWidth) / 2;
  grid.top = kPageMargin;
  return grid;
}

LabelPlace placeLabel(const LabelGrid& grid, std::size_t index) {
  const std::size_t onPage = index % grid.perPage();
  const auto column = static_cast<double>(onPage % grid.columns), row = static_cast<double>(onPage / grid.columns);
  return {index / grid.perPage(), grid.left + column * (grid.cellWidth + kLabelGap),
          grid.top + row * (grid.cellHeight + kLabelGap)};
}

std::size_t pagesFor(const LabelGrid& grid, std::size_t labels) {
  return (labels + grid.perPage() - 1) / grid.perPage();
}

}  // namespace getid::cli
