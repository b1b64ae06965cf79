#include "arguments.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace getid::cli {
namespace {

// Strictly decimal, no sign, no blanks: "08" is refused like "8x" so a typo never passes.
// --jobs, --max and --label-size all take such numbers within their own bounds.
std::optional<int> parseDecimal(std::string_view text, int min, int max) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

// Seconds as plain decimals ("2", "0.3", "1.25"), to the millisecond, from 0.1 to 60.
std::optional<std::chrono::milliseconds> parseSeconds(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  const auto digitsOnly = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || whole.size() > 2 || !digitsOnly(whole) || !digitsOnly(fraction) ||
      (dot != std::string_view::npos && fraction.empty()) || fraction.size() > 3)
    return std::nullopt;
  long milliseconds = 0;
  for (char c : whole) milliseconds = milliseconds * 10 + (c - '0');
  milliseconds *= 1000;
  long scale = 100;
  for (char c : fraction) milliseconds += (c - '0') * scale, scale /= 10;
  if (milliseconds < 100 || milliseconds > 60000) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

// A new option's wrong value: the option and the value, on one line.
std::unexpected<Error> badValue(const std::string& option, const std::string& value, std::string_view rule) {
  return std::unexpected(Error{option + ": '" + value + "' is not " + std::string(rule)});
}

// Arguments are UTF-8 (see console.h); a narrow path would take them in the ANSI code page on
// Windows.
std::filesystem::path pathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::unexpected<Error> usageError(std::string reason) { return std::unexpected(Error{std::move(reason)}); }

// What the command line has given so far: the options, and which were seen, for the rules
// between them.
struct ParsedArguments {
  CliOptions options;
  bool sawLookupOption = false;
  bool sawQr = false, sawOut = false, sawStdin = false;
  bool sawFormat = false;
  std::string formatName;
  bool sawMax = false;
  bool sawPage = false, sawLabelSize = false;
};

// An option without a value (all of them lookup options): false when `arg` is none of them.
std::expected<bool, Error> applySwitch(ParsedArguments& parsed, const std::string& arg) {
  CliOptions& options = parsed.options;
  if (arg == "--json") {
    if (parsed.sawFormat && options.format != OutputFormat::Json)
      return usageError("--json and --format " + parsed.formatName + " contradict each other");
    options.format = OutputFormat::Json;
    parsed.sawFormat = true, parsed.formatName = "json";
  } else if (arg == "--overwrite" || arg == "--skip-existing") {
    const ExistingPng chosen = arg == "--overwrite" ? ExistingPng::Overwrite : ExistingPng::Keep;
    if (options.existingPng != ExistingPng::Number && options.existingPng != chosen)
      return usageError("--overwrite and --skip-existing contradict each other");
    options.existingPng = chosen;
  } else if (arg == "--found-only") {
    options.foundOnly = true;
  } else if (arg == "--discover") {
    options.discover = true;
  } else if (arg == "--quiet" || arg == "-q") {
    options.quiet = true;
  } else {
    return false;
  }
  return true;
}

constexpr std::string_view kValueOptions[] = {"--save",  "--jobs", "--qr",     "--out",  "--timeout",   "--format",
                                              "--password-file", "--max", "--labels", "--page", "--label-size"};

// An option of kValueOptions with its value.
std::expected<void, Error> applyValue(ParsedArguments& parsed, const std::string& name, const std::string& value) {
  CliOptions& options = parsed.options;
  parsed.sawLookupOption = parsed.sawLookupOption || (name != "--qr" && name != "--out");
  if (name == "--save") {
    if (value.empty()) return usageError("--save needs a folder");
    options.saveDir = pathFromUtf8(value);
  } else if (name == "--jobs") {
    const std::optional<int> jobs = parseDecimal(value, 1, kMaxJobs);
    if (!jobs) return usageError("--jobs must be a whole number from 1 to 256");
    options.jobs = *jobs;
  } else if (name == "--format") {
    const std::optional<OutputFormat> format = value == "text" ? std::optional(OutputFormat::Text)
                                               : value == "json" ? std::optional(OutputFormat::Json)
                                               : value == "csv"  ? std::optional(OutputFormat::Csv)
                                                                 : std::nullopt;
    if (!format) return badValue(name, value, "one of text, json, csv");
    if (parsed.sawFormat && options.format != *format)
      return usageError("--format " + value + " and --" +
                        (parsed.formatName == "json" ? "json" : "format " + parsed.formatName) +
                        " contradict each other");
    options.format = *format;
    parsed.sawFormat = true, parsed.formatName = value;
  } else if (name == "--password-file") {
    if (value.empty()) return badValue(name, value, "a file name");
    options.passwordFile = pathFromUtf8(value);
  } else if (name == "--timeout") {
    options.timeout = parseSeconds(value);
    if (!options.timeout) return badValue(name, value, "a number of seconds from 0.1 to 60");
  } else if (name == "--max") {
    const std::optional<int> prefix = parseDecimal(value, kWidestDiscoveryPrefix, 32);
    if (!prefix) return badValue(name, value, "a prefix length from 16 to 32");
    options.discoverMaxPrefix = *prefix;
    parsed.sawMax = true;
  } else if (name == "--labels") {
    if (!labelFormatOf(pathFromUtf8(value))) return badValue(name, value, "a file name ending in .pdf or .svg");
    if (!labelSheetsAvailable()) return usageError("--labels: labels are not available in this build");
    options.labels = pathFromUtf8(value);
  } else if (name == "--page") {
    if (value != "a4" && value != "letter") return badValue(name, value, "one of a4, letter");
    options.labelSettings.page = value == "a4" ? PageSize::A4 : PageSize::Letter;
    parsed.sawPage = true;
  } else if (name == "--label-size") {
    const std::optional<int> size = parseDecimal(value, kSmallestLabelSize, kLargestLabelSize);
    if (!size) return badValue(name, value, "a whole number of millimetres from 15 to 100");
    options.labelSettings.labelSize = *size;
    parsed.sawLabelSize = true;
  } else if (name == "--qr") {
    options.qrText = value;
    parsed.sawQr = true;
  } else {
    if (value.empty()) return usageError("--out needs a file name");
    options.qrOut = pathFromUtf8(value);
    parsed.sawOut = true;
  }
  return {};
}

// The rules between options, once all have been read.
std::expected<CliOptions, Error> combined(ParsedArguments parsed) {
  CliOptions& options = parsed.options;
  if (parsed.sawQr || parsed.sawOut) {
    if (!parsed.sawQr) return usageError("--out is only used with --qr");
    if (!parsed.sawOut) return usageError("--qr needs --out FILE.png");
    if (parsed.sawLookupOption || !options.inputs.empty())
      return usageError("--qr takes no addresses and no lookup options");
    options.mode = CliOptions::Mode::Qr;
    return options;
  }
  if (options.existingPng != ExistingPng::Number && !options.saveDir)
    return usageError(std::string(options.existingPng == ExistingPng::Overwrite ? "--overwrite" : "--skip-existing") +
                      " needs --save DIR");
  if (parsed.sawMax && !options.discover) return usageError("--max needs --discover");
  if (parsed.sawPage && !options.labels) return usageError("--page needs --labels FILE");
  if (parsed.sawLabelSize && !options.labels) return usageError("--label-size needs --labels FILE");
  if (options.discover) {
    if (!options.inputs.empty()) return usageError("--discover takes no addresses");
    return options;
  }
  if (options.inputs.empty()) return usageError("no address given");
  return options;
}

}  // namespace

