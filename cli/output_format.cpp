#include "output_format.h"

#include <cstdint>
#include <cstdio>

namespace getid::cli {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the byte there starts
// none (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t validUtf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
  return length;
}

std::string hexEscape(const char* format, std::uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(byte));
  return buffer;
}

}  // namespace

std::string escapeTextField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size();) {
    const auto c = static_cast<std::uint8_t>(field[i]);
    const std::size_t length = validUtf8Length(field, i);
    if (length == 0) {
      out += hexEscape("\\x%02x", c);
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
      default:
        if (c < 0x20 || c == 0x7f)
          out += hexEscape("\\x%02x", c);
        else
          out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = validUtf8Length(text, i);
    if (length == 0) {
      out += hexEscape("\\udc%02x", c);
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20)
          out += hexEscape("\\u%04x", c);
        else
          out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string formatTextLine(const LookupLine& line) {
  std::string out = escapeTextField(line.input);
  if (!line.result) {
    out += '\t' + escapeTextField(line.result.error().message);
  } else {
    const LookupSuccess& s = *line.result;
    out += '\t' + escapeTextField(s.nodeId);
    out += '\t' + escapeTextField(s.qrText);
    out += '\t' + escapeTextField(s.consoleLine);
    if (s.pngPath) out += '\t' + escapeTextField(*s.pngPath);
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
    out += ",\"png\":" + (s.pngPath ? jsonString(*s.pngPath) : std::string("null"));
  }
  out += "}\n";
  return out;
}

}  // namespace getid::cli
