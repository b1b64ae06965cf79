#include "label_sheet.h"

#include "ascii.h"

namespace getid::cli {

std::optional<LabelFormat> labelFormatOf(const std::filesystem::path& file) {
  // UTF-8, so a name the ANSI code page cannot hold is no exception on Windows.
  const std::u8string name = file.extension().u8string();
  const std::string_view extension(reinterpret_cast<const char*>(name.data()), name.size());
  if (file.stem().empty()) return std::nullopt;
  if (equalsIgnoringAsciiCase(extension, ".pdf")) return LabelFormat::Pdf;
  if (equalsIgnoringAsciiCase(extension, ".svg")) return LabelFormat::Svg;
  return std::nullopt;
}

}  // namespace getid::cli
