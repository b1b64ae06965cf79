#include "output_format.h"

#include <cstdint>

#include "ascii.h"
#include "json_text.h"
#include "utf8.h"

namespace getid::cli {
namespace {

std::string byteEscape(std::uint8_t byte) { return {'\\', 'x', lowerHexDigit(byte >> 4), lowerHexDigit(byte)}; }

void appendEscapedTextField(std::string& out, std::string_view field) {
  for (std::size_t i = 0; i < field.size();) {
    // Printable ASCII other than the backslash stands for itself: copied a run at a time.
    std::size_t plain = i;
    while (plain < field.size() && isAsciiPrintable(field[plain]) && field[plain] != '\\') ++plain;
    out.append(field.substr(i, plain - i));
    if (plain == field.size()) break;
    i = plain;
    const auto c = static_cast<std::uint8_t>(field[i]);
    const std::size_t length = utf8CharLength(field.substr(i));
    if (length == 0) {
      out += byteEscape(c);
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(field.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += byteEscape(c);  // the other controls and DEL
    }
    ++i;
  }
}

}  // namespace

std::string escapeTextField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  appendEscapedTextField(out, field);
  return out;
}

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text, {.invalid = JsonStringStyle::InvalidUtf8::SurrogateEscape});
  return out;
}

std::string formatTextLine(const LookupLine& line) {
  std::string out;
  out.reserve(256);
  const auto field = [&out](std::string_view text) {
    out += '\t';
    appendEscapedTextField(out, text);
  };
  appendEscapedTextField(out, line.input);
  if (!line.result) {
    field(line.result.error().message);
  } else {
    const LookupSuccess& s = *line.result;
    field(s.nodeId);
    field(s.qrText);
    field(s.consoleLine);
    if (s.pngPath) field(*s.pngPath);
    if (s.pngKept) out += "\texisting file kept";
    if (s.saveError) field(*s.saveError);
  }
  out += '\n';
  return out;
}

std::string formatJsonLine(const LookupLine& line) {
  std::string out = "{\"input\":" + jsonString(line.input);
  if (!line.result) {
    out += ",\"ok\":false,\"message\":" + jsonString(line.result.error().message);
  } else {
    const LookupSuccess& s = *line.result;
    out += ",\"ok\":true";
    out += ",\"nodeId\":" + jsonString(s.nodeId);
    out += ",\"oemName\":" + jsonString(s.oemName);
    out += ",\"qrText\":" + jsonString(s.qrText);
    out += ",\"console\":" + jsonString(s.consoleLine);
    out += ",\"consoleUrl\":" + jsonString(s.consoleUrl);
    out += ",\"password\":" + jsonString(s.password);
    out += ",\"png\":" + (s.pngPath ? jsonString(*s.pngPath) : std::string("null"));
    if (s.pngKept) out += ",\"pngKept\":true";
    if (s.saveError) out += ",\"saveError\":" + jsonString(*s.saveError);
  }
  out += "}\n";
  return out;
}

namespace {

std::string csvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string csvHeader() { return "address,node_id,qr_text,console_url,password,error\r\n"; }

std::string formatCsvLine(const LookupLine& line) {
  std::string out = csvField(line.input);
  if (!line.result) {
    out += ",,,,," + csvField(line.result.error().message);
  } else {
    const LookupSuccess& s = *line.result;
    for (const std::string* field : {&s.nodeId, &s.qrText, &s.consoleUrl, &s.password})
      out += "," + csvField(*field);
    out += "," + csvField(s.saveError.value_or(""));
  }
  return out + "\r\n";
}

std::string formatLine(OutputFormat format, const LookupLine& line) {
  switch (format) {
    case OutputFormat::Json: return formatJsonLine(line);
    case OutputFormat::Csv: return formatCsvLine(line);
    case OutputFormat::Text: break;
  }
  return formatTextLine(line);
}

}  // namespace getid::cli
