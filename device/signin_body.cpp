#include "signin_body.h"

#include "json_text.h"

namespace getid::device {

std::string signinBody(std::string_view password) {
  std::string body = R"({"password":)";
  // The password's bytes go to the device as they stand; only what JSON requires is escaped.
  appendJsonString(body, password,
                   {.invalid = JsonStringStyle::InvalidUtf8::Keep, .shortEscapes = false});
  body += '}';
  return body;
}

}  // namespace getid::device
