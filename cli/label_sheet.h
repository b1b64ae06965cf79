#pragma once
// --labels FILE.pdf|FILE.svg: printable sheets of the found devices' QR codes, each with its
// node ID and address under it.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "error.h"
#include "label_layout.h"

namespace getid::cli {

struct Label {
  std::string nodeId, address, qrText;
};

struct LabelSheetSettings {
  PageSize page = PageSize::A4;
  int labelSize = kDefaultLabelSize;  // mm
};

// False when this build has no label sheets (no cairo): --labels is then a usage error.
bool labelSheetsAvailable();

// The file is PDF or SVG by its extension (.pdf, .svg, any case). A PDF holds every page; SVG
// has no pages, so page 2 on goes to <stem>-2.svg, <stem>-3.svg ... beside it. The QR modules
// are rectangles from our own symbol, exact at any print size. Returns the files written.
std::expected<std::vector<std::filesystem::path>, Error> writeLabelSheets(const std::filesystem::path& file,
                                                                          std::span<const Label> labels,
                                                                          const LabelSheetSettings& settings);

enum class LabelFormat { Pdf, Svg };

// By the name's ending, .pdf or .svg in any case; nullopt for any other name.
std::optional<LabelFormat> labelFormatOf(const std::filesystem::path& file);

}  // namespace getid::cli
