#pragma once
// Why a lookup failed, kept in parts until clientErrorMessage words it for display.
#include <expected>
#include <string>
#include <string_view>

#include "error.h"
#include "url.h"

namespace getid::device {

enum class Step { Signin, NodeInfo };  // the sign-in POST, the node-information GET

// The step's URL on the console port: the checked address as typed, IPv6 without brackets.
std::string stepUrl(std::string_view address, Step step);
// The same URL parsed. For an IP literal, every lookup's case, it is built directly with the
// fields parseUrl gives it; any other host text goes through parseUrl.
std::expected<Url, std::string> stepTarget(std::string_view address, Step step);

struct ClientError {
  enum class Kind {
    Exchange,  // no usable final response: `Post "<url>": <detail>`
    Reply,     // the device answered, but not with what the step needs: the detail alone
  };
  Step step;
  Kind kind;
  std::string url;  // the URL the failure concerns, as the client wrote it
  std::string detail;
};

Error clientErrorMessage(const ClientError& error);

}  // namespace getid::device
