// A build without cairo (the Windows cross build): no label sheets.
#include "label_sheet.h"

namespace getid::cli {

bool labelSheetsAvailable() { return false; }

std::expected<std::vector<std::filesystem::path>, Error> writeLabelSheets(const std::filesystem::path&,
                                                                          std::span<const Label>,
                                                                          const LabelSheetSettings&) {
  return std::unexpected(Error{"labels are not available in this build"});
}

}  // namespace getid::cli
