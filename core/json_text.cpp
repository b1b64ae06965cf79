#include "json_text.h"

#include "ascii.h"
#include "utf8.h"

namespace getid {
namespace {

void appendHexEscape(std::string& out, std::string_view prefix, unsigned char byte) {
  out += prefix;
  out += lowerHexDigit(byte >> 4);
  out += lowerHexDigit(byte);
}

// The two-character escape of a control character, or 0 when it has none.
char shortEscape(unsigned char c) {
  switch (c) {
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text, JsonStringStyle style) {
  using InvalidUtf8 = JsonStringStyle::InvalidUtf8;
  out += '"';
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      if (const char e = style.shortEscapes ? shortEscape(c) : 0) {
        out += '\\';
        out += e;
      } else {
        appendHexEscape(out, "\\u00", c);
      }
    } else if (c < 0x80 || style.invalid == InvalidUtf8::Keep) {
      out += static_cast<char>(c);
    } else if ((length = utf8CharLength(text)) > 0) {
      out += text.substr(0, length);
    } else {
      length = 1;
      if (style.invalid == InvalidUtf8::Replace)
        appendUtf8(out, U'\uFFFD');
      else
        appendHexEscape(out, "\\udc", c);
    }
    text.remove_prefix(length);
  }
  out += '"';
}

}  // namespace getid