std::expected<CliOptions, Error> parseArguments(std::span<const std::string> args) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool isOption = !optionsEnded && arg.size() > 1 && arg.front() == '-';
    if (!isOption) {
      if (arg == "-") {
        if (parsed.sawStdin) return usageError("standard input (-) given more than once");
        parsed.sawStdin = true;
      }
      parsed.options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      parsed.options.mode = arg == "--version" ? CliOptions::Mode::Version : CliOptions::Mode::Help;
      return parsed.options;
    }
    const auto isSwitch = applySwitch(parsed, arg);
    if (!isSwitch) return std::unexpected(isSwitch.error());
    if (*isSwitch) {
      parsed.sawLookupOption = true;
      continue;
    }

    // Options with a value: "--name VALUE" or "--name=VALUE".
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name == "--password")
      return usageError("--password is not taken: the process list would show it; use --password-file FILE or "
                        "GETID_PASSWORD");
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) == std::end(kValueOptions))
      return usageError("unknown option " + name);
    if (!value) {
      if (i + 1 >= args.size()) return usageError(name + " needs a value");
      value = args[++i];
    }
    if (auto applied = applyValue(parsed, name, *value); !applied) return std::unexpected(applied.error());
  }
  return combined(std::move(parsed));
}

std::string usageSynopsis() {
  return "usage: getid-cli [OPTION]... [--] ADDRESS|RANGE|- ...\n"

         "       getid-cli --qr TEXT --out FILE.png\n"
         "       getid-cli --help | --version\n";
}

