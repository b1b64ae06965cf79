// Label sheets read back: rendered at 300 dpi every QR code scans to its text, and the text
// under it is the node ID and the address.
#include "label_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "label_reader.h"
#include "qr_symbol.h"
#include "test_support.h"

namespace getid::cli {
namespace {

namespace fs = std::filesystem;

std::vector<Label> labelsFor(int count) {
  std::vector<Label> labels;
  for (int i = 1; i <= count; ++i) {
    const std::string nodeId = "LBL-" + std::to_string(1000 + i);
    // Numeric, byte and URL texts: different segment modes and versions.
    const std::string qrText = i % 3 == 0   ? std::to_string(900000 + i)
                               : i % 3 == 1 ? nodeId
                                            : "https://bind.example.com/bind?device_id=" + nodeId;
    labels.push_back({nodeId, "10.44." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), qrText});
  }
  return labels;
}

// The expected answer of qrCodesOfPdf, which also gives one text per label in label order.
std::vector<std::string> qrTexts(const std::vector<Label>& labels) {
  std::vector<std::string> texts;
  for (const Label& label : labels) texts.push_back(label.qrText);
  return texts;
}

TEST(LabelSheet, EveryCodeScansAndEveryCaptionReadsBackFromThePdf) {
  struct Case {
    PageSize page;
    int labelSize;
    int labels;
    int pages;
    const char* pageSize;
  };
  // The label counts sit around the page capacity. A4 holds 5 × 6 = 30 labels of 30 mm and 10 × 11
  // = 110 of 15 mm, so 31 and 111 each put a single label on a second page. At 100 mm two fit on a
  // page, and five labels need three.
  const std::vector<Case> cases = {
      {PageSize::A4, 30, 31, 2, "595.276 x 841.89 pts (A4)"},
      {PageSize::Letter, 15, 12, 1, "612 x 792 pts (letter)"},
      {PageSize::A4, 15, 111, 2, "595.276 x 841.89 pts (A4)"},
      {PageSize::Letter, 100, 5, 3, "612 x 792 pts (letter)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.labels << " labels of " << c.labelSize << " mm");
    getid::test::TempDir dir;
    const fs::path pdf = dir.path() / "labels.pdf";
    const std::vector<Label> labels = labelsFor(c.labels);
    const auto written = writeLabelSheets(pdf, labels, {c.page, c.labelSize});
    // Stops this test here, since the checks below would read a file that was not written.
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(*written, std::vector<fs::path>{pdf});
    EXPECT_EQ(test::pagesOfPdf(pdf), c.pages);
    EXPECT_EQ(test::pageSizeOfPdf(pdf), c.pageSize);
    // The grid must be built from the same page and label size as the sheet, because the reader
    // cuts out the squares where this grid says they are.
    EXPECT_EQ(test::qrCodesOfPdf(pdf, labelGrid(c.page, c.labelSize), labels.size()), qrTexts(labels));
    std::vector<std::string> captions;
    // Built the way captionsOfPdf joins what it reads: node ID, line feed, address.
    for (const Label& label : labels) captions.push_back(label.nodeId + "\n" + label.address);
    EXPECT_EQ(test::captionsOfPdf(pdf, labelGrid(c.page, c.labelSize), labels.size()), captions);
  }
}

// Module by module the symbol, with four light modules around it: the rectangles land where
// they belong at any size.
TEST(LabelSheet, TheSquareIsTheSymbolInsideItsQuietZone) {
  for (const int size : {15, 37, 100}) {
    SCOPED_TRACE(size);
    getid::test::TempDir dir;
    const fs::path pdf = dir.path() / "one.pdf";
    const std::vector<Label> labels = labelsFor(2);
    ASSERT_TRUE(writeLabelSheets(pdf, labels, {PageSize::A4, size}));
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Encoded again from the label's text, so the comparison relies on the sheet drawing the
      // very symbol makeQrSymbol returns for it. The result is dereferenced unchecked, so the text
      // must fit into a symbol.
      const QrSymbol symbol = *makeQrSymbol(labels[i].qrText);
      // Four light modules on each side: a symbol of 21 modules becomes a square of 29, with the
      // symbol in rows and columns 4 to 24.
      const int modules = symbol.size + 8;
      // Starts all zero, which is light, so the quiet zone needs no filling; only the symbol's own
      // cells are set. The outer index is the row, y, as in sampledModules.
      std::vector<std::vector<int>> expected(modules, std::vector<int>(modules));
      for (int y = 0; y < symbol.size; ++y)
        for (int x = 0; x < symbol.size; ++x) expected[y + 4][x + 4] = symbol.isDark(x, y);
      EXPECT_EQ(test::sampledModules(pdf, labelGrid(PageSize::A4, size), i, modules), expected);
    }
  }
}

TEST(LabelSheet, LongAndAwkwardCaptionsStayReadable) {
  getid::test::TempDir dir;
  // The upper-case ending shows that writing, too, accepts the format in either case.
  const fs::path pdf = dir.path() / "odd.PDF";
  // The first ID puts 38 characters under a code only 15 mm wide. The second has a real tab, which
  // must come back unchanged from the QR code, while the caption shows a backslash and a "t" in
  // its place.
  const std::vector<Label> labels = {
      {"A-VERY-LONG-NODE-IDENTIFIER-0123456789", "fd00::1234:5678:9abc", "A-VERY-LONG-NODE-IDENTIFIER-0123456789"},
      {"TAB\tID", "10.0.0.1", "TAB\tID"},
  };
  const auto written = writeLabelSheets(pdf, labels, {PageSize::A4, 15});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(test::qrCodesOfPdf(pdf, labelGrid(PageSize::A4, 15), labels.size()), qrTexts(labels));
  // Set smaller to fit the code's width, yet whole; a control character as its escape.
  EXPECT_EQ(test::captionsOfPdf(pdf, labelGrid(PageSize::A4, 15), labels.size()),
            (std::vector<std::string>{"A-VERY-LONG-NODE-IDENTIFIER-0123456789\nfd00::1234:5678:9abc", "TAB\\tID\n10.0.0.1"}));
}

TEST(LabelSheet, SvgHoldsOnePageAFileAndOneCodeAndCaptionPerLabel) {
  getid::test::TempDir dir;
  const std::vector<Label> labels = labelsFor(5);
  const auto written = writeLabelSheets(dir.path() / "sheet.svg", labels, {PageSize::A4, 100});  // 2 a page
  ASSERT_TRUE(written) << written.error().message;
  // The first file keeps the given name and later pages are numbered from 2. The size has to be
  // settled here, because the loop below uses it to index the three entries of perFile.
  ASSERT_EQ(*written, (std::vector<fs::path>{dir.path() / "sheet.svg", dir.path() / "sheet-2.svg",
                                             dir.path() / "sheet-3.svg"}));
  // Five labels at two a page leave one for the last file.
  const int perFile[] = {2, 2, 1};
  for (std::size_t i = 0; i < written->size(); ++i) {
    SCOPED_TRACE((*written)[i].string());
    const test::SvgContent svg = test::readSvg((*written)[i]);
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    EXPECT_EQ(svg.paths, perFile[i]);   // the modules of one code, as one path
    EXPECT_EQ(svg.groups, perFile[i]);  // the glyphs of its two lines
  }
  // Counts the entries of the folder itself, so a leftover temporary file would fail the test.
  EXPECT_EQ(getid::test::entriesOf(dir.path()).size(), 3u);
}

TEST(LabelSheet, AFolderThatIsMissingIsTheError) {
  getid::test::TempDir dir;
  // The "missing" folder is not created beforehand, and the expected error shows that the writer
  // does not create it either.
  const fs::path pdf = dir.path() / "missing" / "labels.pdf";
  const auto written = writeLabelSheets(pdf, labelsFor(1), {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "open " + pdf.generic_string() + ": No such file or directory");
}

TEST(LabelSheet, FileNamesEndInPdfOrSvg) {
  struct Case {
    const char* name;
    std::optional<LabelFormat> format;
  };
  // Only the last ending counts, in either case, so "a.pdf.txt" has no format. ".pdf" is a bare
  // name without an ending, and "dir.svg/" ends in a separator and so names no file.
  for (const Case& c : {Case{"a.pdf", LabelFormat::Pdf}, {"dir/B.PDF", LabelFormat::Pdf}, {"c.Svg", LabelFormat::Svg},
                        {"labels", std::nullopt}, {"a.png", std::nullopt}, {".pdf", std::nullopt},
                        {"a.pdf.txt", std::nullopt}, {"dir.svg/", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labelFormatOf(c.name), c.format);
  }
}

}  // namespace
}  // namespace getid::cli
