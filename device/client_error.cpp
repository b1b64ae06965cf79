#include "client_error.h"

#include "address.h"
#include "qr_text.h"
#include "url.h"

namespace getid::device {

std::string stepUrl(std::string_view address, Step step) {
  return "http://" + std::string(address) + ":" + std::to_string(consolePort) +
         (step == Step::Signin ? "/api/signin" : "/api/node/info");
}

std::expected<Url, std::string> stepTarget(std::string_view address, Step step) {
  std::string text = stepUrl(address, step);
  if (!parseIpAddress(address)) return parseUrl(text);
  Url url;
  url.scheme = "http";
  url.host = std::string(address);
  url.port = std::to_string(consolePort);
  url.authority = url.host + ":" + url.port;
  url.target = text.substr(std::string_view("http://").size() + url.authority.size());
  url.text = std::move(text);
  return url;
}

Error clientErrorMessage(const ClientError& error) {
  if (error.kind == ClientError::Kind::Reply) return Error{error.detail};
  const char* method = error.step == Step::Signin ? "Post " : "Get ";
  return Error{method + quoteForMessage(error.url) + ": " + error.detail};
}

}  // namespace getid::device
