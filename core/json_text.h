#pragma once
// JSON string literals (RFC 8259), for preferences.json, the CLI's JSON lines and the sign-in
// body. Each writer picks what happens to bytes that are not UTF-8 and how controls look.
#include <string>
#include <string_view>

namespace getid {

struct JsonStringStyle {
  enum class InvalidUtf8 {
    Replace,          // U+FFFD for each such byte: the result is valid JSON, the byte is lost
    SurrogateEscape,  // \udcXX, XX the byte: valid UTF-8, and a reader can restore the byte
    Keep,             // the byte as it is: the receiver gets exactly what it was given
  };
  InvalidUtf8 invalid = InvalidUtf8::Replace;
  bool shortEscapes = true;  // \b \f \n \r \t; otherwise every control is \u00XX
};

// Appends `text` as a string literal, quotes included: " and \ escaped, every control below
// U+0020 escaped (hex in small letters), everything else as it is.
void appendJsonString(std::string& out, std::string_view text, JsonStringStyle style = {});

}  // namespace getid
