#pragma once
// Why a lookup failed, kept in parts until clientErrorMessage words it: the texts the user sees
// take their form in one place.
#include <string>
#include <string_view>

#include "error.h"

namespace getid::device {

// The lookup's two requests: the sign-in POST and the node-information GET.
enum class Step { Signin, NodeInfo };

// The step's URL on the device's console port: the checked address as typed (IPv6 unbracketed).
std::string stepUrl(std::string_view address, Step step);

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

// The display message, e.g. `Get "http://10.0.0.5:28889/api/node/info": EOF`.
Error clientErrorMessage(const ClientError& error);

}  // namespace getid::device
