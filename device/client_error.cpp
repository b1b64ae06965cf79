#include "client_error.h"

#include "qr_text.h"
#include "url.h"

namespace getid::device {

std::string stepUrl(std::string_view address, Step step) {
  return "http://" + std::string(address) + ":" + std::to_string(consolePort) +
         (step == Step::Signin ? "/api/signin" : "/api/node/info");
}

Error clientErrorMessage(const ClientError& error) {
  if (error.kind == ClientError::Kind::Reply) return Error{error.detail};
  const char* method = error.step == Step::Signin ? "Post " : "Get ";
  return Error{method + quoteForMessage(error.url) + ": " + error.detail};
}

}  // namespace getid::device
