#pragma once
// Reads label sheets back the way a printer and a scanner would: PDF pages rendered at 300 dpi
// and scanned for QR codes, the PDF's text, and an SVG file's elements.
#include <filesystem>
#include <string>
#include <vector>

#include "label_layout.h"

namespace getid::cli::test {

// What zbarimg reads in each label's square, cut out at 300 dpi (pdftoppm): one code
// per label, in label order; "" where it found none. (zbar misses codes on a page of many.)
std::vector<std::string> qrCodesOfPdf(const std::filesystem::path& pdf, const LabelGrid& grid, std::size_t labels);
// Label `index`'s square cut out at 600 dpi in grey and sampled at the centre of each of
// `modules` × `modules` cells: 1 for dark. Empty when it cannot be rendered.
std::vector<std::vector<int>> sampledModules(const std::filesystem::path& pdf, const LabelGrid& grid, std::size_t index,
                                             int modules);
// The text pdftotext finds under each label's square, in label order: its lines, without blank
// ones, joined by line feeds.
std::vector<std::string> captionsOfPdf(const std::filesystem::path& pdf, const LabelGrid& grid, std::size_t labels);
// The text pdftotext takes out, every page.
std::string textOfPdf(const std::filesystem::path& pdf);
// "Pages:" of pdfinfo; -1 when it cannot say.
int pagesOfPdf(const std::filesystem::path& pdf);
// pdfinfo's "Page size:" line, e.g. "612 x 792 pts (letter)".
std::string pageSizeOfPdf(const std::filesystem::path& pdf);

struct SvgContent {
  bool wellFormed = false;
  std::string error;  // expat's, when not well-formed
  // Children of the page's drawing group (the <g> after <defs>): paths and groups.
  int paths = 0, groups = 0;
};
SvgContent readSvg(const std::filesystem::path& svg);

}  // namespace getid::cli::test
