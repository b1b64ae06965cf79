#include "signin_body.h"

#include <cstdio>

namespace getid::device {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

std::string signinBody(std::string_view password) {
  std::string body = R"({"password":)";
  appendJsonString(body, password);
  body += '}';
  return body;
}

}  // namespace getid::device
