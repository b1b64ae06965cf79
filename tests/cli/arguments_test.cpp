/*
 * Checks how command line words become CliOptions or an Error. The tests hand word lists to parse,
 * then look at the resulting fields or at the error message. They cover the order and spelling of
 * options, the defaults, the bounds of numeric values, options that exclude or need one another,
 * and the modes that do without addresses. Nothing is carried from one call to the next, so each
 * list stands for a complete command line.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid::cli {
namespace {

// Lets the tests write a command line as a braced list. The words start after the program name.
std::expected<CliOptions, Error> parse(std::vector<std::string> args) { return parseArguments(args); }

TEST(Arguments, LookupOptionsAndInputsInOrder) {
  // A lone dash is an input, not an option, and the range is kept as typed: parsing does not
  // expand it.
  const auto options = parse({"--json", "--save", "out", "--jobs", "8", "10.0.0.1", "-", "fd00::/120"});
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->mode, CliOptions::Mode::Lookup);
  EXPECT_EQ(options->format, OutputFormat::Json);
  ASSERT_TRUE(options->saveDir);
  EXPECT_EQ(*options->saveDir, "out");
  EXPECT_EQ(options->jobs, 8);
  EXPECT_EQ(options->inputs, (std::vector<std::string>{"10.0.0.1", "-", "fd00::/120"}));

  // With no options given, the format is text, nothing is saved and 16 jobs are used.
  const auto defaults = parse({"10.0.0.1"});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->format, OutputFormat::Text);
  EXPECT_FALSE(defaults->saveDir);
  EXPECT_EQ(defaults->jobs, 16);
}

TEST(Arguments, ValuesAfterEqualsSignAndOptionsAfterAddresses) {
  // Both spellings, "--jobs 8" and "--jobs=256", are valid, and an option between two addresses
  // must not disturb their order.
  const auto options = parse({"10.0.0.1", "--jobs=256", "--save=dir", "10.0.0.2"});
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->jobs, 256);
  EXPECT_EQ(*options->saveDir, "dir");
  EXPECT_EQ(options->inputs, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST(Arguments, DoubleDashEndsOptions) {
  // The first double dash is dropped and the rest is taken literally, the empty word included. The
  // format stays Text because --json comes after it.
  const auto options = parse({"--", "--json", "-x", ""});
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->format, OutputFormat::Text);
  // Passed on as inputs, to be refused by the address check like typed text.
  EXPECT_EQ(options->inputs, (std::vector<std::string>{"--json", "-x", ""}));
}

TEST(Arguments, JobsOutsideOneTo256AreUsageErrors) {
  // Besides 0 and 257, the neighbours of the bounds, this holds spellings a lenient number parser
  // would let through: a leading zero, a leading space, trailing letters. The last value does not
  // fit a 32-bit int and must be refused, not wrapped into range.
  for (const std::string jobs : {"0", "257", "-1", "", "08", "8x", " 8", "1000", "99999999999"}) {
    SCOPED_TRACE(jobs);
    EXPECT_FALSE(parse({"--jobs", jobs, "10.0.0.1"}));
  }
  // 1 and 256 themselves are allowed.
  for (const std::string jobs : {"1", "9", "100", "256"}) {
    SCOPED_TRACE(jobs);
    const auto options = parse({"--jobs", jobs, "10.0.0.1"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->jobs, std::stoi(jobs));
  }
}

TEST(Arguments, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // Options alone are not enough for a lookup, which needs at least one input. The --qr cases show
  // that it depends on --out, and --out on it, and that neither mixes with addresses or lookup
  // options.
  const std::vector<Case> cases = {
      {"no arguments", {}},
      {"options only", {"--json", "--jobs", "4"}},
      {"unknown long option", {"--fast", "10.0.0.1"}},
      {"unknown short option", {"-j", "4", "10.0.0.1"}},
      {"value missing at the end", {"10.0.0.1", "--save"}},
      {"empty save folder", {"--save=", "10.0.0.1"}},
      {"stdin twice", {"-", "-"}},
      {"--qr without --out", {"--qr", "ID"}},
      {"--out without --qr", {"--out", "a.png"}},
      {"--qr with an address", {"--qr", "ID", "--out", "a.png", "10.0.0.1"}},
      {"--qr with --json", {"--json", "--qr", "ID", "--out", "a.png"}},
      {"--qr with --save", {"--qr", "ID", "--out", "a.png", "--save", "d"}},
      {"value option taking =", {"--json=1", "10.0.0.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto options = parse(c.args);
    ASSERT_FALSE(options);
    // Only the presence of a message is required here; exact wording is checked in
    // WrongValuesNameTheOptionAndTheValue.
    EXPECT_FALSE(options.error().message.empty());
  }
}

// Seconds are stored as whole milliseconds, so 1.25 gives 1250, and both ends of the span, 0.1 and
// 60, are accepted. Unlike --jobs, a leading zero is allowed: 09.5 gives 9500.
TEST(Arguments, TimeoutTakesDecimalSecondsFromATenthToAMinute) {
  struct Case {
    const char* value;
    int milliseconds;
  };
  // Only the first element spells out Case: the loop takes the list's type from it, and the bare
  // braces after it then convert.
  for (const Case c : {Case{"0.1", 100}, {"2", 2000}, {"1.25", 1250}, {"0.3", 300}, {"60", 60000}, {"09.5", 9500}}) {
    SCOPED_TRACE(c.value);
    const auto options = parse({"--timeout", c.value, "10.0.0.1"});
    ASSERT_TRUE(options) << options.error().message;
    ASSERT_TRUE(options->timeout);
    EXPECT_EQ(options->timeout->count(), c.milliseconds);
  }
  // Without the option the field stays empty instead of holding a default number, so the caller
  // can tell the two apart.
  EXPECT_FALSE(parse({"10.0.0.1"})->timeout);
}

// Each new option's wrong value is one line naming the option and the value.
TEST(Arguments, WrongValuesNameTheOptionAndTheValue) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // 0.09 and 60.001 miss the bounds narrowly, while 1e1 and 1.2345 lie within them and fail for
  // their form. When two options contradict each other, the message names the later one first, and
  // an explicit --format text clashes with --json although text is the default. The --password
  // message leaves out the value given. The a.png case expects the same text in every build, so
  // the file ending has to be checked before the availability of labels.
  const std::vector<Case> cases = {
      {{"--timeout", "0.09", "10.0.0.1"}, "--timeout: '0.09' is not a number of seconds from 0.1 to 60"},
      {{"--timeout=60.001", "10.0.0.1"}, "--timeout: '60.001' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "0", "10.0.0.1"}, "--timeout: '0' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "1e1", "10.0.0.1"}, "--timeout: '1e1' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "-1", "10.0.0.1"}, "--timeout: '-1' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", ".5", "10.0.0.1"}, "--timeout: '.5' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "1.", "10.0.0.1"}, "--timeout: '1.' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "1.2345", "10.0.0.1"}, "--timeout: '1.2345' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "", "10.0.0.1"}, "--timeout: '' is not a number of seconds from 0.1 to 60"},
      {{"--timeout", "100", "10.0.0.1"}, "--timeout: '100' is not a number of seconds from 0.1 to 60"},
      {{"--format", "xml", "10.0.0.1"}, "--format: 'xml' is not one of text, json, csv"},
      {{"--format=CSV", "10.0.0.1"}, "--format: 'CSV' is not one of text, json, csv"},
      {{"--json", "--format", "csv", "10.0.0.1"}, "--format csv and --json contradict each other"},
      {{"--format", "text", "--json", "10.0.0.1"}, "--json and --format text contradict each other"},
      {{"--skip-existing", "10.0.0.1"}, "--skip-existing needs --save DIR"},
      {{"--password-file=", "10.0.0.1"}, "--password-file: '' is not a file name"},
      {{"--password=secret", "10.0.0.1"},
       "--password is not taken: the process list would show it; use --password-file FILE or GETID_PASSWORD"},
      {{"--save", "d", "--skip-existing", "--overwrite", "10.0.0.1"}, "--overwrite and --skip-existing contradict each other"},
      {{"--discover", "--max", "15"}, "--max: '15' is not a prefix length from 16 to 32"},
      {{"--discover", "--max=33"}, "--max: '33' is not a prefix length from 16 to 32"},
      {{"--discover", "--max", "022"}, "--max: '022' is not a prefix length from 16 to 32"},
      {{"--discover", "--max", "/22"}, "--max: '/22' is not a prefix length from 16 to 32"},
      {{"--discover", "--max", ""}, "--max: '' is not a prefix length from 16 to 32"},
      {{"--max", "20", "10.0.0.1"}, "--max needs --discover"},
      {{"--discover", "10.0.0.1"}, "--discover takes no addresses"},
      {{"--discover", "-"}, "--discover takes no addresses"},
      {{"--discover", "--qr", "ID", "--out", "a.png"}, "--qr takes no addresses and no lookup options"},
      {{"--labels", "a.png", "10.0.0.1"}, "--labels: 'a.png' is not a file name ending in .pdf or .svg"},
      {{"--page", "letter", "10.0.0.1"}, "--page needs --labels FILE"},
      {{"--label-size", "20", "10.0.0.1"}, "--label-size needs --labels FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto options = parse(c.args);
    ASSERT_FALSE(options);
    // The whole message is compared, so any change of wording in the parser has to be made in this
    // table too.
    EXPECT_EQ(options.error().message, c.message);
  }
}

// --discover lifts the need for an address that other lookups have. Its bound is 22 unless --max
// gives another, 16 and 32 included, and --max may come before or after it.
TEST(Arguments, DiscoverNeedsNoAddressAndTakesItsBound) {
  struct Case {
    std::vector<std::string> args;
    int maxPrefix;
  };
  for (const Case& c : {Case{{"--discover"}, 22}, {{"--max", "16", "--discover"}, 16}, {{"--discover", "--max=32"}, 32},
                        {{"--found-only", "--discover", "--max", "24", "--json"}, 24}}) {
    const auto options = parse(c.args);
    ASSERT_TRUE(options) << options.error().message;
    EXPECT_TRUE(options->discover);
    EXPECT_EQ(options->discoverMaxPrefix, c.maxPrefix);
    EXPECT_TRUE(options->inputs.empty());
  }
  EXPECT_FALSE(parse({"10.0.0.1"})->discover);
}

// The file ending is matched without regard to case, so sheet.PDF is accepted.
TEST(Arguments, LabelsTakeAPaperAndASizeOrAreNotInThisBuild) {
  const auto options = parse({"--labels", "sheet.PDF", "--page", "letter", "--label-size=100", "10.0.0.1"});
  // In a build without label sheets the same valid command line must fail with this one message.
  // The return is needed because options then holds an error and the checks below would read a
  // missing value.
  if (!labelSheetsAvailable()) {
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error().message, "--labels: labels are not available in this build");
    return;
  }
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->labels, std::filesystem::path("sheet.PDF"));
  EXPECT_EQ(options->labelSettings.page, PageSize::Letter);
  EXPECT_EQ(options->labelSettings.labelSize, 100);
  // Label settings have defaults of their own, A4 and 30, used when only the file is named.
  const auto defaults = parse({"--labels=s.svg", "10.0.0.1"});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->labelSettings.page, PageSize::A4);
  EXPECT_EQ(defaults->labelSettings.labelSize, 30);
  // No label file is set unless --labels asks for one.
  EXPECT_FALSE(parse({"10.0.0.1"})->labels);
}

TEST(Arguments, QrModeHelpAndVersion) {
  // An empty text still counts as a given --qr value, so the mode is Qr and the parser reports no
  // error.
  const auto qr = parse({"--qr", "", "--out", "label.png"});
  ASSERT_TRUE(qr) << qr.error().message;
  EXPECT_EQ(qr->mode, CliOptions::Mode::Qr);
  EXPECT_EQ(qr->qrText, "");  // left for the encoder to refuse with its own message
  EXPECT_EQ(qr->qrOut, "label.png");

  // Help and version need no address, and -h takes effect even after one.
  EXPECT_EQ(parse({"--help"})->mode, CliOptions::Mode::Help);
  EXPECT_EQ(parse({"10.0.0.1", "-h"})->mode, CliOptions::Mode::Help);
  EXPECT_EQ(parse({"--version"})->mode, CliOptions::Mode::Version);
}

// Looks only for the two synopsis lines, so the rest of the help can change without touching this
// test.
TEST(Arguments, UsageTextShowsBothForms) {
  const std::string usage = usageText();
  EXPECT_NE(usage.find("getid-cli [OPTION]... [--] ADDRESS|RANGE|- ..."),
            std::string::npos);
  EXPECT_NE(usage.find("getid-cli --qr TEXT --out FILE.png"), std::string::npos);
}

}  // namespace
}  // namespace getid::cli
