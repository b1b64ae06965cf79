/*
 * Reads finished label files back so that tests can compare what is on the page with what was
 * asked for. For PDFs the caller's LabelGrid gives each label's place, the millimetres become
 * pixels at the tool's resolution, and pdftoppm or pdftotext cuts out just that area to be
 * scanned, sampled or read. SVG files are walked by expat, whose callbacks share one SvgWalk. Exit
 * statuses are not looked at: a tool that is not installed yields empty output, which the callers
 * see as missing content.
 */
#include "label_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "test_support.h"

namespace getid::cli::test {
namespace {

namespace fs = std::filesystem;

// Single quotes keep spaces and dollar signs literal for the shell; the path itself must not
// contain a single quote.
std::string shellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Standard output of a shell command; standard error is dropped (zbarimg talks about D-Bus).
std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Reads until end of file, so output of any length and with NUL bytes is kept. The pclose after
  // it waits for the command, so an image the command writes is complete when this function
  // returns, as the rendering callers need.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Takes the first line that begins with `field` and skips the padding after it: "Pages:" on
// "Pages:    2" gives "2". The field must include its colon, or the colon would become part of the
// value.
std::string pdfinfoField(const std::filesystem::path& pdf, const std::string& field) {
  std::istringstream in(output("pdfinfo " + shellQuoted(pdf)));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return line.substr(line.find_first_not_of(' ', field.size()));
  return {};
}

// Passed to the handlers as expat's user data. `depth` counts the open elements, so the root is at
// 1 and its children at 2.
struct SvgWalk {
  int depth = 0;
  int drawingDepth = -1;  // depth of the page's <g>, once inside it
  bool defsSeen = false;
  SvgContent content;
};

void XMLCALL start(void* data, const XML_Char* name, const XML_Char**) {
  auto& walk = *static_cast<SvgWalk*>(data);
  const std::string element = name;
  // Raised before the tests below, so that `depth` is already that of the element being opened.
  ++walk.depth;
  if (walk.depth == 2 && element == "defs") walk.defsSeen = true;
  if (walk.depth == 2 && element == "g" && walk.defsSeen) walk.drawingDepth = walk.depth;
  // Only direct children of the drawing group count. In svg > g > g > path the inner group is at
  // depth 3 and counted, its path at depth 4 is not.
  if (walk.drawingDepth > 0 && walk.depth == walk.drawingDepth + 1) {
    if (element == "path") ++walk.content.paths;
    if (element == "g") ++walk.content.groups;
  }
}

void XMLCALL end(void* data, const XML_Char*) {
  auto& walk = *static_cast<SvgWalk*>(data);
  // Compared before the decrement, while `depth` still belongs to the element being closed. A
  // later top-level <g> would set drawingDepth again and add to the same counts.
  if (walk.depth == walk.drawingDepth) walk.drawingDepth = -1;
  --walk.depth;
}

}  // namespace

std::vector<std::string> qrCodesOfPdf(const std::filesystem::path& pdf, const LabelGrid& grid, std::size_t labels) {
  constexpr double kDpi = 300;
  // Cuts down to whole pixels: 30 mm is 354.33 pixels at 300 dpi and gives 354.
  const auto pixels = [](double mm) { return std::to_string(static_cast<long>(mm / 25.4 * kDpi)); };
  getid::test::TempDir crops;
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < labels; ++i) {
    const LabelPlace place = placeLabel(grid, i);
    // Page numbers in a LabelPlace start at 0, those of the poppler tools at 1.
    const std::string page = std::to_string(place.page + 1);
    // The square alone: the quiet zone a scanner needs must be the label's own.
    const fs::path crop = crops.path() / ("label-" + std::to_string(i));
    // -singlefile keeps a page number out of the file name, so the image is exactly the crop's
    // path plus ".png", the name zbarimg is given below.
    output("pdftoppm -r 300 -png -singlefile -f " + page + " -l " + page + " -x " + pixels(place.x) + " -y " +
           pixels(place.y) + " -W " + pixels(grid.qrSide) + " -H " + pixels(grid.qrSide) + " " +
           shellQuoted(pdf) + " " + shellQuoted(crop));
    // Several codes in one square are joined with "|", so an extra one shows up as a mismatch
    // instead of passing unnoticed. Symbols of other kinds are ignored, as only lines starting
    // with "QR-Code:" count.
    std::string found;
    std::istringstream in(output("zbarimg -q " + shellQuoted(crop.string() + ".png")));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("QR-Code:", 0) == 0) found += (found.empty() ? "" : "|") + line.substr(8);
    codes.push_back(found);
  }
  return codes;
}

