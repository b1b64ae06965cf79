// getid-cli --labels against fake devices on private addresses of the test network namespace.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fake_device.h"
#include "label_layout.h"
#include "label_reader.h"
#include "test_support.h"

namespace getid::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using tools::FakeDevice;

// Splits at newlines. Text ending in a newline gives no empty last element, and empty text gives
// an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class CliLabels : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no lookup starts outside the
    // namespace.
    ASSERT_TRUE(getid::test::inTestNetns()) << "not inside the test network namespace (GETID_IN_NETNS=1)";
    // Two OEMs: a plain node ID and a URL as the QR text.
    for (int i = 1; i <= 5; ++i) {
      const std::string address = "10.200.20." + std::to_string(i);
      auto fake = std::make_unique<FakeDevice>(address);
      // Odd numbers give a plain node ID as the code and even ones a URL; expectedCodes has to
      // follow the same alternation.
      fake->setScenario(tools::standardDevice("LABEL-NODE-0" + std::to_string(i), i % 2 ? "X" : "Tolvane"));
      devices_.push_back(std::move(fake));
    }
  }

  // Both variables are set because an inherited XDG_DATA_HOME would otherwise still point at the
  // real user's data folder.
  CliRun cli(std::vector<std::string> args) {
    return test::runCli(test::CliInvocation{std::move(args), {},
                                            {"HOME=" + home_.path().string(),
                                             "XDG_DATA_HOME=" + (home_.path() / "share").string()}});
  }

  // The addresses with a device, a silent one between them and a public one: as typed.
  std::vector<std::string> inputs() const {
    return {"10.200.20.1", "10.200.20.2", "10.200.20.9", "8.8.8.8", " 10.200.20.3", "10.200.20.4-5"};
  }
  // In the order of inputs(), because the tests compare whole vectors and not sets.
  const std::vector<std::string> expectedCodes = {
      "LABEL-NODE-01", "https://bind.tolvane.com/antbind?device_id=LABEL-NODE-02", "LABEL-NODE-03",
      "https://bind.tolvane.com/antbind?device_id=LABEL-NODE-04", "LABEL-NODE-05"};

  getid::test::TempDir dir_;

 private:
  getid::test::TempDir home_;
  std::vector<std::unique_ptr<FakeDevice>> devices_;
};