std::string usageText() {
  return usageSynopsis() + "\n"
         "Looks up the node ID of each device: ADDRESS is a private IPv4 or IPv6 address, RANGE a\n"
         "private CIDR range (IPv4 without its network and broadcast address, IPv6 every address;\n"
         "host bits set: its network, with a note), a dash range (10.0.0.5-10.0.0.40, 10.0.0.5-40,\n"
         "fd00::5-fd00::40 or fd00::5-40, within one /64) or a comma list of these and addresses,\n"
         "at most 65536 addresses each; - reads addresses from standard input, one per line, blank\n"
         "lines and lines starting with # skipped.\n"
         "Results are printed one line per address, in input order: the address, then\n"
         "the node ID, QR text and web-console line, or the message, separated by tabs; in the\n"
         "fields \\ tab, line feed and carriage return are written \\\\ \\t \\n \\r, other control\n"
         "characters and bytes that are not UTF-8 as \\xHH.\n"
         "  --json      one JSON object per line; bytes that are not UTF-8 are written \\udcHH;\n"
         "              a success also has \"consoleUrl\" (the URL alone) and \"password\"\n"
         "  --format text|json|csv  text (the default), JSON (as --json) or RFC 4180 CSV with\n"
         "              a header row: address,node_id,qr_text,console_url,password,error\n"
         "  --found-only  only the devices that gave a node ID; the exit status is then 0 when\n"
         "              at least one did, 1 when none did\n"
         "  --save DIR  also write each QR code to DIR/<node ID>.png (DIR is made when missing),\n"
         "              characters unsafe in a file name as _ and numbered if taken (<name>-2.png);\n"
         "              its path ends the line, or the save's error when it failed\n"
         "  --overwrite with --save: replace an existing <node ID>.png instead of numbering\n"
         "  --skip-existing  with --save: leave an existing <node ID>.png as it is; the line\n"
         "              gives its path and \"existing file kept\" (JSON: \"pngKept\":true)\n"
         "  --jobs N    lookups in flight at once, 1 to 256 (default 16)\n"
         "  --timeout SECONDS  bound on each lookup as a whole (connect, sign-in and node\n"
         "              information), 0.1 to 60, decimals allowed (default: 2 s for the sign-in,\n"
         "              then 10 s for the node information)\n"
         "  --quiet, -q no progress line and no summary on standard error\n"
         "  --password-file FILE  sign in with the password in FILE (one final line feed is\n"
         "              dropped); else GETID_PASSWORD if set; else signinPassword of the\n"
         "              preferences file, else the built-in default. Never on the command line.\n"
         "  --discover  instead of addresses: every address of the private IPv4 networks this\n"
         "              machine's interfaces are on (not 127/8), as their CIDR ranges would\n"
         "              give; a network larger than /22 is narrowed to the /22 around the\n"
         "              interface's address; standard error notes each network\n"
         "  --max PREFIXLEN  with --discover: narrow to this prefix length instead of /22,\n"
         "              16 to 32 (--max 16 looks up to 65534 addresses per interface)\n"
         "  --labels FILE.pdf|FILE.svg  also write printable labels: each found device's QR\n"
         "              code with its node ID and address under it, in input order, on as\n"
         "              many pages as they need (SVG: page 2 on in FILE-2.svg, FILE-3.svg ...)\n"
         "  --page a4|letter  with --labels: the paper (default a4)\n"
         "  --label-size MM  with --labels: the side of each QR code with its quiet zone,\n"
         "              15 to 100 millimetres (default 30); the grid follows from it\n"
         "  --qr TEXT --out FILE.png  write the QR code for TEXT, without any device\n"
         "While lookups run, a terminal on standard error shows their progress; at the end\n"
         "standard error gets one line: N found, M failed, K no answer in T s.\n"
         "Exit status: 0 all lookups succeeded, 1 some failed, 2 usage error, 141 standard output\n"
         "closed early (the batch then stops without a word).\n";
}

}  // namespace getid::cli