std::vector<std::vector<int>> sampledModules(const std::filesystem::path& pdf, const LabelGrid& grid, std::size_t index,
                                             int modules) {
  constexpr double kDpi = 600;
  const auto pixels = [](double mm) { return static_cast<long>(mm / 25.4 * kDpi); };
  const LabelPlace place = placeLabel(grid, index);
  const std::string page = std::to_string(place.page + 1);
  getid::test::TempDir dir;
  const fs::path crop = dir.path() / "square";
  output("pdftoppm -gray -r 600 -singlefile -f " + page + " -l " + page + " -x " + std::to_string(pixels(place.x)) +
         " -y " + std::to_string(pixels(place.y)) + " -W " + std::to_string(pixels(grid.qrSide)) + " -H " +
         std::to_string(pixels(grid.qrSide)) + " " + shellQuoted(pdf) + " " + shellQuoted(crop));
  // Binary PGM: "P5", width, height, maximum, then one byte a pixel.
  std::istringstream in(getid::test::readFile(crop.string() + ".pgm"));
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  // Drops the single white space that ends the header. The extraction above leaves it in the
  // stream, and it would otherwise count as the first pixel and shift all the others.
  in.get();
  if (magic != "P5" || width <= 0 || height <= 0) return {};
  std::string grey((std::istreambuf_iterator<char>(in)), {});
  // A short image is refused here, so the indexing below stays inside the buffer.
  if (grey.size() < static_cast<std::size_t>(width) * height) return {};
  const double origin = place.x / 25.4 * kDpi - static_cast<double>(pixels(place.x));
  const double originY = place.y / 25.4 * kDpi - static_cast<double>(pixels(place.y));
  // Pixels per module, kept as a fraction so that rounding does not add up across the symbol: a 15
  // mm square of 33 modules has 354.33 / 33, about 10.74.
  const double step = grid.qrSide / 25.4 * kDpi / modules;
  std::vector<std::vector<int>> out(modules, std::vector<int>(modules));
  for (int row = 0; row < modules; ++row)
    for (int column = 0; column < modules; ++column) {
      const int x = std::clamp(static_cast<int>((column + 0.5) * step - origin), 0, width - 1);
      const int y = std::clamp(static_cast<int>((row + 0.5) * step - originY), 0, height - 1);
      // In a PGM 0 is black. Without the cast a signed char would turn a light 200 into -56 and
      // count it as dark.
      out[row][column] = static_cast<unsigned char>(grey[static_cast<std::size_t>(y) * width + x]) < 128;
    }
  return out;
}

std::vector<std::string> captionsOfPdf(const std::filesystem::path& pdf, const LabelGrid& grid, std::size_t labels) {
  constexpr double kDpi = 72;
  const auto pixels = [](double mm) { return std::to_string(static_cast<long>(mm / 25.4 * kDpi)); };
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < labels; ++i) {
    const LabelPlace place = placeLabel(grid, i);
    const std::string page = std::to_string(place.page + 1);
    // The cell's part under the square, half the gap wider on each side.
    std::istringstream in(output("pdftotext -r 72 -f " + page + " -l " + page + " -x " + pixels(place.x - kLabelGap / 2) +
                                 " -y " + pixels(place.y + grid.qrSide) + " -W " + pixels(grid.cellWidth + kLabelGap) +
                                 " -H " + pixels(grid.cellHeight - grid.qrSide + kLabelGap / 2) + " " +
                                 shellQuoted(pdf) + " -"));
    std::string caption;
    for (std::string line; std::getline(in, line);) {
      // For a line of nothing but spaces and form feeds the search finds no position and erase
      // clears the whole line, so the page-ending form feed adds no caption line.
      line.erase(0, line.find_first_not_of(" \f"));
      if (!line.empty()) caption += (caption.empty() ? "" : "\n") + line;
    }
    captions.push_back(caption);
  }
  return captions;
}

std::string textOfPdf(const std::filesystem::path& pdf) { return output("pdftotext " + shellQuoted(pdf) + " -"); }

int pagesOfPdf(const std::filesystem::path& pdf) {
  const std::string pages = pdfinfoField(pdf, "Pages:");
  return pages.empty() ? -1 : std::stoi(pages);
}

std::string pageSizeOfPdf(const std::filesystem::path& pdf) { return pdfinfoField(pdf, "Page size:"); }

SvgContent readSvg(const std::filesystem::path& svg) {
  const std::string bytes = getid::test::readFile(svg);
  SvgWalk walk;
  XML_Parser parser = XML_ParserCreate(nullptr);
  // The handlers cast this pointer back to SvgWalk, so it must point to one that outlives the
  // parse.
  XML_SetUserData(parser, &walk);
  XML_SetElementHandler(parser, start, end);
  // The last argument, 1, marks the bytes as the whole document, so an element left open is an
  // error and not a wait for more input.
  walk.content.wellFormed =
      !bytes.empty() && XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
  if (!walk.content.wellFormed) walk.content.error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return walk.content;
}

}  // namespace getid::cli::test