// Runs the batch once without --labels as the baseline, then once per set of options: standard
// output must stay identical while the sheet is read back and compared with the grid that
// labelGrid computes for that page and label size.
TEST_F(CliLabels, APdfOfEveryFoundDeviceAndTheSameLines) {
  const CliRun plain = cli(inputs());
  struct Case {
    std::vector<std::string> options;
    PageSize page;
    int labelSize;
    int pages;
    std::string pageSize;
  };
  // The first case relies on the defaults, A4 and 30 mm; the others cover both spellings, "--page
  // letter" and "--page=a4". Five labels of 100 mm on three pages means two to a page: 2 + 2 + 1.
  const std::vector<Case> cases = {
      {{}, PageSize::A4, 30, 1, "595.276 x 841.89 pts (A4)"},
      {{"--page", "letter", "--label-size", "100"}, PageSize::Letter, 100, 3, "612 x 792 pts (letter)"},
      {{"--label-size=15", "--page=a4"}, PageSize::A4, 15, 1, "595.276 x 841.89 pts (A4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labelSize);
    // The label size differs in each case, so no sheet overwrites that of an earlier case.
    const fs::path pdf = dir_.path() / ("sheet-" + std::to_string(c.labelSize) + ".pdf");
    std::vector<std::string> args = {"--labels", pdf.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const auto& input : inputs()) args.push_back(input);
    const CliRun run = cli(args);
    EXPECT_EQ(run.exitCode, 1);  // two inputs failed
    EXPECT_EQ(run.out, plain.out);
    // Only the last line of standard error is compared, so messages about the failed inputs may
    // come before it. The wording switches between "page" and "pages".
    EXPECT_EQ(lines(run.err).back(), "getid-cli: 5 labels on " + std::to_string(c.pages) +
                                         (c.pages == 1 ? " page: " : " pages: ") + pdf.generic_string());
    EXPECT_EQ(test::pagesOfPdf(pdf), c.pages);
    EXPECT_EQ(test::pageSizeOfPdf(pdf), c.pageSize);
    // In input order, each at its place in the grid.
    EXPECT_EQ(test::qrCodesOfPdf(pdf, labelGrid(c.page, c.labelSize), 5), expectedCodes);
    std::vector<std::string> captions;
    // The caption is the node ID and then the address, also for the devices whose code holds a
    // URL.
    for (int i = 1; i <= 5; ++i) captions.push_back("LABEL-NODE-0" + std::to_string(i) + "\n10.200.20." + std::to_string(i));
    EXPECT_EQ(test::captionsOfPdf(pdf, labelGrid(c.page, c.labelSize), 5), captions);
    EXPECT_EQ(test::textOfPdf(pdf).find("10.200.20.9"), std::string::npos);
  }
}

// The inputs are those of the PDF test, two of them failing, yet with --found-only and --quiet the
// run must end with 0, print five lines and leave standard error empty.
TEST_F(CliLabels, AnSvgSheetWithOneCodeAndCaptionPerDevice) {
  const fs::path svg = dir_.path() / "sheet.svg";
  std::vector<std::string> args = {"--found-only", "--quiet", "--labels", svg.string()};
  for (const auto& input : inputs()) args.push_back(input);
  const CliRun run = cli(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(lines(run.out).size(), 5u);
  EXPECT_EQ(run.err, "");
  const test::SvgContent content = test::readSvg(svg);
  ASSERT_TRUE(content.wellFormed) << content.error;
  EXPECT_EQ(content.paths, 5);
  EXPECT_EQ(content.groups, 5);
  // The sheet is the only entry, so nothing temporary stays beside it.
  EXPECT_EQ(getid::test::entriesOf(dir_.path()).size(), 1u);
}

// Two ways to end without a sheet: nothing to print, and a file that can't be opened. Both give
// exit code 1 and a last line that names --labels.
TEST_F(CliLabels, NoDeviceFoundWritesNoSheet) {
  const fs::path pdf = dir_.path() / "none.pdf";
  const CliRun run = cli({"--labels", pdf.string(), "10.200.20.9"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(lines(run.err).back(), "getid-cli: --labels: no device found, no labels written");
  EXPECT_FALSE(fs::exists(pdf));

  // The folder "missing" is never created, which makes the open fail although the device answers.
  const fs::path blocked = dir_.path() / "missing" / "labels.pdf";
  const CliRun failed = cli({"--labels", blocked.string(), "10.200.20.1"});
  EXPECT_EQ(failed.exitCode, 1);  // the lookup succeeded, the sheet did not
  EXPECT_EQ(lines(failed.err).back(),
            "getid-cli: --labels: open " + blocked.generic_string() + ": No such file or directory");
}

// Usage errors give exit code 2, unlike the 1 of a failed lookup or sheet, and leave standard
// output empty.
TEST_F(CliLabels, WrongValuesAreUsageErrorsBeforeAnyLookup) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // 14 and 101 lie just outside the accepted range of 15 to 100. "030" and "30.5" are refused for
  // their form, not their size, and "A4" because page names are case-sensitive.
  const std::vector<Case> cases = {
      {{"--labels", "out.png", "10.200.20.1"}, "getid-cli: --labels: 'out.png' is not a file name ending in .pdf or .svg"},
      {{"--labels=", "10.200.20.1"}, "getid-cli: --labels: '' is not a file name ending in .pdf or .svg"},
      {{"--labels", "a.pdf", "--page", "a5", "10.200.20.1"}, "getid-cli: --page: 'a5' is not one of a4, letter"},
      {{"--labels", "a.pdf", "--page=A4", "10.200.20.1"}, "getid-cli: --page: 'A4' is not one of a4, letter"},
      {{"--labels", "a.pdf", "--label-size", "14", "10.200.20.1"},
       "getid-cli: --label-size: '14' is not a whole number of millimetres from 15 to 100"},
      {{"--labels", "a.pdf", "--label-size", "101", "10.200.20.1"},
       "getid-cli: --label-size: '101' is not a whole number of millimetres from 15 to 100"},
      {{"--labels", "a.pdf", "--label-size=30.5", "10.200.20.1"},
       "getid-cli: --label-size: '30.5' is not a whole number of millimetres from 15 to 100"},
      {{"--labels", "a.pdf", "--label-size", "030", "10.200.20.1"},
       "getid-cli: --label-size: '030' is not a whole number of millimetres from 15 to 100"},
      {{"--page", "letter", "10.200.20.1"}, "getid-cli: --page needs --labels FILE"},
      {{"--label-size", "40", "10.200.20.1"}, "getid-cli: --label-size needs --labels FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const CliRun run = cli(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // Only the first line is fixed, so more text may follow it; at() throws if standard error is
    // empty.
    EXPECT_EQ(lines(run.err).at(0), c.firstLine);
  }
  // The CLI runs in the working directory of the test, so a sheet written to the relative name
  // would show up here.
  EXPECT_FALSE(fs::exists("a.pdf"));
}

}  // namespace
}  // namespace getid::cli
