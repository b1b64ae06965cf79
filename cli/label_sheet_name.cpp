#include "label_sheet.h"

namespace getid::cli {

std::optional<LabelFormat> labelFormatOf(const std::filesystem::path& file) {
  // UTF-8, so a name the ANSI code page cannot hold is no exception on Windows.
  std::u8string extension = file.extension().u8string();
  for (char8_t& c : extension) c = static_cast<char8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (file.stem().empty()) return std::nullopt;
  if (extension == u8".pdf") return LabelFormat::Pdf;
  if (extension == u8".svg") return LabelFormat::Svg;
  return std::nullopt;
}

}  // namespace getid::cli
