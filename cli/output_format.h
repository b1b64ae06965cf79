#pragma once
// One output line per input, as text or as JSON.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"

namespace getid::cli {

enum class OutputFormat { Text, Json, Csv };

struct LookupSuccess {
  std::string nodeId;
  std::string oemName;
  std::string qrText;
  std::string consoleLine;
  std::string consoleUrl;  // "http://10.0.0.5:28889", an IPv6 host in brackets
  std::string password;    // the web console's, as the console line shows it
  std::optional<std::string> pngPath;    // set when --save wrote the QR code
  std::optional<std::string> saveError;  // set when --save failed; the lookup itself succeeded
  bool pngKept = false;                  // --skip-existing found pngPath there and left it
};

struct LookupLine {
  std::string input;  // exactly as given, before trimming
  std::expected<LookupSuccess, Error> result;
};

// Text: tab-separated fields ending in a line feed. A success is input, node ID, QR text and
// web-console line, then the PNG path when one was saved (followed by "existing file kept" when
// --skip-existing left the file there) or the save's error when it failed; a failure is input and
// message.
// Fields go through escapeTextField so a field can hold neither a tab nor a line break.
std::string formatTextLine(const LookupLine& line);

// JSON: one object per line, ending in a line feed.
std::string formatJsonLine(const LookupLine& line);

// CSV (RFC 4180): the header row, then one row per input, each ending in CR LF; a field holding
// a comma, a quote, CR or LF is quoted, its quotes doubled. Bytes go out as they are. The error
// column holds the lookup's message, or the save's error beside a node ID.
std::string csvHeader();
std::string formatCsvLine(const LookupLine& line);

// The line in the chosen format.
std::string formatLine(OutputFormat format, const LookupLine& line);

// Backslash escapes: "\\" for a backslash, \t \n \r, \xHH for other control characters (below
// U+0020, U+007F) and for each byte that is not part of valid UTF-8. Valid UTF-8 stays as is, so
// the result is valid UTF-8 and the original bytes can be restored.
std::string escapeTextField(std::string_view field);

// A JSON string literal, quotes included. " and \ and control characters are escaped (\b \f \n
// \r \t, else \u00XX). Each byte that is not part of valid UTF-8 becomes \udcXX, XX being the
// byte (the "surrogate escape" convention): the output stays valid UTF-8, and a reader that
// maps U+DC80..U+DCFF back to bytes restores the exact input.
std::string jsonString(std::string_view text);

}  // namespace getid::cli
