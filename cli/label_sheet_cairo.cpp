// Label sheets through cairo: PDF with every page, SVG one page per file. Text goes through
// cairo's fontconfig fonts; the QR modules are filled rectangles, so they stay sharp.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "label_sheet.h"
#include "output_format.h"
#include "qr_symbol.h"
#include "save_file.h"

namespace getid::cli {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr int kQuietZone = 4;  // modules of light on every side, as the standard asks

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// cairo writes into memory; the file is written once the document is complete.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Each run of dark modules in a row is one rectangle, all filled as one path: no seams.
void drawSymbol(cairo_t* cr, const QrSymbol& symbol, double x, double y, double side) {
  const double module = side / (symbol.size + 2 * kQuietZone);
  for (int row = 0; row < symbol.size; ++row) {
    for (int column = 0; column < symbol.size;) {
      if (!symbol.isDark(column, row)) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < symbol.size && symbol.isDark(column, row)) ++column;
      cairo_rectangle(cr, x + (kQuietZone + start) * module, y + (kQuietZone + row) * module,
                      (column - start) * module, module);
    }
  }
  cairo_fill(cr);
}

struct Glyphs {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
};

// Appends `line` centred across [left, left + width] on `baseline`, with its clusters, so a PDF
// reader can take the text back out.
void appendLine(cairo_scaled_font_t* font, std::string_view line, double left, double width, double baseline,
                Glyphs& out) {
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(font, std::string(line).c_str(), &extents);
  cairo_glyph_t* glyphs = nullptr;
  cairo_text_cluster_t* clusters = nullptr;
  int glyphCount = 0, clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  if (cairo_scaled_font_text_to_glyphs(font, left + (width - extents.x_advance) / 2, baseline, line.data(),
                                       static_cast<int>(line.size()), &glyphs, &glyphCount, &clusters,
                                       &clusterCount, &flags) != CAIRO_STATUS_SUCCESS)
    return;
  if (!out.text.empty()) {
    out.text += ' ';
    out.clusters.push_back({1, 0});  // the space between the lines has no glyph of its own
  }
  out.glyphs.insert(out.glyphs.end(), glyphs, glyphs + glyphCount);
  out.clusters.insert(out.clusters.end(), clusters, clusters + clusterCount);
  out.text += line;
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
}

// Node ID and address under the QR code, in one glyph run (one group in SVG). A line wider than
// the code sets both smaller.
void drawCaption(cairo_t* cr, const LabelGrid& grid, double x, double y, const Label& label) {
  // A device's bytes may be anything; the escaped form is valid UTF-8 without control characters.
  const std::string lines[2] = {escapeTextField(label.nodeId), escapeTextField(label.address)};
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, grid.fontSize);
  double widest = 0;
  for (const std::string& line : lines) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    widest = std::max(widest, extents.x_advance);
  }
  if (widest > grid.qrSide) cairo_set_font_size(cr, grid.fontSize * grid.qrSide / widest);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  Glyphs run;
  appendLine(font, lines[0], x, grid.qrSide, y + grid.firstBaseline, run);
  appendLine(font, lines[1], x, grid.qrSide, y + grid.secondBaseline, run);
  cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()), run.glyphs.data(),
                         static_cast<int>(run.glyphs.size()), run.clusters.data(),
                         static_cast<int>(run.clusters.size()), cairo_text_cluster_flags_t{});
}

std::expected<void, Error> drawPage(cairo_t* cr, const LabelGrid& grid, std::span<const Label> labels,
                                    std::span<const QrSymbol> symbols, std::size_t page) {
  for (std::size_t i = page * grid.perPage(); i < std::min(labels.size(), (page + 1) * grid.perPage()); ++i) {
    const LabelPlace place = placeLabel(grid, i);
    drawSymbol(cr, symbols[i], place.x, place.y, grid.qrSide);
    drawCaption(cr, grid, place.x, place.y, labels[i]);
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return std::unexpected(Error{std::string("drawing the labels failed: ") + cairo_status_to_string(cairo_status(cr))});
  return {};
}

// Millimetres as the drawing unit, black on the page's own white.
Context contextFor(cairo_surface_t* surface) {
  Context cr(cairo_create(surface), &cairo_destroy);
  cairo_scale(cr.get(), kPointsPerMm, kPointsPerMm);
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  return cr;
}

std::expected<void, Error> finish(cairo_surface_t* surface) {
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return std::unexpected(
        Error{std::string("writing the labels failed: ") + cairo_status_to_string(cairo_surface_status(surface))});
  return {};
}

std::expected<void, Error> writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  auto file = SaveFile::open(path);
  if (!file) return std::unexpected(file.error());
  auto written = file->write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  auto closed = file->close();
  return written ? closed : written;
}

// Page 2 of labels.svg is labels-2.svg, in the same folder.
std::filesystem::path svgPage(const std::filesystem::path& file, std::size_t page) {
  if (page == 0) return file;
  std::filesystem::path name = file.stem();
  name += "-" + std::to_string(page + 1);
  name += file.extension();
  return file.parent_path() / name;
}

}  // namespace

bool labelSheetsAvailable() { return true; }

std::expected<std::vector<std::filesystem::path>, Error> writeLabelSheets(const std::filesystem::path& file,
                                                                          std::span<const Label> labels,
                                                                          const LabelSheetSettings& settings) {
  const LabelGrid grid = labelGrid(settings.page, settings.labelSize);
  std::vector<QrSymbol> symbols;
  for (const Label& label : labels) {
    auto symbol = makeQrSymbol(label.qrText);
    if (!symbol) return std::unexpected(Error{"Failed to generate QR code: " + symbol.error().message});
    symbols.push_back(std::move(*symbol));
  }
  const double width = grid.page.width * kPointsPerMm, height = grid.page.height * kPointsPerMm;
  const std::size_t pages = pagesFor(grid, labels.size());

  std::vector<std::pair<std::filesystem::path, std::string>> documents;
  if (labelFormatOf(file) == LabelFormat::Svg) {
    for (std::size_t page = 0; page < pages; ++page) {
      std::string bytes;
      Surface surface(cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height), &cairo_surface_destroy);
      {
        const Context cr = contextFor(surface.get());
        if (auto drawn = drawPage(cr.get(), grid, labels, symbols, page); !drawn) return std::unexpected(drawn.error());
      }
      if (auto done = finish(surface.get()); !done) return std::unexpected(done.error());
      documents.emplace_back(svgPage(file, page), std::move(bytes));
    }
  } else {
    std::string bytes;
    Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height), &cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Node ID labels");
    {
      const Context cr = contextFor(surface.get());
      for (std::size_t page = 0; page < pages; ++page) {
        if (auto drawn = drawPage(cr.get(), grid, labels, symbols, page); !drawn) return std::unexpected(drawn.error());
        cairo_show_page(cr.get());
      }
    }
    if (auto done = finish(surface.get()); !done) return std::unexpected(done.error());
    documents.emplace_back(file, std::move(bytes));
  }

  std::vector<std::filesystem::path> written;
  for (const auto& [path, bytes] : documents) {
    if (auto done = writeBytes(path, bytes); !done) return std::unexpected(done.error());
    written.push_back(path);
  }
  return written;
}

}  // namespace getid::cli
